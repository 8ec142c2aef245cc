#pragma once

#include <QMessageBox>

class QSpacerItem;

// A message box wide enough for its whole title. Qt sizes a box for its text
// and buttons and leaves the title a fixed 50 pixels beside its text, but a
// window manager's title bar also holds an icon and up to five buttons, and
// under openbox a short text then leaves a title such as "抱歉" as "...".
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // The narrowest width at which a title bar shows `title` whole, set in a
    // bold `font` as most window managers set titles, beside the icon and
    // buttons that they put there.
    static int TitleBarWidth(const QString& title, const QFont& font);

protected:
    bool event(QEvent* event) override;

private:
    void MakeRoomForTitle();

    // An item of the box's layout as wide as the title needs: Qt's own
    // sizing, which runs again whenever the layout changes, takes it in. The
    // layout owns it; Qt makes a new layout when a box gains parts.
    QSpacerItem* FTitleRoom = nullptr;
};
