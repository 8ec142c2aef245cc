// The open dialog's file list with its sizes and dates in the default locale
// (QLocale::setDefault, Chinese with Qt's Chinese texts). Qt's file model
// writes them in the system's locale, which is English on most machines
// that run this program: "100 bytes" in a dialog that is otherwise Chinese.
#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

class FileDialogColumns : public QIdentityProxyModel {
    Q_OBJECT

public:
    // Puts the columns into `dialog`, which owns them, and sizes the size,
    // type and date columns to their texts so that they can be read whole.
    static void Install(QFileDialog* dialog);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    using QIdentityProxyModel::QIdentityProxyModel;
};
