/*
 * A store shared by the whole program keeps each slide picture's encoded bytes in a file, either
 * one of its own in the cache folder or a range of an open show file, and keeps decoded copies of
 * the picture in memory, counted against a byte budget. The Store functions return StoredPicture
 * pointers that Retain and Release count, and pixels are read through a PictureHold, which pins
 * one copy so the store cannot let it go. When decoded bytes pass the budget, makeRoom lets go of
 * copies no hold pins, least recently used first. Before it drops a full copy that has no other
 * source, or one changed in place, it writes that copy to a lossless BMP file. Detached worker
 * threads make screen copies asked for by Prefetch, newest request first. The store's mutex guards
 * pictures and copies, jobsMutex guards the queue, and each picture's Decoding mutex lets only one
 * decode of it run at a time.
 */
#include "show/picturestore.h"

#include "platform/cpu.h"
#include "platform/filecopy.h"
#include "platform/settings.h"
#include "raster/codec.h"
#include "raster/codecs/jpegupright.h"
#include "raster/dibguard.h"
#include "raster/fingerprint.h"
#include "raster/imageheader.h"
#include "raster/rasterio.h"
#include "raster/shrink.h"
#include "show/slide.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <thread>
#include <mutex>
#include <new>
#include <set>

namespace show {

namespace {

// A decoded copy: the full picture (Width and Height 0) or one at a
// drawing size.
struct Copy {
    int32_t Width = 0;
    int32_t Height = 0;
    raster::TDibRecord Dib{};
    // The number of live PictureHolds on this copy; makeRoom only lets copies with zero go.
    int Holds = 0;
    // The store's tick when the copy was last added, held or let go; the smallest value is the
    // least recently used.
    uint64_t LastUse = 0;
    uint64_t Bytes = 0;  // as counted in the store's total
    bool Stale = false;  // shows the picture before a change: goes when let go
    bool full() const { return Width == 0 && Height == 0; }
};

uint64_t copyBytes(const raster::TDibRecord& dib)
{
    // A record without pixel bits counts as 0 bytes, so an empty copy never takes any of the
    // budget.
    return dib.Bits ? uint64_t(raster::DibSizeImage(dib)) : 0;
}

int rasterFormatOf(uint8_t showFormat)
{
    // Every show format other than JPEG is read as GIF.
    return showFormat == kShowPictureJpeg ? raster::FormatJIF : raster::FormatGIF;
}

bool readAll(int fd, int64_t offset, uint8_t* data, size_t size)
{
    // pread leaves the descriptor's file position alone, so one SourceFile can serve several
    // readers at once. An interrupted call is retried. An error, or an end of file (n == 0) before
    // size bytes have come, makes the read fail.
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

} // namespace

// Everything but Refs and Decoding is guarded by the store's mutex.
class StoredPicture {
public:
    // Starts at 1 for the reference the Store function hands back; ReleasePicture frees the
    // picture when the count reaches zero.
    std::atomic<int> Refs{1};
    // Comes from the store's nextIdentity; PictureChanged gives a new one, so WriteLossless can
    // tell whether the pixels changed meanwhile.
    uint64_t Identity = 0;
    PictureHeader Header;
    // Where the encoded bytes are; SourceFormat 0: nowhere (the full copy
    // is all there is).
    QString Path;
    std::shared_ptr<SourceFile> File; // kept open, for a range of a show file
    int64_t Offset = 0;
    int64_t Length = 0;
    // The raster format id of the bytes at Path.
    int SourceFormat = 0;
    bool ShowBytes = false; // the bytes are what the show file stores
    bool OwnFile = false;   // Path is a file of the store, removed with the picture
    // The full copy's fingerprint as it came from the source: a copy that
    // no longer shows it was changed in place and needs its own bytes.
    uint64_t Fingerprint = 0;
    // A list, so a Copy that a PictureHold points to stays at its address while other copies are
    // added or erased.
    std::list<Copy> Copies;
    // Held while a copy is made, so one picture is decoded once however
    // many ask for it at the same time.
    std::mutex Decoding;
};

// A copy asked for in the background.
struct PrefetchJob {
    StoredPicture* Picture; // a reference, dropped when the job is done
    int32_t Width, Height;
    std::function<void()> Done;
};

struct PictureStore::Impl {
    mutable std::mutex mutex;
    uint64_t budget = PictureStore::defaultBudget();
    // The sum of Bytes over every copy of every picture.
    uint64_t decoded = 0;
    // The highest value decoded has reached since resetPeak.
    uint64_t peak = 0;
    // Bumped on each use and handed out as LastUse, so larger values are more recent.
    uint64_t tick = 0;
    uint64_t nextIdentity = 1;
    // Atomic because writeFile and linkFile run without the mutex.
    std::atomic<uint64_t> nextFile{1};
    // Store-owned files still alive: counted up when a picture takes one, down in dropSource.
    int files = 0;
    std::set<StoredPicture*> pictures;

    // The background work, guarded by jobsMutex.
    std::mutex jobsMutex;
    std::condition_variable jobsChanged;
    std::deque<PrefetchJob> jobs; // the latest at the back, done first
    // Jobs a worker has popped and not yet finished; cancelPrefetches and finishPrefetches wait
    // for this to reach 0.
    int running = 0;
    // While true the workers take no jobs, and the queue only grows.
    bool heldForTest = false;
    // The work asked for and done since the store was last idle.
    int jobsAsked = 0;
    int jobsDone = 0;
    std::vector<std::thread> workers;

    // Takes the mutex itself, so it must not be called with the mutex held.
    uint64_t newIdentity()
    {
        std::lock_guard lock(mutex);
        return nextIdentity++;
    }

    Copy* find(StoredPicture& p, int32_t w, int32_t h)
    {
        // Width and height 0 find the full copy. Stale copies and copies without bits are skipped,
        // so a picture may hold several copies of one size but only one that counts.
        for (Copy& c : p.Copies)
            if (c.Width == w && c.Height == h && c.Dib.Bits && !c.Stale)
                return &c;
        return nullptr;
    }

    // Called with the mutex held.
    Copy& add(StoredPicture& p, int32_t w, int32_t h, const raster::TDibRecord& dib)
    {
        // The new copy is unheld and the most recent one, and it owns dib from here on (deldib
        // frees it when it goes). It only counts the bytes; callers call makeRoom before or after.
        p.Copies.push_back(Copy{w, h, dib, 0, ++tick, copyBytes(dib), false});
        decoded += copyBytes(dib);
        peak = std::max(peak, decoded);
        return p.Copies.back();
    }

    // A new file of the store with bytes in it; "" when it could not be
    // written.
    QString writeFile(std::span<const uint8_t> bytes)
    {
        // Names are "<pid>-<n>.pic", so removeLeftovers can tell which process made each file.
        // O_EXCL makes each file new: a name already taken moves on to the next number, for up to
        // 1000 tries. A failed write or close removes the half-written file.
        const QString dir = PictureStore::folder();
        QDir().mkpath(dir);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const uint64_t n = nextFile.fetch_add(1);
            const QString path = dir + QStringLiteral("/%1-%2.pic").arg(::getpid()).arg(n);
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return {};
            }
            const bool ok = platform::WriteAll(fd, bytes.data(), bytes.size());
            if (::close(fd) != 0 || !ok) {
                ::unlink(QFile::encodeName(path).constData());
                return {};
            }
            return path;
        }
        return {};
    }

    // A new file of the store that is the file at from: a second name of
    // it, or a copy where the file system has none to give; "" when
    // neither could be made.
    QString linkFile(const QString& from)
    {
        const QString dir = PictureStore::folder();
        QDir().mkpath(dir);
        // Tries a hard link first. ENOENT means the source is gone, so nothing else is tried. Any
        // other link error falls back to reading the whole file into memory and writing it as a
        // new store file.
        const QByteArray source = QFile::encodeName(from);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const uint64_t n = nextFile.fetch_add(1);
            const QString path = dir + QStringLiteral("/%1-%2.pic").arg(::getpid()).arg(n);
            if (::link(source.constData(), QFile::encodeName(path).constData()) == 0)
                return path;
            if (errno == EEXIST)
                continue;
            if (errno == ENOENT)
                return {};
            break;
        }
        QFile file(from);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // A short read gives up rather than store part of the picture.
        if (bytes.size() != file.size())
            return {};
        return writeFile({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
    }

    // Gives the picture a lossless file of its full copy, so the copy may
    // go. Called with the mutex held.
    bool writeLossless(StoredPicture& p, const Copy& full)
    {
        // Encodes the full copy as BMP into a new store file. Only once that succeeds does the old
        // source go (its own file is removed), so a failure leaves the picture as it was. The
        // picture then reads from the new file with ShowBytes false, and the fingerprint is taken
        // from the pixels as written, so later changes in place are caught again.
        std::vector<uint8_t> bytes;
        raster::EncodeOptions options;
        options.format = raster::FormatBMP;
        if (raster::encodeImage(full.Dib, raster::FormatBMP, bytes, options) != raster::ImageError::None)
            return false;
        const QString path = writeFile(bytes);
        if (path.isEmpty())
            return false;
        dropSource(p);
        p.Path = path;
        p.Offset = 0;
        p.Length = int64_t(bytes.size());
        p.SourceFormat = raster::FormatBMP;
        p.ShowBytes = false;
        p.OwnFile = true;
        p.Fingerprint = raster::DibFingerprint(full.Dib);
        ++files;
        return true;
    }

    void dropSource(StoredPicture& p)
    {
        // Only a file the store made is removed; a range of a show file just drops this picture's
        // share of the open file.
        if (p.OwnFile && !p.Path.isEmpty()) {
            ::unlink(QFile::encodeName(p.Path).constData());
            --files;
        }
        p.Path.clear();
        p.File.reset();
        p.Offset = p.Length = 0;
        p.SourceFormat = 0;
        p.ShowBytes = false;
        p.OwnFile = false;
    }

    // Whether the full copy was changed in place since it was decoded.
    static bool changedInPlace(const StoredPicture& p, const Copy& full)
    {
        // With no fingerprint recorded this is always false.
        return p.Fingerprint != 0 && raster::DibFingerprint(full.Dib) != p.Fingerprint;
    }

    // Lets copy c of p go; false when it must stay (an edit that could not
    // be written). Called with the mutex held.
    bool letGo(StoredPicture& p, std::list<Copy>::iterator c)
    {
        // A full copy that is the picture's only form (no source) or was changed in place must
        // first be written; if that write fails, the copy stays and false is returned. Stale full
        // copies and screen copies are dropped without writing.
        if (c->full() && !c->Stale && (p.SourceFormat == 0 || changedInPlace(p, *c))) {
            if (!writeLossless(p, *c))
                return false;
            // The screen copies may show the old pixels.
            for (auto s = p.Copies.begin(); s != p.Copies.end();) {
                if (!s->full() && s->Holds == 0) {
                    decoded -= s->Bytes;
                    raster::deldib(s->Dib);
                    s = p.Copies.erase(s);
                } else {
                    ++s;
                }
            }
        }
        // c itself survives the loop above, which only erases copies that are not full.
        decoded -= c->Bytes;
        raster::deldib(c->Dib);
        p.Copies.erase(c);
        return true;
    }

    // Lets go of copies not held, least recently used first, until more
    // bytes fit within the budget. Called with the mutex held.
    void makeRoom(uint64_t more)
    {
        // Each round scans every copy of every picture for the unheld one used least recently. It
        // stops when none is left, even if decoded is still over budget. For example, with a
        // budget of 100 MiB, 90 MiB decoded and more = 20 MiB, it lets go of copies until at most
        // 80 MiB are decoded.
        while (decoded + more > budget) {
            StoredPicture* oldestPicture = nullptr;
            std::list<Copy>::iterator oldest;
            uint64_t oldestUse = UINT64_MAX;
            for (StoredPicture* p : pictures) {
                for (auto c = p->Copies.begin(); c != p->Copies.end(); ++c) {
                    if (c->Holds == 0 && c->LastUse < oldestUse) {
                        oldestUse = c->LastUse;
                        oldest = c;
                        oldestPicture = p;
                    }
                }
            }
            if (!oldestPicture)
                return;
            if (!letGo(*oldestPicture, oldest))
                oldest->LastUse = ++tick; // kept; try the others first
        }
    }
};

// --- source files ----------------------------------------------------------

std::shared_ptr<SourceFile> SourceFile::open(const QString& path)
{
    // nullptr when the file cannot be opened for reading; the descriptor stays open until the last
    // shared_ptr goes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<SourceFile>(new SourceFile(path, fd));
}

SourceFile::~SourceFile()
{
    ::close(m_fd);
}

bool SourceFile::read(int64_t offset, uint8_t* data, size_t size) const
{
    // True only when all size bytes were read from offset.
    return readAll(m_fd, offset, data, size);
}

// --- holds ---------------------------------------------------------------

struct PictureHoldAccess {
    // Builds a hold without counting anything; holdOf has already raised Holds and taken a
    // reference for it.
    static PictureHold make(StoredPicture* p, void* copy)
    {
        PictureHold hold;
        hold.m_picture = p;
        hold.m_copy = copy;
        return hold;
    }
};


PictureHold::~PictureHold()
{
    if (!m_picture)
        return;
    // Moving a hold clears its picture, so only a live hold gets here and releases once.
    PictureStore::Impl& s = PictureStore::instance().impl();
    {
        std::lock_guard lock(s.mutex);
        auto* copy = static_cast<Copy*>(m_copy);
        --copy->Holds;
        // Marks the copy just used, so the copy a caller let go last is the last to be dropped.
        copy->LastUse = ++s.tick;
        if (copy->Stale && copy->Holds == 0) {
            // Finds the list node by its address, to get an iterator to erase.
            for (auto c = m_picture->Copies.begin(); c != m_picture->Copies.end(); ++c) {
                if (&*c == copy) {
                    s.decoded -= c->Bytes;
                    raster::deldib(c->Dib);
                    m_picture->Copies.erase(c);
                    break;
                }
            }
        }
        // Copies that were held may have kept the store over budget, so it makes room now.
        s.makeRoom(0);
    }
    // After the lock is given up, because ReleasePicture takes the mutex itself when the last
    // reference goes.
    ReleasePicture(m_picture);
}

PictureHold::PictureHold(PictureHold&& other) noexcept : m_picture(other.m_picture), m_copy(other.m_copy)
{
    other.m_picture = nullptr;
    other.m_copy = nullptr;
}

PictureHold& PictureHold::operator=(PictureHold&& other) noexcept
{
    if (this != &other) {
        // gone takes over this hold's old copy and lets go of it when it leaves the if, after the
        // fields have taken the other hold's.
        PictureHold gone(std::move(*this));
        m_picture = other.m_picture;
        m_copy = other.m_copy;
        other.m_picture = nullptr;
        other.m_copy = nullptr;
    }
    return *this;
}

const raster::TDibRecord& PictureHold::dib() const
{
    // An empty hold gives an empty record.
    static const raster::TDibRecord none{};
    return m_copy ? static_cast<const Copy*>(m_copy)->Dib : none;
}

raster::TDibRecord& PictureHold::editable()
{
    // With no copy, the shared empty record is cleared on each call, so anything written into it
    // on an earlier call is gone.
    static raster::TDibRecord none{};
    none = raster::TDibRecord{};
    return m_copy ? static_cast<Copy*>(m_copy)->Dib : none;
}

// --- the store -------------------------------------------------------------

PictureStore::PictureStore() : m_impl(new Impl) {}

PictureStore& PictureStore::instance()
{
    // Lives as long as the program. Made on first use, when the files that
    // programs which were killed or crashed left in the store's folder go.
    static PictureStore* store = [] {
        removeLeftovers();
        return new PictureStore;
    }();
    return *store;
}

uint64_t PictureStore::defaultBudget()
{
    // Order: the environment variable (any positive number of MiB, taken as is), then the setting
    // (at least 64 MiB), then a quarter of available memory, clamped to 64 MiB to 1 GiB.
    constexpr uint64_t mib = uint64_t(1) << 20;
    bool ok = false;
    const qint64 asked = qEnvironmentVariableIntValue("LUMIVOX_PICTURE_BUDGET_MB", &ok);
    if (ok && asked > 0)
        return uint64_t(asked) * mib;
    const int setting = platform::Settings::readInteger(QStringLiteral("Bildspeicher"), QStringLiteral("Budget MB"), 0);
    if (setting > 0)
        return std::max<uint64_t>(uint64_t(setting) * mib, 64 * mib);
    uint64_t available = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:")) {
                // The line reads "MemAvailable:  <n> kB"; the text after its 13 characters is the
                // number of kB, turned into bytes.
                available = line.mid(13).trimmed().split(' ').value(0).toULongLong() * 1024;
                break;
            }
        }
    }
    if (available == 0)
        available = 4096 * mib;
    // At most 1 GiB, so that the whole program stays within about 1.5 GB
    // whatever the show.
    return std::clamp<uint64_t>(available / 4, 64 * mib, 1024 * mib);
}

uint64_t PictureStore::budget() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->budget;
}

void PictureStore::setBudget(uint64_t bytes)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->budget = bytes;
    // A smaller budget lets unheld copies go at once.
    m_impl->makeRoom(0);
}

uint64_t PictureStore::decodedBytes() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->decoded;
}

uint64_t PictureStore::peakDecodedBytes() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->peak;
}

void PictureStore::resetPeak()
{
    std::lock_guard lock(m_impl->mutex);
    // The peak starts again from what is decoded now, not from 0.
    m_impl->peak = m_impl->decoded;
}

void PictureStore::releaseUnheld()
{
    std::lock_guard lock(m_impl->mutex);
    const uint64_t budget = m_impl->budget;
    // With a budget of 0, makeRoom lets go of every unheld copy it can; the old budget comes back
    // under the same lock, so no other caller sees the 0.
    m_impl->budget = 0;
    m_impl->makeRoom(0);
    m_impl->budget = budget;
}

QString PictureStore::folder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative or empty XDG_CACHE_HOME is ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/lumivox");
}

int PictureStore::liveFileCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->files;
}

int PictureStore::livePictureCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return int(m_impl->pictures.size());
}

void PictureStore::removeLeftovers()
{
    const QDir dir(folder());
    const QStringList names = dir.entryList({QStringLiteral("*.pic")}, QDir::Files);
    for (const QString& name : names) {
        bool ok = false;
        // The pid is the part of the name before the first '-'; names that do not parse, and this
        // process's own files, are kept.
        const pid_t pid = pid_t(name.section(QLatin1Char('-'), 0, 0).toLongLong(&ok));
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        // Signal 0 only checks that the process exists; EPERM means it exists under another user.
        // A file whose number now belongs to some other running process is kept too.
        if (::kill(pid, 0) == 0 || errno == EPERM)
            continue; // that program is still running
        QFile::remove(dir.filePath(name));
    }
}

// --- making stored pictures -----------------------------------------------

namespace {

StoredPicture* newPicture(PictureStore::Impl& s)
{
    // A failed allocation gives nullptr rather than throwing; Refs starts at 1 for the caller.
    auto* p = new (std::nothrow) StoredPicture;
    if (!p)
        return nullptr;
    std::lock_guard lock(s.mutex);
    p->Identity = s.nextIdentity++;
    s.pictures.insert(p);
    return p;
}

} // namespace

StoredPicture* StorePicture(const raster::TDibRecord& picture)
{
    PictureStore::Impl& s = PictureStore::instance().impl();
    // The function owns picture in every case: an empty record has its info freed, a failed
    // allocation frees it all, and on success it becomes the full copy.
    if (!picture.Bits) {
        if (picture.Info) {
            raster::TDibRecord gone = picture;
            raster::deldib(gone);
        }
        return nullptr;
    }
    StoredPicture* p = newPicture(s);
    if (!p) {
        raster::TDibRecord gone = picture;
        raster::deldib(gone);
        return nullptr;
    }
    std::lock_guard lock(s.mutex);
    p->Header = {raster::DibWidth(picture), raster::DibHeight(picture), raster::DibBitCount(picture)};
    // The picture has no source (SourceFormat 0), so when it must go, letGo writes it to a
    // lossless file first.
    s.makeRoom(copyBytes(picture));
    s.add(*p, 0, 0, picture);
    return p;
}

PictureHeader ReadPictureSize(std::span<const uint8_t> head, uint8_t showFormat)
{
    raster::ImageHeader header;
    // A head that cannot be parsed gives the default header, which callers test with valid().
    if (raster::readImageHeader(head, rasterFormatOf(showFormat), header) != raster::ImageError::None)
        return {};
    return {header.Width, header.Height, header.BitCount};
}

StoredPicture* StoreEncoded(uint8_t showFormat, std::span<const uint8_t> bytes, const PictureHeader& known)
{
    PictureStore::Impl& s = PictureStore::instance().impl();
    // A known header saves parsing the bytes. Nothing is decoded here; the first FullPicture reads
    // the store file back and decodes it.
    const PictureHeader header = known.valid() ? known : ReadPictureSize(bytes, showFormat);
    if (!header.valid())
        return nullptr;
    const QString path = s.writeFile(bytes);
    if (path.isEmpty())
        return nullptr;
    StoredPicture* p = newPicture(s);
    if (!p) {
        QFile::remove(path);
        return nullptr;
    }
    std::lock_guard lock(s.mutex);
    p->Header = header;
    p->Path = path;
    p->Length = int64_t(bytes.size());
    p->SourceFormat = rasterFormatOf(showFormat);
    p->ShowBytes = true;
    p->OwnFile = true;
    ++s.files;
    return p;
}

StoredPicture* StoreWithBytes(const raster::TDibRecord& picture, uint8_t showFormat, std::span<const uint8_t> bytes)
{
    PictureStore::Impl& s = PictureStore::instance().impl();
    StoredPicture* p = StorePicture(picture);
    if (!p)
        return nullptr;
    const QString path = s.writeFile(bytes);
    // Left with SourceFormat 0, it is written losslessly before its full copy is let go.
    if (path.isEmpty())
        return p; // without its bytes it is saved as a changed picture
    // The fingerprint is of the pixels as decoded, so a later change in place makes changedInPlace
    // true and ShowBytesSource refuse the stored bytes.
    const uint64_t fingerprint = raster::DibFingerprint(picture);
    std::lock_guard lock(s.mutex);
    p->Path = path;
    p->Length = int64_t(bytes.size());
    p->SourceFormat = rasterFormatOf(showFormat);
    p->ShowBytes = true;
    p->OwnFile = true;
    p->Fingerprint = fingerprint;
    ++s.files;
    return p;
}

StoredPicture* StoreFileRange(const std::shared_ptr<SourceFile>& file, int64_t offset, int64_t length,
                              uint8_t showFormat, const PictureHeader& header)
{
    // Nothing is copied: the picture reads from the show file's range and OwnFile stays false, so
    // dropSource never removes that file.
    if (!file || !header.valid() || length <= 0)
        return nullptr;
    PictureStore::Impl& s = PictureStore::instance().impl();
    StoredPicture* p = newPicture(s);
    if (!p)
        return nullptr;
    std::lock_guard lock(s.mutex);
    p->Header = header;
    p->Path = file->path();
    p->File = file;
    p->Offset = offset;
    p->Length = length;
    p->SourceFormat = rasterFormatOf(showFormat);
    p->ShowBytes = true;
    return p;
}

void RetainPicture(StoredPicture* picture)
{
    if (picture)
        picture->Refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleasePicture(StoredPicture* picture)
{
    // acq_rel makes the thread that frees the picture see what other threads wrote before they
    // released it.
    if (!picture || picture->Refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    PictureStore::Impl& s = PictureStore::instance().impl();
    {
        std::lock_guard lock(s.mutex);
        // Each hold keeps a reference, so with Refs at zero no copy is held and every copy can be
        // freed.
        for (Copy& c : picture->Copies) {
            s.decoded -= c.Bytes;
            raster::deldib(c.Dib);
        }
        picture->Copies.clear();
        s.dropSource(*picture);
        s.pictures.erase(picture);
    }
    // Deleted outside the mutex, once nothing in the store points to it.
    delete picture;
}

// --- reading ---------------------------------------------------------------

namespace {

// A snapshot of where a picture's bytes are, taken under the mutex, so the slow read can happen
// without it.
struct Source {
    std::shared_ptr<SourceFile> File;
    QString Path;
    int64_t Offset = 0;
    int64_t Length = 0;
    int Format = 0;
};

bool readSource(const Source& source, std::vector<uint8_t>& bytes)
{
    // Fails for a picture with no source, an empty range, a file that will not open, a failed
    // allocation or a short read.
    if (source.Format == 0 || source.Length <= 0)
        return false;
    // Without a file kept open, the path is opened for this one read.
    const std::shared_ptr<SourceFile> file = source.File ? source.File : SourceFile::open(source.Path);
    if (!file)
        return false;
    try {
        bytes.resize(size_t(source.Length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return file->read(source.Offset, bytes.data(), bytes.size());
}

PictureHold holdOf(StoredPicture* p, Copy& c, PictureStore::Impl& s)
{
    // Called with the mutex held; the hold gets its own reference, so the picture outlives it.
    ++c.Holds;
    c.LastUse = ++s.tick;
    RetainPicture(p);
    return PictureHoldAccess::make(p, &c);
}

} // namespace

PictureHeader SizeOf(const StoredPicture* picture)
{
    if (!picture)
        return {};
    std::lock_guard lock(PictureStore::instance().impl().mutex);
    return picture->Header;
}

uint8_t ShowFormatOf(const StoredPicture* picture)
{
    if (!picture)
        return kShowPictureGif;
    std::lock_guard lock(PictureStore::instance().impl().mutex);
    // Bytes taken from a show file keep their format. Otherwise a 24-bit picture is saved as JPEG
    // and any other as GIF.
    if (picture->ShowBytes)
        return picture->SourceFormat == raster::FormatJIF ? kShowPictureJpeg : kShowPictureGif;
    return picture->Header.BitCount == 24 ? kShowPictureJpeg : kShowPictureGif;
}

uint64_t IdentityOf(const StoredPicture* picture)
{
    if (!picture)
        return 0;
    std::lock_guard lock(PictureStore::instance().impl().mutex);
    return picture->Identity;
}

namespace {

Source sourceOf(const StoredPicture& p)
{
    return Source{p.File, p.Path, p.Offset, p.Length, p.SourceFormat};
}

// Decodes a copy of p (the full picture for width and height 0) unless one
// is there, and holds it.
PictureHold decodeCopy(StoredPicture* p, int32_t width, int32_t height, int reduction)
{
    // Looks first under the store mutex only. On a miss it takes Decoding, so one thread decodes
    // this picture while others wait, and then looks again, because a waiting thread may find the
    // copy the first one just made.
    PictureStore::Impl& s = PictureStore::instance().impl();
    {
        std::lock_guard lock(s.mutex);
        if (Copy* c = s.find(*p, width, height))
            return holdOf(p, *c, s);
    }
    std::lock_guard decoding(p->Decoding);
    Source source;
    uint64_t expected = 0;
    {
        std::lock_guard lock(s.mutex);
        if (Copy* c = s.find(*p, width, height))
            return holdOf(p, *c, s);
        source = sourceOf(*p);
        const PictureHeader& h = p->Header;
        const int32_t w = width ? width : h.Width;
        const int32_t hh = width ? height : h.Height;
        const int32_t bits = width ? 24 : h.BitCount;
        // The bytes to make room for before decoding. A full copy is stride × height at its own
        // bit count. A reduced copy is 24-bit at the asked size, plus the JPEG decoded at
        // 1/reduction, which lives meanwhile. For example, 4000 × 3000 with reduction 4, asked at
        // 800 × 600, counts about 1000 × 750 × 3 + 800 × 600 × 3 bytes, roughly 3.7 MB.
        expected = uint64_t(raster::dibStride(w, bits)) * uint64_t(std::max(hh, 0));
        if (width) {
            // Rounds up, as the reduced JPEG decode is expected to: 4001 / 4 counts as 1001.
            const int32_t rw = (h.Width + reduction - 1) / reduction;
            const int32_t rh = (h.Height + reduction - 1) / reduction;
            expected += uint64_t(raster::dibStride(rw, 24)) * uint64_t(rh);
        }
        s.makeRoom(expected);
    }
    std::vector<uint8_t> bytes;
    // Reading and decoding run with only Decoding held, so other pictures can be used and decoded
    // meanwhile.
    if (!readSource(source, bytes))
        return {};
    raster::DibGuard picture;
    if (width == 0) {
        if (raster::decodeImage(bytes, source.Format, picture) != raster::ImageError::None)
            return {};
    } else {
        raster::DibGuard reduced;
        if (raster::decodeJpegReduced(bytes, reduction, reduced) != raster::ImageError::None)
            return {};
        // The encoded bytes are freed before shrinking, so they and both pictures are never in
        // memory together.
        bytes = {};
        if (raster::shrinkToArea(reduced.get(), width, height, picture) != raster::ImageError::None)
            return {};
    }
    // Taken before the mutex is locked, since fingerprinting every pixel takes time.
    const uint64_t fingerprint = width == 0 ? raster::DibFingerprint(picture.get()) : 0;
    std::lock_guard lock(s.mutex);
    // The first full decode gives a picture without a fingerprint (for example one from
    // StoreEncoded) its first; one already there is kept.
    if (width == 0 && p->Fingerprint == 0)
        p->Fingerprint = fingerprint;
    Copy& c = s.add(*p, width, height, picture.release());
    PictureHold hold = holdOf(p, c, s);
    // The estimate may have been short; the new copy is held, so makeRoom cannot drop it.
    s.makeRoom(0);
    return hold;
}

} // namespace

PictureHold FullPicture(StoredPicture* picture)
{
    if (!picture)
        return {};
    return decodeCopy(picture, 0, 0, 1);
}

namespace {

// Pixels a picture may have and still be decoded where it is asked for.
constexpr int64_t kDecodedOnTheSpot = 1'200'000;

// The copy ScreenPicture gives: the reduction for a reduced copy, 1 for
// the full picture. Called with the mutex held.
int reductionFor(PictureStore::Impl& s, StoredPicture& p, int32_t width, int32_t height)
{
    // Returns 1 for anything but a 24-bit JPEG drawn at a positive size, and also once a full copy
    // is in memory.
    const PictureHeader& h = p.Header;
    // A reduced copy only pays for a JPEG at least twice the size it is
    // drawn at; a full copy already there serves as well.
    if (p.SourceFormat == raster::FormatJIF && h.BitCount == 24 && width > 0 && height > 0 && !s.find(p, 0, 0))
        return raster::jpegReductionFor(h.Width, h.Height, width, height);
    return 1;
}

void runJobs(PictureStore::Impl& s)
{
    // Copies are made ahead of need: a show's frames come first.
    platform::SetBackgroundPriority();
    std::unique_lock lock(s.jobsMutex);
    for (;;) {
        // Sleeps until there is a job and the test hold is off.
        s.jobsChanged.wait(lock, [&] { return !s.jobs.empty() && !s.heldForTest; });
        // The back is the most recent request, so the newest need is met first.
        PrefetchJob job = std::move(s.jobs.back());
        s.jobs.pop_back();
        ++s.running;
        lock.unlock();
        // The returned hold goes at once; the copy stays in the store until makeRoom lets it go.
        ScreenPicture(job.Picture, job.Width, job.Height);
        ReleasePicture(job.Picture);
        // Done runs on this worker thread, whether the copy was made or not.
        if (job.Done)
            job.Done();
        // Cleared before the lock is taken again, so Done and whatever it captured are destroyed
        // outside jobsMutex.
        job = {};
        lock.lock();
        --s.running;
        ++s.jobsDone;
        s.jobsChanged.notify_all();
    }
}

} // namespace

PictureHold ScreenPicture(StoredPicture* picture, int32_t width, int32_t height)
{
    if (!picture)
        return {};
    int reduction = 1;
    {
        PictureStore::Impl& s = PictureStore::instance().impl();
        std::lock_guard lock(s.mutex);
        reduction = reductionFor(s, *picture, width, height);
    }
    // When a reduced copy does not pay, the full picture is what is drawn.
    if (reduction < 2)
        return FullPicture(picture);
    PictureHold hold = decodeCopy(picture, width, height, reduction);
    // A failed reduced decode falls back to the full picture.
    return hold ? std::move(hold) : FullPicture(picture);
}

bool ScreenPictureReady(StoredPicture* picture, int32_t width, int32_t height)
{
    if (!picture)
        return true;
    PictureStore::Impl& s = PictureStore::instance().impl();
    std::lock_guard lock(s.mutex);
    // True when ScreenPicture will not decode anything large: a picture with no source has its
    // full copy in memory, and one of at most 1,200,000 pixels is quick to decode. Otherwise it is
    // true only when the copy ScreenPicture would use is already there.
    if (picture->SourceFormat == 0 || int64_t(picture->Header.Width) * picture->Header.Height <= kDecodedOnTheSpot)
        return true;
    const int reduction = reductionFor(s, *picture, width, height);
    return reduction < 2 ? s.find(*picture, 0, 0) != nullptr : s.find(*picture, width, height) != nullptr;
}

void Prefetch(StoredPicture* picture, int32_t width, int32_t height, std::function<void()> done)
{
    if (!picture)
        return;
    PictureStore::Impl& s = PictureStore::instance().impl();
    std::lock_guard lock(s.jobsMutex);
    for (auto it = s.jobs.begin(); it != s.jobs.end(); ++it) {
        // A repeated request takes no new reference and is not counted again; the job already
        // holds one.
        if (it->Picture == picture && it->Width == width && it->Height == height) {
            // Asked again: it moves to the front of the queue.
            PrefetchJob job = std::move(*it);
            s.jobs.erase(it);
            if (done) {
                // Both callbacks run in order of asking once the copy is made.
                job.Done = [first = std::move(job.Done), second = std::move(done)] {
                    if (first)
                        first();
                    second();
                };
            }
            s.jobs.push_back(std::move(job));
            s.jobsChanged.notify_one();
            return;
        }
    }
    RetainPicture(picture);
    s.jobs.push_back(PrefetchJob{picture, width, height, std::move(done)});
    ++s.jobsAsked;
    // Requests long overtaken by newer ones are dropped.
    constexpr size_t kMostWaiting = 512;
    // The oldest requests sit at the front; they are released without calling Done and counted as
    // done, so progress can still reach its end.
    while (s.jobs.size() > kMostWaiting) {
        ReleasePicture(s.jobs.front().Picture);
        s.jobs.pop_front();
        ++s.jobsDone;
    }
    if (s.workers.empty()) {
        // Up to 4 workers start with the first request and are never joined; if a thread cannot be
        // made, fewer run.
        const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned k = 0; k < cores; ++k) {
            try {
                s.workers.emplace_back([&s] { runJobs(s); });
                s.workers.back().detach(); // they live as long as the program
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    s.jobsChanged.notify_one();
}

void PictureStore::cancelPrefetches()
{
    Impl& s = *m_impl;
    std::deque<PrefetchJob> dropped;
    std::unique_lock lock(s.jobsMutex);
    // Waiting jobs are taken out at once and counted as done; their Done is never called.
    dropped.swap(s.jobs);
    s.jobsDone += int(dropped.size());
    // Waits until the jobs already running finish, so no worker is still making a copy when this
    // returns.
    s.jobsChanged.wait(lock, [&] { return s.running == 0; });
    lock.unlock();
    // References are released after jobsMutex is given up, because the last release takes the
    // store mutex.
    for (PrefetchJob& job : dropped)
        ReleasePicture(job.Picture);
}

PictureStore::BackgroundProgress PictureStore::backgroundProgress() const
{
    Impl& s = *m_impl;
    std::lock_guard lock(s.jobsMutex);
    // Once nothing waits or runs, the counts go back to 0, so a progress display counts from the
    // last idle moment.
    if (s.jobs.empty() && s.running == 0)
        s.jobsAsked = s.jobsDone = 0;
    return {s.jobsAsked, s.jobsDone};
}

void PictureStore::holdPrefetchesForTest(bool held)
{
    Impl& s = *m_impl;
    {
        std::lock_guard lock(s.jobsMutex);
        s.heldForTest = held;
    }
    // Wakes the workers so they see the change; with the hold off they take the waiting jobs.
    s.jobsChanged.notify_all();
}

void PictureStore::finishPrefetches()
{
    Impl& s = *m_impl;
    std::unique_lock lock(s.jobsMutex);
    // Returns once the queue is empty and no job is running.
    s.jobsChanged.wait(lock, [&] { return s.jobs.empty() && s.running == 0; });
}

bool ShowBytesSource(StoredPicture* picture, uint8_t& showFormat, std::shared_ptr<SourceFile>& file, int64_t& offset,
                     int64_t& length)
{
    if (!picture)
        return false;
    PictureStore::Impl& s = PictureStore::instance().impl();
    QString path;
    {
        std::lock_guard lock(s.mutex);
        // Only bytes in a show format qualify, and only while the full copy, if there is one,
        // still matches its fingerprint.
        if (!picture->ShowBytes)
            return false;
        if (Copy* full = s.find(*picture, 0, 0); full && PictureStore::Impl::changedInPlace(*picture, *full))
            return false;
        showFormat = picture->SourceFormat == raster::FormatJIF ? kShowPictureJpeg : kShowPictureGif;
        file = picture->File;
        path = picture->Path;
        offset = picture->Offset;
        length = picture->Length;
    }
    // Opened outside the mutex when only a path is kept.
    if (!file)
        file = SourceFile::open(path);
    return file != nullptr;
}

bool ReadShowBytes(StoredPicture* picture, uint8_t& showFormat, std::vector<uint8_t>& bytes)
{
    std::shared_ptr<SourceFile> file;
    int64_t offset = 0, length = 0;
    if (!ShowBytesSource(picture, showFormat, file, offset, length))
        return false;
    try {
        // A failed allocation is reported as false rather than thrown.
        bytes.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return file->read(offset, bytes.data(), bytes.size());
}

void MovedTo(StoredPicture* picture, const std::shared_ptr<SourceFile>& file, int64_t offset, int64_t length,
             uint8_t showFormat)
{
    if (!picture || !file)
        return;
    PictureStore::Impl& s = PictureStore::instance().impl();
    std::lock_guard lock(s.mutex);
    // Any store file the picture had is removed, since its bytes now come from the file's range.
    s.dropSource(*picture);
    picture->Path = file->path();
    picture->File = file;
    picture->Offset = offset;
    picture->Length = length;
    picture->SourceFormat = rasterFormatOf(showFormat);
    picture->ShowBytes = true;
    // The pixels in memory are what was written: changing them in place
    // from now on is a change again.
    const Copy* full = s.find(*picture, 0, 0);
    // With no full copy in memory the fingerprint is 0 and the next full decode records one.
    picture->Fingerprint = full ? raster::DibFingerprint(full->Dib) : 0;
}

bool ReadsFrom(const StoredPicture* picture, const QString& path)
{
    if (!picture)
        return false;
    std::lock_guard lock(PictureStore::instance().impl().mutex);
    // True only for a file the store does not own.
    return !picture->OwnFile && picture->SourceFormat != 0 && picture->Path == path;
}

// Gives a picture that reads from an outside file a store file of its own with the same bytes, so
// it no longer depends on that file; true when nothing needs copying.
bool CopyOut(StoredPicture* picture)
{
    if (!picture)
        return true;
    PictureStore::Impl& s = PictureStore::instance().impl();
    Source source;
    bool showBytes = false;
    {
        std::lock_guard lock(s.mutex);
        if (picture->OwnFile || picture->SourceFormat == 0)
            return true;
        source = sourceOf(*picture);
        showBytes = picture->ShowBytes;
    }
    std::vector<uint8_t> bytes;
    // The bytes are read and written with no lock held.
    if (!readSource(source, bytes))
        return false;
    const QString path = s.writeFile(bytes);
    if (path.isEmpty())
        return false;
    std::lock_guard lock(s.mutex);
    picture->Path = path;
    // Drops the shared open file, so the picture no longer keeps the outside file open.
    picture->File.reset();
    picture->Offset = 0;
    picture->Length = int64_t(bytes.size());
    picture->SourceFormat = source.Format;
    picture->ShowBytes = showBytes;
    picture->OwnFile = true;
    ++s.files;
    return true;
}

StoredPicture* DetachForChange(StoredPicture* picture)
{
    if (!picture)
        return nullptr;
    PictureStore::Impl& s = PictureStore::instance().impl();
    // Makes sure a full copy exists; this hold ends at once, so the copy can be moved below.
    if (!FullPicture(picture))
        return nullptr;
    StoredPicture* own = newPicture(s);
    if (!own)
        return nullptr;
    {
        std::lock_guard lock(s.mutex);
        auto full = std::find_if(picture->Copies.begin(), picture->Copies.end(),
                                 [](const Copy& c) { return c.full() && c.Dib.Bits && !c.Stale; });
        // A copy nobody holds moves; picture is read from its bytes again.
        if (full != picture->Copies.end() && full->Holds == 0 &&
            ((picture->SourceFormat != 0 && !PictureStore::Impl::changedInPlace(*picture, *full)) ||
             s.writeLossless(*picture, *full))) {
            // The full copy's node moves to the new picture with no pixels copied and the total
            // bytes unchanged; the old picture decodes again from its bytes when asked. The new
            // picture has no source, so its copy is written losslessly before it can go.
            own->Header = picture->Header;
            own->Copies.splice(own->Copies.end(), picture->Copies, full);
            own->Copies.back().LastUse = ++s.tick;
            return own;
        }
    }
    // Held by somebody else, or let go meanwhile: the pixels are copied.
    const PictureHold held = FullPicture(picture);
    raster::TDibRecord copy = held ? raster::MakeDIBCopy(held.dib()) : raster::TDibRecord{};
    if (!copy.Bits) {
        // Refs is 1, so this frees the new picture.
        ReleasePicture(own);
        return nullptr;
    }
    std::lock_guard lock(s.mutex);
    own->Header = {raster::DibWidth(copy), raster::DibHeight(copy), raster::DibBitCount(copy)};
    s.makeRoom(copyBytes(copy));
    // The new picture, not the caller, now owns the copied pixels.
    s.add(*own, 0, 0, copy);
    return own;
}

void PictureChanged(StoredPicture* picture)
{
    if (!picture)
        return;
    PictureStore::Impl& s = PictureStore::instance().impl();
    std::lock_guard lock(s.mutex);
    Copy* full = s.find(*picture, 0, 0);
    if (!full)
        return;
    // The full copy is now all there is of the picture; every other copy
    // shows it as it was.
    s.decoded -= full->Bytes;
    // The change may have resized the picture, so its bytes are counted again.
    full->Bytes = copyBytes(full->Dib);
    s.decoded += full->Bytes;
    s.peak = std::max(s.peak, s.decoded);
    // Unheld copies go now; held ones are marked Stale, find skips them, and the last hold to go
    // erases them.
    for (auto c = picture->Copies.begin(); c != picture->Copies.end();) {
        if (&*c == full) {
            ++c;
        } else if (c->Holds == 0) {
            s.decoded -= c->Bytes;
            raster::deldib(c->Dib);
            c = picture->Copies.erase(c);
        } else {
            c->Stale = true;
            ++c;
        }
    }
    // The full copy becomes the only form of the picture, so letGo writes it losslessly before it
    // can be dropped.
    s.dropSource(*picture);
    picture->Fingerprint = 0;
    picture->Header = {raster::DibWidth(full->Dib), raster::DibHeight(full->Dib), raster::DibBitCount(full->Dib)};
    // A new identity, so WriteLossless refuses pixels copied before this change.
    picture->Identity = s.nextIdentity++;
}

// --- referring to a picture's bytes from elsewhere -----------------------------

namespace {

int rasterFormatOfSource(uint8_t format)
{
    // The store's lossless format maps to BMP; every other format is read as a show format.
    return format == kStorePictureLossless ? raster::FormatBMP : rasterFormatOf(format);
}

} // namespace

bool SourceOf(StoredPicture* picture, PictureSource& source)
{
    if (!picture)
        return false;
    std::lock_guard lock(PictureStore::instance().impl().mutex);
    if (picture->SourceFormat == 0 || picture->Length <= 0)
        return false;
    source.Path = picture->Path;
    source.File = picture->File;
    source.Offset = picture->Offset;
    source.Length = picture->Length;
    // Bytes that are not in a show format are reported as the store's lossless format.
    source.Format = !picture->ShowBytes                          ? kStorePictureLossless
                    : picture->SourceFormat == raster::FormatJIF ? kShowPictureJpeg
                                                                 : kShowPictureGif;
    // Tells the caller whether the bytes live in a store file or in an outside file.
    source.StoreFile = picture->OwnFile;
    source.Header = picture->Header;
    return true;
}

raster::TDibRecord CopyUnencodedPixels(StoredPicture* picture, uint64_t& identity)
{
    if (!picture)
        return {};
    PictureStore::Impl& s = PictureStore::instance().impl();
    std::lock_guard lock(s.mutex);
    identity = picture->Identity;
    // Only a picture with no source gets pixels; one that can be read again from its bytes gets an
    // empty record. The identity comes back in both cases.
    const Copy* full = picture->SourceFormat == 0 ? s.find(*picture, 0, 0) : nullptr;
    return full ? raster::MakeDIBCopy(full->Dib) : raster::TDibRecord{};
}

QString WriteLossless(StoredPicture* picture, uint64_t identity, const raster::TDibRecord& pixels, bool& adopted)
{
    adopted = false;
    // The guard frees pixels on every return, so the caller gives them up.
    raster::DibGuard guard(pixels);
    if (!picture || !pixels.Bits)
        return {};
    PictureStore::Impl& s = PictureStore::instance().impl();
    std::vector<uint8_t> bytes;
    raster::EncodeOptions options;
    options.format = raster::FormatBMP;
    // The encode and the write run with no lock held.
    if (raster::encodeImage(pixels, raster::FormatBMP, bytes, options) != raster::ImageError::None)
        return {};
    const QString path = s.writeFile(bytes);
    if (path.isEmpty())
        return {};
    const uint64_t fingerprint = raster::DibFingerprint(pixels);
    std::lock_guard lock(s.mutex);
    // The file becomes the picture's only if nothing changed it or gave it a source meanwhile;
    // otherwise the path still comes back, with the file belonging to no picture and not counted.
    if (picture->Identity == identity && picture->SourceFormat == 0) {
        picture->Path = path;
        picture->Offset = 0;
        picture->Length = int64_t(bytes.size());
        picture->SourceFormat = raster::FormatBMP;
        picture->ShowBytes = false;
        picture->OwnFile = true;
        picture->Fingerprint = fingerprint;
        ++s.files;
        adopted = true;
    }
    return path;
}

StoredPicture* AdoptFile(const QString& path, int64_t offset, int64_t length, uint8_t format,
                         const PictureHeader& header)
{
    // The format must be a show format or the store's lossless format.
    if (!header.valid() || offset < 0 || length <= 0 || format > kStorePictureLossless)
        return nullptr;
    PictureStore::Impl& s = PictureStore::instance().impl();
    // The new store file is the whole file, so offset and length still point to the picture's
    // bytes within it.
    const QString own = s.linkFile(path);
    if (own.isEmpty())
        return nullptr;
    StoredPicture* p = newPicture(s);
    if (!p) {
        QFile::remove(own);
        return nullptr;
    }
    std::lock_guard lock(s.mutex);
    p->Header = header;
    p->Path = own;
    p->Offset = offset;
    p->Length = length;
    p->SourceFormat = rasterFormatOfSource(format);
    // Only the lossless format leaves ShowBytes false.
    p->ShowBytes = format != kStorePictureLossless;
    p->OwnFile = true;
    ++s.files;
    return p;
}

// --- the slide's picture ---------------------------------------------------

void PictureChanged(TSlideRecord& slide)
{
    // The slide forms pass slide.Picture on, so a slide without a picture gets each call's
    // null-pointer result.
    PictureChanged(slide.Picture);
}

bool HasPicture(const TSlideRecord& slide)
{
    return slide.Picture != nullptr;
}

PictureHeader SlidePictureSize(const TSlideRecord& slide)
{
    return SizeOf(slide.Picture);
}

uint64_t SlidePictureIdentity(const TSlideRecord& slide)
{
    return IdentityOf(slide.Picture);
}

PictureHold FullPicture(const TSlideRecord& slide)
{
    return FullPicture(slide.Picture);
}

PictureHold ScreenPicture(const TSlideRecord& slide, int32_t width, int32_t height)
{
    return ScreenPicture(slide.Picture, width, height);
}

} // namespace show
