/*
 * Keeps the user filter records in memory, from reading them at construction to writing them back
 * in close(). m_selected holds the chosen index, -1 for none. select() turns any out-of-range
 * index into -1 and each edit resets it to -1, so the choice never points past a changed list.
 * Also holds the dialog texts, the filter editor's checks and the choice of read and write paths.
 */
#include "imageeditor/dialogs/userfilterlist.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QSaveFile>

namespace imageeditor {

QString noFilterChosenText()
{
    return QStringLiteral("Sie haben keinen Filter ausgew\u00e4hlt!");
}

QString nameMissingText()
{
    return QStringLiteral("Sie m\u00fcssen einen Namen eingeben!");
}

QString divisionByZeroText()
{
    return QStringLiteral("Die Division durch 0 ist nicht definiert!");
}

QString deleteFilterQuestion()
{
    return QStringLiteral("Sind Sie sicher, dass Sie den Filter l\u00f6schen m\u00f6chten?");
}

QString deleteFilterCaption()
{
    return QStringLiteral("Sicherheitsabfrage");
}

QStringList FilterEditErrors(const QString& name, int32_t divisor)
{
    QStringList errors;
    // Both errors can be reported together: an empty name with divisor 0 gives two messages, name
    // first.
    if (name.isEmpty())
        errors << nameMissingText();
    if (divisor == 0)
        errors << divisionByZeroText();
    return errors;
}

filters::TFilterRecord MakeUserFilter(const QString& name, int32_t divisor, int32_t bias,
                                      const std::array<int32_t, 25>& cells)
{
    filters::TFilterRecord record;
    record.Divisor = divisor;
    record.Bias = bias;
    // The 25 cells are copied in order into the record's matrix.
    for (int i = 0; i < 25; ++i)
        record.Matrix[i] = cells[size_t(i)];
    filters::setFilterName(record, name);
    return record;
}

UserFilterFiles UserFilterPaths(const QString& programDir, bool programDirWritable)
{
    const QString name = QString::fromLatin1(filters::kUserFilterFile);
    UserFilterFiles files;
    files.write = platform::WritableDataFile(programDir, name, programDirWritable);
    // Reading normally uses the same file that is written.
    files.read = files.write;
    // Example: in a read-only program folder on a first run, the write path is the data folder's
    // file, which does not exist yet, so the program folder's copy is read; once written, the data
    // folder's file is read.
    if (!programDirWritable && !QFileInfo::exists(files.write))
        files.read = platform::IncludeTrailingPathDelimiter(programDir) + name;
    return files;
}

UserFilterFiles UserFilterPaths(const QString& programDir)
{
    // Writability is tested on the program folder itself.
    return UserFilterPaths(programDir, QFileInfo(programDir).isWritable());
}

UserFilterList::UserFilterList(const UserFilterFiles& files)
    : m_files(files), m_records(filters::readUserFilters(files.read))
{
    // An empty list has no first entry, so nothing is chosen.
    m_selected = m_records.empty() ? -1 : 0;
}

QStringList UserFilterList::names() const
{
    QStringList out;
    for (const auto& record : m_records)
        out << filters::filterName(record);
    return out;
}

void UserFilterList::select(int index)
{
    // Example: with 3 records, select(2) chooses the last one, while select(3) or select(-5) gives
    // -1.
    m_selected = index >= 0 && index < int(m_records.size()) ? index : -1;
}

void UserFilterList::add(const filters::TFilterRecord& record)
{
    m_records.push_back(record);
    m_selected = -1;
}

void UserFilterList::overwrite(int index, const filters::TFilterRecord& record)
{
    if (index >= 0 && index < int(m_records.size()))
        m_records[size_t(index)] = record;
    m_selected = -1;
}

void UserFilterList::remove(int index)
{
    if (index >= 0 && index < int(m_records.size()))
        m_records.erase(m_records.begin() + index);
    m_selected = -1;
}

std::optional<filters::TFilterRecord> UserFilterList::close()
{
    std::optional<filters::TFilterRecord> chosen;
    // The chosen record is copied before saving; save()'s result is ignored, so close() returns
    // the choice even when the write fails.
    if (hasSelection())
        chosen = m_records[size_t(m_selected)];
    save();
    return chosen;
}

bool UserFilterList::save() const
{
    // Written beside the file and then put in its place, so a write that
    // fails half-way (a full disk) keeps the filters the file held.
    // A file the user made read-only stays as it is.
    const QFileInfo target(m_files.write);
    // An existing read-only file is not touched and false is returned.
    if (target.exists() && !target.isWritable())
        return false;
    QSaveFile file(m_files.write);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = filters::serializeUserFilters(m_records);
    // A short write discards the temporary file through cancelWriting, leaving the old file in
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // commit() puts the new file in place of the old one; false when that fails.
    return file.commit();
}

} // namespace imageeditor
