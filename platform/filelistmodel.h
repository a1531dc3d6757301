#pragma once
// The columns of a file list as a German user reads them, over a
// QFileSystemModel (the picture browser's list, the file dialogs' detail
// view). QFileSystemModel formats sizes and dates for the system's locale
// and names sizes "KiB"/"MiB"; here they follow the program's locale
// (QLocale(), German): sizes as "1,5 MB", dates day before month. Every
// other value, the sorting included, is the file system model's own.

#include <QIdentityProxyModel>

namespace platform {

class FileListModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The QFileSystemModel's columns.
    enum Column { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace platform
