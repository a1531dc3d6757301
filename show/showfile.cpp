#include "show/showfile.h"

#include "platform/filecopy.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/textcodec.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/pictureencoder.h"
#include "show/picturestore.h"
#include "show/showfields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace show {

namespace {

using fields::Reader;
using fields::Writer;

constexpr int kMagicLength = 19;
static_assert(sizeof kShowMagic == kMagicLength + 1);

// Picture format bytes and the raster format numbers they stand for.
constexpr uint8_t kPictureJpeg = 0;
constexpr uint8_t kPictureGif = 1;

int rasterFormat(uint8_t pictureFormat)
{
    return pictureFormat == kPictureJpeg ? raster::FormatJIF : raster::FormatGIF;
}

QString invalidFileText()
{
    return QStringLiteral("Die Datei ist keine g\u00fcltige \"Lumivox 3\"-Datei!");
}

void showStop(const QString& text)
{
    platform::MessageBox(text, QStringLiteral("Fehler"), platform::MsgIcon::Error);
}

// A temporary picture file "tempimg<n>.dat" in the temporary folder, with
// the smallest free n. It is created exclusively (never through a file or
// link that is already there), readable by the user alone, and removed when
// the object goes.
class TempPicture {
public:
    TempPicture()
    {
        const QString folder = platform::IncludeTrailingPathDelimiter(QDir::tempPath());
        for (int n = 0; n < 100000; ++n) {
            const QString name = folder + QStringLiteral("tempimg%1.dat").arg(n);
            const QByteArray native = QFile::encodeName(name);
            m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd >= 0) {
                m_path = name;
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~TempPicture()
    {
        closeFile();
        if (!m_path.isEmpty())
            ::unlink(QFile::encodeName(m_path).constData());
    }
    TempPicture(const TempPicture&) = delete;
    TempPicture& operator=(const TempPicture&) = delete;

    bool created() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

    bool write(const uint8_t* data, size_t size) { return m_fd >= 0 && platform::WriteAll(m_fd, data, size); }
    bool closeFile()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    QString m_path;
    int m_fd = -1;
};

// Tests have no folder that refuses new files (they run with every right).
bool g_saveInPlaceForTest = false;

QString programFolder()
{
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return platform::IncludeTrailingPathDelimiter(folder);
}

// --- writing ---------------------------------------------------------------

// The stored form of a path: bare when asked for, or when it lies in the
// show's own folder.
QString storedPath(const QString& name, const QString& showFolder, bool namesOnly)
{
    if (namesOnly || (!name.isEmpty() && platform::ExtractFilePath(name) == showFolder))
        return platform::ExtractFileName(name);
    return name;
}

// The picture block of a slide: the bytes it was read or added with while
// the picture is unchanged, otherwise the picture written through the raster
// library into a temporary file and read back; no bytes when it could not
// be written. Runs on the encoder's threads, so it only reads the slide.
EncodedPicture encodedPicture(const TSlideRecord& slide, int jpegQuality)
{
    EncodedPicture block;
    block.Format = kPictureGif; // no picture is no 24-bit picture
    if (!slide.Picture)
        return block;
    if (ShowBytesSource(slide.Picture, block.Format, block.Source, block.SourceOffset, block.SourceLength))
        return block;
    const PictureHold picture = FullPicture(slide);
    block.Format = raster::DibBitCount(picture.dib()) == 24 ? kPictureJpeg : kPictureGif;
    if (!picture)
        return block;
    TempPicture temp;
    if (!temp.created())
        return block;
    raster::EncodeOptions options;
    options.format = rasterFormat(block.Format);
    options.jpegQuality = jpegQuality;
    std::vector<uint8_t> bytes;
    if (raster::encodeImage(picture.dib(), options.format, bytes, options) != raster::ImageError::None ||
        !temp.write(bytes.data(), bytes.size()) || !temp.closeFile())
        return block;
    QFile back(temp.path());
    if (!back.open(QIODevice::ReadOnly))
        return block;
    bytes.resize(size_t(back.size()));
    if (back.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size()))
        block.Encoded = std::move(bytes);
    return block;
}

// Appends length bytes at offset of source to file: inside the kernel
// where it can, through memory where it cannot.
bool copyRange(const SourceFile& source, int64_t offset, int64_t length, QSaveFile& file)
{
    const int in = source.handle();
    const int out = file.handle();
    if (out < 0)
        return false;
    loff_t from = offset;
    int64_t left = length;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(left), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        left -= n;
    }
    // The file's position as the kernel moved it.
    const off_t at = ::lseek(out, 0, SEEK_CUR);
    if (at < 0 || !file.seek(at))
        return false;
    std::vector<uint8_t> buffer;
    while (left > 0) {
        buffer.resize(size_t(std::min<int64_t>(left, 1 << 20)));
        if (!source.read(from, buffer.data(), buffer.size()) ||
            file.write(reinterpret_cast<const char*>(buffer.data()), qint64(buffer.size())) != qint64(buffer.size()))
            return false;
        from += int64_t(buffer.size());
        left -= int64_t(buffer.size());
    }
    return true;
}

// --- reading ---------------------------------------------------------------

// The stored path as a full one: a bare name lies in the show's folder.
QString readPath(const QString& stored, const QString& showFolder)
{
    if (!stored.isEmpty() && platform::ExtractFilePath(stored).isEmpty())
        return showFolder + stored;
    return stored;
}

// The header of a picture block at the reader's position: read from the
// first bytes of the block, or from more of it when those do not reach the
// picture's size.
PictureHeader readBlockHeader(Reader& in, qint64 length, uint8_t format)
{
    // Most headers end within the first few kilobytes; a photo's EXIF
    // block (with its thumbnail) and colour profile may push them further.
    PictureHeader header;
    for (qint64 head : {qint64(16) << 10, qint64(256) << 10, length}) {
        header = ReadPictureSize(in.peek(std::min(length, head)), format);
        if (header.valid() || head >= length)
            break;
    }
    return header;
}

bool readSlide(Reader& in, TDynaArray& slides, void** currentNode, const QString& showFolder,
               const std::shared_ptr<SourceFile>& source)
{
    TSlideRecord* slide = AddBlankSlide(slides, currentNode);
    if (!slide)
        return false;
    if (!fields::readSlideFields(in, *slide, [&](const QString& stored) { return readPath(stored, showFolder); }))
        return false;

    // The picture stays in the file: its header tells its size, and its
    // bytes are read from there when it is needed.
    const uint8_t format = in.u8();
    const int32_t length = in.i32();
    if (!in.ok() || length < 0 || length > in.left())
        return false;
    const qint64 offset = in.pos();
    PictureHeader header;
    if ((format == kPictureJpeg || format == kPictureGif) && length > 0)
        header = readBlockHeader(in, length, format);
    if (!in.skip(length))
        return false;
    // Pictures whose header tells no size and other format bytes leave the
    // slide without a picture.
    if (header.valid()) {
        slide->Picture = StoreFileRange(source, offset, length, format, header);
        if (!slide->Picture)
            return false;
    }

    fields::readFont(in, *slide->Font);
    return in.ok();
}

} // namespace

QString ShowFolder(const QString& path)
{
    const QString folder = platform::ExtractFilePath(path);
    return folder.isEmpty() ? programFolder() : folder;
}

bool SaveFile(ShowDocument& show, const QString& path, bool namesOnly, QObject* progressWindow,
              const std::function<void()>& idle)
{
    const QString name = platform::ExtractFileName(path);
    const QString folder = ShowFolder(path);
    const QString failText = QStringLiteral("Lumivox speichern: Konnte die Datei %1 nicht erstellen!").arg(name);

    // Unbuffered, so that a write the disk refuses fails right there. The
    // new file takes the old one's place only once it is complete; where
    // the folder forbids making a file beside it but the file itself may
    // be written, it is written in place, keeping its permissions.
    // Written in place, the file would be overwritten while its pictures
    // are still read from it: those move into the picture store first.
    const QString target = QFileInfo(folder + name).absoluteFilePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 || g_saveInPlaceForTest) {
        for (uint32_t i = 0; i < show.Slides.Count(); ++i) {
            StoredPicture* picture = show.slide(i)->Picture;
            if (ReadsFrom(picture, target) && !CopyOut(picture)) {
                showStop(failText);
                return false;
            }
        }
    }
    QSaveFile file(folder + name);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        showStop(failText);
        return false;
    }
    platform::SendMessage(progressWindow, platform::WM_USER, 0);

    Writer out;
    out.bytes(QByteArray(kShowMagic, kMagicLength));
    out.i32(0);
    out.string(storedPath(show.Settings.MusicFile, folder, namesOnly));
    out.i32(show.Settings.EndMode >= emRepeat && show.Settings.EndMode <= emQuit ? show.Settings.EndMode : 0);
    out.i32(show.Settings.FullScreen ? 1 : 0);
    out.i32(show.Settings.PlayBar ? 1 : 0);
    out.i32(int32_t(show.Slides.Count()));
    bool ok = out.flushTo(file);

    // The pictures are encoded on the other cores, a few ahead of this
    // thread, which writes them in slide order as they come. The encoder
    // is done with before the file is put in place or a failure is told.
    const uint32_t count = show.Slides.Count();
    const int quality = raster::JPEGQual();
    // Where each picture's bytes went, so its picture reads them from the
    // new file once it is in place.
    struct Written {
        int64_t Offset = 0;
        int64_t Length = 0;
        uint8_t Format = 0;
    };
    std::vector<Written> written(count);
    std::optional<PictureEncoder> encoder;
    if (ok)
        encoder.emplace(count, [&show, quality](uint32_t i) { return encodedPicture(*show.slide(i), quality); });
    for (uint32_t i = 0; ok && i < count; ++i) {
        const TSlideRecord& slide = *show.slide(i);
        const QString sound = StringText(slide.SoundFile);
        fields::writeSlideFields(out, slide, storedPath(StringText(slide.FileName), folder, namesOnly),
                                 namesOnly ? platform::ExtractFileName(sound) : sound);
        const EncodedPicture picture = encoder->take(i, idle);
        out.u8(picture.Format);
        out.i32(int32_t(picture.size()));
        ok = out.flushTo(file);
        written[i] = {out.written(), picture.size(), picture.Format};
        if (ok && picture.unchanged()) {
            ok = copyRange(*picture.Source, picture.SourceOffset, picture.SourceLength, file);
            out.wrote(picture.SourceLength);
        } else if (ok && !picture.Encoded.empty()) {
            ok = file.write(reinterpret_cast<const char*>(picture.Encoded.data()), qint64(picture.Encoded.size())) ==
                 qint64(picture.Encoded.size());
            out.wrote(int64_t(picture.Encoded.size()));
        }
        // The disk starts on what is written while the rest follows, so the
        // flush before the file takes the old one's place has little left
        // to wait for.
        if (ok && file.handle() >= 0)
            ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
        fields::writeFont(out, slide.Font ? *slide.Font : TSlideFont());
        platform::SendMessage(progressWindow, platform::WM_USER, intptr_t(uint64_t(i + 1) * 100 / count));
        if (idle)
            idle();
    }
    encoder.reset();
    // The zooms come after everything else, where a reader that knows no
    // zoom does not look.
    if (ok)
        fields::writeExtensions(out, count, [&show](uint32_t i) -> const TSlideRecord& { return *show.slide(i); });
    ok = ok && out.flushTo(file) && file.commit();
    if (!ok) {
        file.cancelWriting();
        showStop(failText);
        return false;
    }
    // Should the new file not open (it was just written), the pictures
    // keep reading from where they did.
    if (const std::shared_ptr<SourceFile> saved = SourceFile::open(target)) {
        for (uint32_t i = 0; i < count; ++i) {
            if (written[i].Length > 0)
                MovedTo(show.slide(i)->Picture, saved, written[i].Offset, written[i].Length, written[i].Format);
        }
    }
    show.ShowFileName = path;
    return true;
}

void SetSaveInPlaceForTest(bool inPlace)
{
    g_saveInPlaceForTest = inPlace;
}

bool OpenFile(ShowDocument& show, const QString& path, QObject* progressWindow)
{
    const QString name = platform::ExtractFileName(path);
    const QString folder = ShowFolder(path);

    QFile file(folder + name);
    if (!file.open(QIODevice::ReadOnly)) {
        showStop(QStringLiteral("Lumivox \u00f6ffnen: Konnte die Datei %1 nicht \u00f6ffnen!").arg(name));
        return false;
    }
    char magic[kMagicLength] = {};
    if (file.read(magic, kMagicLength) != kMagicLength || std::memcmp(magic, kShowMagic, kMagicLength) != 0) {
        showStop(invalidFileText());
        return false;
    }

    // Everything goes into a new list first; the show is replaced only when
    // the whole file was read.
    Reader in(file);
    TNodePoint* currentNode = nullptr;
    TDynaArray slides(sizeof(TSlideRecord), nullptr);
    slides.SetGrowBy(show.Slides.GrowBy());
    TShowSettings settings = show.Settings;

    in.i32(); // reserved
    const QString music = readPath(in.string(), folder);
    const int32_t endMode = in.i32();
    const int32_t fullScreen = in.i32();
    const int32_t playBar = in.i32();
    const int32_t count = in.i32();
    bool ok = in.ok();
    // The pictures are read from the file when they are needed, through a
    // handle of their own that stays open while they do.
    const std::shared_ptr<SourceFile> source = SourceFile::open(QFileInfo(file).absoluteFilePath());
    ok = ok && source;
    // Progress as the percentage grows: a long show's slides are read far
    // faster than a window repaints.
    platform::SendMessage(progressWindow, platform::WM_USER, 0);
    for (int32_t i = 0, shown = 0; ok && i < count; ++i) {
        ok = readSlide(in, slides, reinterpret_cast<void**>(&currentNode), folder, source);
        const int percent = int(int64_t(i + 1) * 100 / count);
        if (ok && (percent != shown || count <= 100)) {
            shown = percent;
            platform::SendMessage(progressWindow, platform::WM_USER, percent);
        }
    }
    if (!ok) {
        ClearSlides(slides);
        showStop(invalidFileText());
        return false;
    }
    // What follows the slides is extra: read where it can be, never a
    // reason not to open the show.
    fields::readExtensions(in, in.left(), slides);

    settings.MusicFile = music;
    if (endMode >= emRepeat && endMode <= emQuit)
        settings.EndMode = endMode;
    settings.FullScreen = fullScreen != 0;
    settings.PlayBar = playBar != 0;

    ReplaceShowContent(show, slides, settings);
    show.ShowFileName = path;
    return true;
}

} // namespace show
