/*
 * Copies a regular file with POSIX calls in 1 MiB blocks, then gives the copy the source's access
 * and modification times. Any failure after the target is opened removes the target. WriteAll
 * offers other code the same retrying write loop.
 */
#include "platform/filecopy.h"

#include <QFile>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Comparing device and inode catches a different path to the same file. If either stat fails, for
// example because the target does not exist yet, the two count as different.
bool sameFile(const QString& source, const QString& target)
{
    struct stat a {}, b {};
    if (::stat(QFile::encodeName(source).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(target).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        // A write interrupted by a signal is retried, and a partial write moves on to write the
        // rest. A return of 0 or any other error fails.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

CopyOutcome CopyFileKeepTime(const QString& source, const QString& target)
{
    // Opening the target with O_TRUNC would empty the source if both were the same file.
    if (sameFile(source, target))
        return CopyOutcome::SameFile;
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return CopyOutcome::Failed;
    struct stat times {};
    // The times come from the open descriptor, so they belong to the file actually read.
    // Directories and other non-regular files are refused.
    if (::fstat(in, &times) != 0 || !S_ISREG(times.st_mode)) {
        ::close(in);
        return CopyOutcome::Failed;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return CopyOutcome::Failed;
    }
    bool ok = true;
    // Large blocks: sound and video files run to hundreds of megabytes.
    static constexpr size_t kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kBlock);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buffer.get(), n)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok) {
        const struct timespec stamps[2] = {times.st_atim, times.st_mtim};
        ok = ::futimens(out, stamps) == 0;
    }
    // close can report a deferred write error, so its result counts too.
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        ::unlink(to.constData());
        return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace platform
