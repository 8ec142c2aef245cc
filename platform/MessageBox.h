#pragma once

#include <QString>

class QWidget;

// The icon of an application message box.
enum class TMessageBoxIcon {
    None,
    Warning,
    Critical,
};

// Object name of every box Application_MessageBox opens, so that tests can
// find it through QApplication::activeModalWidget().
inline constexpr char MessageBoxObjectName[] = "ApplicationMessageBox";

// The answer Application_MessageBox returns: the box has only an OK button.
inline constexpr int IDOK = 1;

// Shows a message box modal for the whole application and waits until it is
// closed: title caption, text text, the given icon, one OK button. Returns
// IDOK. parent may be null.
int Application_MessageBox(QWidget* parent, const QString& text, const QString& caption,
                           TMessageBoxIcon icon = TMessageBoxIcon::None);
