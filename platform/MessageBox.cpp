/*
 * Shows one application-modal TMessageBox with the mapped icon, blocking in exec() until it
 * closes.
 */
#include "MessageBox.h"

#include "TMessageBox.h"

namespace {

QMessageBox::Icon ToQtIcon(TMessageBoxIcon icon)
{
    switch (icon) {
    case TMessageBoxIcon::Warning: return QMessageBox::Warning;
    case TMessageBoxIcon::Critical: return QMessageBox::Critical;
    case TMessageBoxIcon::None: break;
    }
    // None and any value outside the enum fall through to no icon.
    return QMessageBox::NoIcon;
}

} // namespace

int Application_MessageBox(QWidget* parent, const QString& text, const QString& caption,
                           TMessageBoxIcon icon)
{
    TMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(MessageBoxObjectName));
    box.setWindowModality(Qt::ApplicationModal);
    // Plain text, so markup characters in the message show literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}
