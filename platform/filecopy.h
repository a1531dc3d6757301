#pragma once
// Copying a file with its time stamps, for passing a show on; writing a
// block to a file handle whole.

#include <QString>

#include <cstddef>

namespace platform {

enum class CopyOutcome {
    Copied,
    // source and target are one file (by path or by link): nothing was done.
    SameFile,
    // The source could not be read or the target not written; a target
    // that was begun is removed again.
    Failed,
};

// Copies source to target, replacing target, in blocks; the target then
// carries the source's last-access and last-write times.
CopyOutcome CopyFileKeepTime(const QString& source, const QString& target);

// Writes all size bytes to the file handle, going on after interrupted and
// partial writes; false when the file takes no more.
bool WriteAll(int fd, const void* data, size_t size);

} // namespace platform
