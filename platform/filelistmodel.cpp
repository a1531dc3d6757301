/*
 * Replaces only the display text of the size and date columns of a QFileSystemModel source; any
 * other role or column, or a source of another type, is passed to QIdentityProxyModel unchanged.
 */
#include "platform/filelistmodel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace platform {

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case SizeColumn:
        // Folders show no size.
        if (files->isDir(source))
            return QString();
        // One decimal with 1024-based units: 1536 bytes read "1,5 KB".
        return QLocale().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    case DateColumn:
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

} // namespace platform
