#include "show/recovery.h"

#include "platform/filecopy.h"
#include "platform/paths.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfields.h"
#include "show/showsnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace show {

namespace {

using fields::Reader;
using fields::Writer;

constexpr char kMagic[] = "Lumivox recovery 1";
constexpr int kMagicLength = sizeof kMagic - 1;
constexpr char kEnd[] = "ENDE";
const QString kDataName = QStringLiteral("recovery.dat");
const QString kNewDataName = QStringLiteral("recovery.dat.new");
const QString kLockName = QStringLiteral("lock");
// Folders of running (or ended) editors, of editors still making theirs,
// and of data set aside.
const QString kSlotPrefix = QStringLiteral("editor-");
const QString kNewPrefix = QStringLiteral(".new-");
const QString kAsidePrefix = QStringLiteral("aside-");
constexpr int64_t kAsideSeconds = 7 * 24 * 3600;

// What a file was when the data referred to it: a file with the same
// inode, size and time of change is taken for the same file.
struct Stamp {
    int64_t Device = 0;
    int64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t Links = 1;
    bool sameFile(const Stamp& other) const
    {
        return Inode == other.Inode && Size == other.Size && ModifiedNs == other.ModifiedNs;
    }
};

Stamp stampOf(const struct stat& st)
{
    return {int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, int64_t(st.st_nlink)};
}

bool statPath(const QString& path, Stamp& stamp)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = stampOf(st);
    return true;
}

bool statFd(int fd, Stamp& stamp)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = stampOf(st);
    return true;
}

// A file written whole and flushed to the disk under name in the folder
// dirFd; an existing file of that name is replaced.
bool writeFileIn(int dirFd, const QString& name, const QByteArray& bytes)
{
    const int fd = ::openat(dirFd, QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = platform::WriteAll(fd, bytes.constData(), size_t(bytes.size())) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The lock of an editor's folder. Taken without waiting: it fails while
// the editor runs (or another one works on its data).
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
    {
        m_fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + kLockName).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

QString cannotWriteText()
{
    return QStringLiteral("Die automatische Sicherung konnte nicht geschrieben werden.");
}

QString cannotReadText()
{
    return QStringLiteral("Die gesicherte SlideShow konnte nicht gelesen werden.");
}

// The head of a recovery file: who wrote it and when.
struct Head {
    QString ShowFileName;
    QString CaptionName;
    QDateTime SavedAt;
};

bool readHead(Reader& in, Head& head)
{
    char magic[kMagicLength] = {};
    if (!in.raw(magic, kMagicLength) || std::memcmp(magic, kMagic, kMagicLength) != 0)
        return false;
    head.ShowFileName = in.string();
    head.CaptionName = in.string();
    head.SavedAt = QDateTime::fromMSecsSinceEpoch(in.i64(), Qt::UTC);
    return in.ok();
}

// Where a referenced file is: a name in the recovery folder, or a path of
// its own.
enum Where : uint8_t { InFolder = 0, Elsewhere = 1 };
// What becomes of it on recovery: a file of the picture store is taken
// over by the store; another file (a show file) is read where it is.
enum Kind : uint8_t { StoreKind = 0, ReadInPlace = 1 };

struct FileRef {
    uint8_t where = InFolder;
    QString name;
    Stamp stamp;
    uint8_t kind = StoreKind;
};

struct PictureRef {
    int32_t file = -1;
    int64_t offset = 0;
    int64_t length = 0;
    uint8_t format = 0;
    PictureHeader header;
};

} // namespace

QString RecoveryBaseFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/lumivox");
}

// --- where the pictures are --------------------------------------------------

SnapshotPictures::Entry SnapshotPictures::capture(StoredPicture* picture)
{
    Entry e;
    e.Picture = picture;
    e.Identity = IdentityOf(picture);
    // The store may write a picture out meanwhile (before letting its
    // pixels go): then it has bytes the second time.
    for (int attempt = 0; attempt < 2 && !e.HasSource && !e.Pixels.Bits; ++attempt) {
        e.HasSource = SourceOf(picture, e.Source);
        if (!e.HasSource)
            e.Pixels = CopyUnencodedPixels(picture, e.Identity);
    }
    return e;
}

SnapshotPictures::SnapshotPictures(const ShowSnapshot& snapshot)
{
    for (int32_t i = 0; i < snapshot.slideCount(); ++i) {
        StoredPicture* picture = snapshot.slide(i).Picture;
        if (!picture || find(picture))
            continue;
        m_entries.push_back(capture(picture));
        RetainPicture(picture);
    }
}

SnapshotPictures::~SnapshotPictures()
{
    release();
}

SnapshotPictures::SnapshotPictures(SnapshotPictures&& other) noexcept : m_entries(std::move(other.m_entries))
{
    other.m_entries.clear();
}

SnapshotPictures& SnapshotPictures::operator=(SnapshotPictures&& other) noexcept
{
    if (this != &other) {
        release();
        m_entries = std::move(other.m_entries);
        other.m_entries.clear();
    }
    return *this;
}

void SnapshotPictures::release()
{
    for (Entry& e : m_entries) {
        raster::deldib(e.Pixels);
        ReleasePicture(e.Picture);
    }
    m_entries.clear();
}

SnapshotPictures::Entry* SnapshotPictures::find(StoredPicture* picture)
{
    // Pictures come in slide order: the last one asked for is usually the
    // one before.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->Picture == picture)
            return &*it;
    return nullptr;
}

// --- the slot --------------------------------------------------------------

// A second name (or a copy) of a referenced file in the folder.
struct RecoverySlot::Link {
    QString Name;
    Stamp Of;
};

RecoverySlot::RecoverySlot(QString folder, int lockFd, int dirFd)
    : m_folder(std::move(folder)), m_lockFd(lockFd), m_dirFd(dirFd)
{
}

std::unique_ptr<RecoverySlot> RecoverySlot::open()
{
    const QString base = RecoveryBaseFolder();
    if (!QDir().mkpath(base))
        return nullptr;
    // The folder is made and locked under a name nobody looks at, and only
    // then takes its name: no other editor ever sees it unlocked.
    static std::atomic<int> made{0};
    const QString id = QStringLiteral("%1-%2-%3")
                           .arg(::getpid())
                           .arg(QDateTime::currentMSecsSinceEpoch())
                           .arg(made.fetch_add(1));
    const QString fresh = base + QLatin1Char('/') + kNewPrefix + id;
    const QString folder = base + QLatin1Char('/') + kSlotPrefix + id;
    if (::mkdir(QFile::encodeName(fresh).constData(), 0700) != 0)
        return nullptr;
    const int lockFd = ::open(QFile::encodeName(fresh + QLatin1Char('/') + kLockName).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(folder).constData()) != 0) {
        if (lockFd >= 0)
            ::close(lockFd);
        QDir(fresh).removeRecursively();
        return nullptr;
    }
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        QDir(folder).removeRecursively();
        ::close(lockFd);
        return nullptr;
    }
    return std::unique_ptr<RecoverySlot>(new RecoverySlot(folder, lockFd, dirFd));
}

RecoverySlot::~RecoverySlot()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasData)
            QDir(m_folder).removeRecursively();
    }
    ::close(m_dirFd);
    ::close(m_lockFd); // last: the folder is an ended editor's from here on
}

bool RecoverySlot::hasData() const
{
    std::lock_guard lock(m_mutex);
    return m_hasData;
}

bool RecoverySlot::write(const ShowSnapshot& snapshot, const QString& captionName, QString* error,
                         SnapshotPictures* pictures)
{
    std::lock_guard lock(m_mutex);
    const auto fail = [error] {
        if (error)
            *error = cannotWriteText();
        return false;
    };

    std::vector<FileRef> files;
    std::set<QString> used;      // names in the folder this write refers to
    bool madeNames = false;      // the folder changed: flushed before the data refers to it

    const auto findLink = [this](const QString& name) -> Link* {
        for (const auto& link : m_links)
            if (link->Name == name)
                return link.get();
        return nullptr;
    };

    // Records a copy in the folder, made once and kept while referred to.
    const auto copyInto = [&](const QString& name, const QByteArray& bytes) -> Link* {
        if (Link* link = findLink(name))
            return link;
        Stamp copied;
        if (!writeFileIn(m_dirFd, name, bytes) || !statPath(m_folder + QLatin1Char('/') + name, copied))
            return nullptr;
        m_links.push_back(std::make_unique<Link>(Link{name, copied}));
        madeNames = true;
        return m_links.back().get();
    };
    std::map<QString, int32_t> fileByName;
    const auto add = [&](const FileRef& ref) {
        files.push_back(ref);
        fileByName[ref.name] = int32_t(files.size() - 1);
        if (ref.where == InFolder)
            used.insert(ref.name);
        return int32_t(files.size() - 1);
    };

    // The file index of source's file, made known to the folder; -1 when
    // the file is gone (the picture may have moved on meanwhile: ask it
    // again), -2 on failure. A file gone that the picture still reads (an
    // opened show deleted meanwhile) has its range copied when
    // copyIfGone; source then tells where in the copy.
    const auto refer = [&](PictureSource& source, bool copyIfGone) -> int32_t {
        Stamp stamp;
        if (!(source.File ? statFd(source.File->handle(), stamp) : statPath(source.Path, stamp)))
            return -1;
        if (source.File && stamp.Links == 0) {
            if (!copyIfGone)
                return -1;
            const QString name = QStringLiteral("r-%1-%2-%3-%4")
                                     .arg(stamp.Device)
                                     .arg(stamp.Inode)
                                     .arg(source.Offset)
                                     .arg(source.Length);
            if (!fileByName.count(name)) {
                QByteArray bytes(source.Length, Qt::Uninitialized);
                if (!source.File->read(source.Offset, reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size())))
                    return -2;
                const Link* link = copyInto(name, bytes);
                if (!link)
                    return -2;
                add({InFolder, name, link->Of, StoreKind});
            }
            source.Offset = 0;
            return fileByName[name];
        }
        // While the folder holds a second name of the file, its inode is not
        // given to another file: the name tells the file.
        const QString name = QStringLiteral("f-%1-%2").arg(stamp.Device).arg(stamp.Inode);
        if (const auto it = fileByName.find(name); it != fileByName.end())
            return it->second;
        const uint8_t kind = source.StoreFile ? StoreKind : ReadInPlace;
        if (!findLink(name)) {
            const QByteArray native = QFile::encodeName(name);
            const int made = source.File ? ::linkat(AT_FDCWD,
                                                    QByteArray("/proc/self/fd/" + QByteArray::number(source.File->handle()))
                                                        .constData(),
                                                    m_dirFd, native.constData(), AT_SYMLINK_FOLLOW)
                                         : ::linkat(AT_FDCWD, QFile::encodeName(source.Path).constData(), m_dirFd,
                                                    native.constData(), 0);
            if (made != 0 && errno == ENOENT)
                return -1;
            if (made == 0) {
                m_links.push_back(std::make_unique<Link>(Link{name, stamp}));
                madeNames = true;
                // The store writes its files without waiting for the disk:
                // what the data refers to is on it before the data is.
                if (kind == StoreKind) {
                    const int fd = ::openat(m_dirFd, native.constData(), O_RDONLY | O_CLOEXEC);
                    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
                    if (fd >= 0)
                        ::close(fd);
                    if (!synced)
                        return -2;
                }
            }
        }
        if (findLink(name))
            return add({InFolder, name, stamp, kind});
        if (source.StoreFile) {
            // Another file system: the store's file is copied, once.
            const QString copy =
                QStringLiteral("c-%1-%2-%3-%4").arg(stamp.Device).arg(stamp.Inode).arg(stamp.Size).arg(stamp.ModifiedNs);
            if (const auto it = fileByName.find(copy); it != fileByName.end())
                return it->second;
            QFile in(source.Path);
            if (!in.open(QIODevice::ReadOnly))
                return -1;
            const QByteArray bytes = in.readAll();
            if (bytes.size() != stamp.Size)
                return -1;
            const Link* link = copyInto(copy, bytes);
            return link ? add({InFolder, copy, link->Of, StoreKind}) : -2;
        }
        // A show file on another file system is referred to where it is.
        return add({Elsewhere, source.File ? source.File->path() : source.Path, stamp, kind});
    };

    const int32_t count = snapshot.slideCount();
    std::vector<PictureRef> refs(static_cast<size_t>(count));
    std::map<StoredPicture*, PictureRef> done;
    for (int32_t i = 0; i < count; ++i) {
        StoredPicture* picture = snapshot.slide(i).Picture;
        if (!picture)
            continue;
        if (const auto it = done.find(picture); it != done.end()) {
            refs[size_t(i)] = it->second;
            continue;
        }
        PictureRef ref;
        SnapshotPictures::Entry here;
        SnapshotPictures::Entry* e = pictures ? pictures->find(picture) : nullptr;
        if (!e) {
            here = SnapshotPictures::capture(picture);
            e = &here;
        }
        int32_t file = -1;
        PictureSource source = e->Source;
        if (e->Pixels.Bits) {
            source = {};
            source.Header = {raster::DibWidth(e->Pixels), raster::DibHeight(e->Pixels), raster::DibBitCount(e->Pixels)};
            bool adopted = false;
            source.Path = WriteLossless(picture, e->Identity, std::exchange(e->Pixels, raster::TDibRecord{}), adopted);
            if (source.Path.isEmpty())
                return fail();
            source.Length = QFileInfo(source.Path).size();
            source.Format = kStorePictureLossless;
            source.StoreFile = true;
            file = refer(source, false);
            // Written here and taken by no picture: the folder's name is all.
            if (!adopted)
                ::unlink(QFile::encodeName(source.Path).constData());
        } else if (e->HasSource) {
            file = refer(source, false);
            // The file went: after a save the picture reads the same bytes
            // from the saved show; after a change they are gone.
            if (file == -1 && IdentityOf(picture) == e->Identity && SourceOf(picture, source))
                file = refer(source, true);
        }
        // (Neither bytes nor pixels: saved as no picture, as a save does.)
        if (file == -1 && (e->HasSource || source.StoreFile)) {
            if (error)
                error->clear();
            return false;
        }
        if (file == -2)
            return fail();
        if (file >= 0)
            ref = {file, source.Offset, source.Length, source.Format, source.Header};
        raster::deldib(here.Pixels);
        done[picture] = ref;
        refs[size_t(i)] = ref;
    }

    Writer out;
    out.bytes(QByteArray(kMagic, kMagicLength));
    out.string(snapshot.showFileName());
    out.string(captionName);
    out.i64(QDateTime::currentMSecsSinceEpoch());
    out.i32(int32_t(files.size()));
    for (const FileRef& f : files) {
        out.u8(f.where);
        out.string(f.name);
        out.i64(f.stamp.Inode);
        out.i64(f.stamp.Size);
        out.i64(f.stamp.ModifiedNs);
        out.u8(f.kind);
    }
    const TShowSettings& settings = snapshot.settings();
    out.string(settings.MusicFile);
    out.i32(settings.EndMode);
    out.i32(settings.FullScreen ? 1 : 0);
    out.i32(settings.PlayBar ? 1 : 0);
    out.i32(count);
    for (int32_t i = 0; i < count; ++i) {
        const TSlideRecord& slide = snapshot.slide(i);
        fields::writeSlideFields(out, slide, StringText(slide.FileName), StringText(slide.SoundFile));
        const PictureRef& ref = refs[size_t(i)];
        out.i32(ref.file);
        out.i64(ref.offset);
        out.i64(ref.length);
        out.u8(ref.format);
        out.i32(ref.header.Width);
        out.i32(ref.header.Height);
        out.i32(ref.header.BitCount);
        fields::writeFont(out, slide.Font ? *slide.Font : TSlideFont());
    }
    fields::writeExtensions(out, uint32_t(count),
                            [&snapshot](uint32_t i) -> const TSlideRecord& { return snapshot.slide(int32_t(i)); });
    out.bytes(QByteArray(kEnd, 4));

    // The names the data refers to are on the disk before the data is.
    if ((madeNames && ::fsync(m_dirFd) != 0) || !writeFileIn(m_dirFd, kNewDataName, out.take()) ||
        ::renameat(m_dirFd, QFile::encodeName(kNewDataName).constData(), m_dirFd,
                   QFile::encodeName(kDataName).constData()) != 0 ||
        ::fsync(m_dirFd) != 0)
        return fail();
    m_hasData = true;

    // What the previous data referred to and this does not goes.
    for (auto it = m_links.begin(); it != m_links.end();) {
        if (used.count((*it)->Name)) {
            ++it;
        } else {
            ::unlinkat(m_dirFd, QFile::encodeName((*it)->Name).constData(), 0);
            it = m_links.erase(it);
        }
    }
    return true;
}

void RecoverySlot::clear()
{
    std::lock_guard lock(m_mutex);
    ::unlinkat(m_dirFd, QFile::encodeName(kDataName).constData(), 0);
    ::fsync(m_dirFd);
    for (const auto& link : m_links)
        ::unlinkat(m_dirFd, QFile::encodeName(link->Name).constData(), 0);
    m_links.clear();
    m_hasData = false;
}

// --- finding and loading -----------------------------------------------------

std::vector<RecoveryCandidate> FindRecoveries(const QDateTime& now)
{
    std::vector<RecoveryCandidate> found;
    const QDir base(RecoveryBaseFolder());
    const QFileInfoList entries = base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QString folder = entry.absoluteFilePath();
        if (name.startsWith(kAsidePrefix)) {
            bool ok = false;
            const qint64 since = name.section(QLatin1Char('-'), 1, 1).toLongLong(&ok);
            if (ok && now.toSecsSinceEpoch() - since > kAsideSeconds) {
                const FolderLock lock(folder);
                if (lock.held())
                    QDir(folder).removeRecursively();
            }
            continue;
        }
        const bool made = name.startsWith(kNewPrefix);
        if (!made && !name.startsWith(kSlotPrefix))
            continue;
        // A folder still being made is left a day, in case its editor is
        // about to lock it.
        if (made && entry.lastModified().secsTo(now) < 24 * 3600)
            continue;
        const FolderLock lock(folder);
        if (!lock.held())
            continue; // its editor runs
        QFile data(folder + QLatin1Char('/') + kDataName);
        Head head;
        if (!made && data.open(QIODevice::ReadOnly)) {
            Reader in(data);
            if (readHead(in, head)) {
                found.push_back({folder, head.CaptionName, head.ShowFileName, head.SavedAt});
                continue;
            }
        }
        // An ended editor that left nothing to bring back.
        QDir(folder).removeRecursively();
    }
    std::sort(found.begin(), found.end(),
              [](const RecoveryCandidate& a, const RecoveryCandidate& b) { return a.savedAt > b.savedAt; });
    return found;
}

QString RecoveryQuestion(const RecoveryCandidate& c)
{
    return QString::fromUtf8("Lumivox wurde nicht ordnungsgem\u00e4\u00df beendet. Soll die SlideShow %1 (gesichert um "
                             "%2) wiederhergestellt werden?")
        .arg(c.showName, c.savedAt.toLocalTime().toString(QStringLiteral("HH:mm")));
}

bool LoadRecovery(const RecoveryCandidate& c, ShowDocument& show, QString* error, QString* missing)
{
    if (missing)
        missing->clear();
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const FolderLock lock(c.folder);
    if (!lock.held())
        return fail(QStringLiteral("Die gesicherte SlideShow wird gerade von einem anderen Lumivox verwendet."));
    QFile data(c.folder + QLatin1Char('/') + kDataName);
    if (!data.open(QIODevice::ReadOnly))
        return fail(cannotReadText());
    Reader in(data);
    Head head;
    bool ok = readHead(in, head);

    const int32_t fileCount = in.i32();
    ok = ok && in.ok() && fileCount >= 0 && fileCount <= in.left();
    std::vector<FileRef> files;
    for (int32_t k = 0; ok && k < fileCount; ++k) {
        FileRef f;
        f.where = in.u8();
        f.name = in.string();
        f.stamp.Inode = in.i64();
        f.stamp.Size = in.i64();
        f.stamp.ModifiedNs = in.i64();
        f.kind = in.u8();
        // A name in the folder is a bare name of it.
        ok = in.ok() && f.where <= Elsewhere && f.kind <= ReadInPlace &&
             (f.where == Elsewhere ? QDir::isAbsolutePath(f.name)
                                   : !f.name.isEmpty() && !f.name.contains(QLatin1Char('/')) &&
                                         !f.name.startsWith(QLatin1Char('.')));
        files.push_back(f);
    }

    TShowSettings settings = show.Settings;
    settings.MusicFile = in.string();
    const int32_t endMode = in.i32();
    settings.FullScreen = in.i32() != 0;
    settings.PlayBar = in.i32() != 0;
    if (endMode >= emRepeat && endMode <= emQuit)
        settings.EndMode = endMode;
    const int32_t count = in.i32();
    ok = ok && in.ok() && count >= 0 && count <= in.left();

    TNodePoint* currentNode = nullptr;
    TDynaArray slides(sizeof(TSlideRecord), nullptr);
    slides.SetGrowBy(show.Slides.GrowBy());
    std::vector<PictureRef> refs;
    for (int32_t i = 0; ok && i < count; ++i) {
        TSlideRecord* slide = AddBlankSlide(slides, reinterpret_cast<void**>(&currentNode));
        ok = slide && fields::readSlideFields(in, *slide, [](const QString& stored) { return stored; });
        PictureRef ref;
        ref.file = in.i32();
        ref.offset = in.i64();
        ref.length = in.i64();
        ref.format = in.u8();
        ref.header.Width = in.i32();
        ref.header.Height = in.i32();
        ref.header.BitCount = in.i32();
        if (ok)
            fields::readFont(in, *slide->Font);
        ok = ok && in.ok() && ref.file >= -1 && ref.file < fileCount;
        refs.push_back(ref);
    }
    if (ok)
        fields::readExtensions(in, in.left() - 4, slides);
    char end[4] = {};
    ok = ok && in.raw(end, 4) && std::memcmp(end, kEnd, 4) == 0 && in.left() == 0;
    if (!ok) {
        ClearSlides(slides);
        return fail(cannotReadText());
    }

    // The files that are still what they were.
    std::vector<QString> paths(files.size());
    std::vector<bool> same(files.size(), false);
    std::vector<std::shared_ptr<SourceFile>> opened(files.size());
    for (size_t k = 0; k < files.size(); ++k) {
        paths[k] = files[k].where == InFolder ? c.folder + QLatin1Char('/') + files[k].name : files[k].name;
        Stamp now;
        same[k] = statPath(paths[k], now) && now.sameFile(files[k].stamp);
    }

    // The pictures; one stored picture for each one the show had, however
    // many slides show it.
    std::map<std::tuple<int32_t, int64_t, int64_t, uint8_t>, StoredPicture*> made;
    QStringList lost;
    for (int32_t i = 0; i < count; ++i) {
        const PictureRef& ref = refs[size_t(i)];
        if (ref.file < 0)
            continue;
        TSlideRecord& slide = *ElementAt<TSlideRecord>(slides, uint32_t(i));
        const auto key = std::make_tuple(ref.file, ref.offset, ref.length, ref.format);
        StoredPicture* picture = nullptr;
        if (const auto it = made.find(key); it != made.end()) {
            picture = it->second;
            RetainPicture(picture);
        } else {
            const size_t k = size_t(ref.file);
            const FileRef& f = files[k];
            const bool fits = ref.offset >= 0 && ref.length > 0 && ref.length <= f.stamp.Size - ref.offset;
            if (same[k] && fits && f.kind == StoreKind) {
                picture = AdoptFile(paths[k], ref.offset, ref.length, ref.format, ref.header);
            } else if (same[k] && fits && ref.format != kStorePictureLossless) {
                if (!opened[k])
                    opened[k] = SourceFile::open(paths[k]);
                Stamp now;
                if (opened[k] && statFd(opened[k]->handle(), now) && now.sameFile(f.stamp))
                    picture = StoreFileRange(opened[k], ref.offset, ref.length, ref.format, ref.header);
            }
            if (picture)
                made[key] = picture;
        }
        slide.Picture = picture;
        if (!picture) {
            const QString name = platform::ExtractFileName(StringText(slide.FileName));
            lost << (name.isEmpty() ? QStringLiteral("Dia %1").arg(i + 1) : name);
        }
    }
    if (missing && !lost.isEmpty())
        *missing = QStringLiteral("Diese Bilder konnten nicht wiederhergestellt werden, ihre Dias sind ohne Bild:\n") +
                   lost.join(QLatin1Char('\n'));

    ReplaceShowContent(show, slides, settings);
    show.ShowFileName = head.ShowFileName;
    return true;
}

void DiscardRecovery(const RecoveryCandidate& c)
{
    const FolderLock lock(c.folder);
    if (lock.held())
        QDir(c.folder).removeRecursively();
}

void SetRecoveryAside(const RecoveryCandidate& c, const QDateTime& now)
{
    const FolderLock lock(c.folder);
    if (!lock.held())
        return;
    const QFileInfo info(c.folder);
    const QString aside = info.absolutePath() + QLatin1Char('/') + kAsidePrefix +
                          QString::number(now.toSecsSinceEpoch()) + QLatin1Char('-') + info.fileName();
    QDir().rename(c.folder, aside);
}

} // namespace show
