/*
 * A proxy over the open dialog's file model rewrites the display text of the size and date columns
 * with the default QLocale, passing every other column and role through untouched.
 */
#include "FileDialogColumns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace {

// QFileSystemModel's columns.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

} // namespace

void FileDialogColumns::Install(QFileDialog* dialog)
{
    // The dialog is the proxy's Qt parent, so it deletes the proxy with itself.
    dialog->setProxyModel(new FileDialogColumns(dialog));
    // Finds the dialog's list by its object name; if it is absent, the columns keep their default
    // sizing.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column : {SizeColumn, TypeColumn, DateColumn})
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QVariant FileDialogColumns::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr || role != Qt::DisplayRole ||
        (index.column() != SizeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == DateColumn)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // Folders have no size; the model leaves their column empty.
    if (files->isDir(source))
        return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(files->size(source));
}
