#include "show/intake.h"

#include "platform/messages.h"
#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/codecs/jpegupright.h"
#include "raster/exiforientation.h"
#include "raster/imageheader.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace show {

namespace {
// How long take waits for a picture before it lets idle run again.
constexpr auto kIdleSlice = std::chrono::milliseconds(10);

int cores()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void postProgress(QObject* window, int percent)
{
    platform::SendMessage(window, platform::WM_USER, percent);
}

// A JPEG as it comes: its header tells the size, and a decoding at an
// eighth reads every coded block, so a damaged file is told now, not when
// the show first draws it.
raster::ImageError checkJpeg(raster::Bytes bytes, PictureHeader& header)
{
    raster::ImageHeader h;
    raster::ImageError error = raster::readImageHeader(bytes, raster::FormatJIF, h);
    if (error != raster::ImageError::None)
        return error;
    raster::DibGuard reduced;
    error = raster::decodeJpegReduced(bytes, 8, reduced);
    header = {h.Width, h.Height, h.BitCount};
    return error;
}

PictureHeader headerOf(const raster::TDibRecord& dib)
{
    return {raster::DibWidth(dib), raster::DibHeight(dib), raster::DibBitCount(dib)};
}
} // namespace

LoadedPicture::~LoadedPicture()
{
    ReleasePicture(Picture);
}

LoadedPicture::LoadedPicture(LoadedPicture&& other) noexcept
    : Picture(std::exchange(other.Picture, nullptr)), ErrorText(std::move(other.ErrorText)),
      KeepBytes(std::exchange(other.KeepBytes, false))
{
}

LoadedPicture& LoadedPicture::operator=(LoadedPicture&& other) noexcept
{
    if (this != &other) {
        ReleasePicture(std::exchange(Picture, std::exchange(other.Picture, nullptr)));
        ErrorText = std::move(other.ErrorText);
        KeepBytes = std::exchange(other.KeepBytes, false);
    }
    return *this;
}

LoadedPicture LoadPicture(const QString& path, QObject* progressWindow)
{
    LoadedPicture loaded;
    auto fail = [&loaded](raster::ImageError error) {
        loaded.ErrorText = raster::imageErrorText(error);
        return std::move(loaded);
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(raster::ImageError::FileMissing);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return fail(raster::ImageError::CannotRead);
    const qint64 size = file.size();
    if (size <= 0)
        return fail(raster::ImageError::Damaged);
    QByteArray readBytes;
    const uchar* data = file.map(0, size);
    if (!data) {
        readBytes = file.readAll();
        if (readBytes.size() != size)
            return fail(raster::ImageError::CannotRead);
        data = reinterpret_cast<const uchar*>(readBytes.constData());
    }
    const raster::Bytes bytes(data, size_t(size));
    postProgress(progressWindow, 0);

    const raster::Codec* codec = raster::codecForContent(bytes);
    if (!codec)
        return fail(raster::ImageError::UnknownFormat);
    raster::DibGuard picture;
    raster::ImageError error = raster::ImageError::None;
    if (codec == raster::codecForFormat(raster::FormatJIF) && raster::jpegOrientation(bytes) == 1) {
        PictureHeader header;
        error = checkJpeg(bytes, header);
        if (error == raster::ImageError::None) {
            loaded.Picture = StoreEncoded(kShowPictureJpeg, bytes, header);
            loaded.KeepBytes = true;
        }
    } else if (codec == raster::codecForFormat(raster::FormatJIF)) {
        // Turned upright: the turned file is kept, or where none could be
        // made, the upright picture is.
        raster::UprightJpeg upright;
        error = raster::decodeJpegUpright(bytes, picture, &upright, {});
        if (error == raster::ImageError::None && !upright.Bytes.empty()) {
            loaded.Picture = StoreEncoded(kShowPictureJpeg, upright.Bytes, headerOf(picture.get()));
            loaded.KeepBytes = true;
        } else if (error == raster::ImageError::None) {
            loaded.Picture = StorePicture(picture.release());
        }
    } else {
        error = raster::decodeImage(bytes, raster::FormatAuto, picture);
        if (error == raster::ImageError::None && codec == raster::codecForFormat(raster::FormatGIF)) {
            loaded.Picture = StoreEncoded(kShowPictureGif, bytes, headerOf(picture.get()));
            loaded.KeepBytes = true;
        } else if (error == raster::ImageError::None) {
            // Encoded once, as saving the show would encode it.
            const bool trueColour = raster::DibBitCount(picture.get()) == 24;
            raster::EncodeOptions options;
            options.format = trueColour ? raster::FormatJIF : raster::FormatGIF;
            options.jpegQuality = raster::JPEGQual();
            std::vector<uint8_t> encoded;
            error = raster::encodeImage(picture.get(), options.format, encoded, options);
            if (error == raster::ImageError::None)
                loaded.Picture = StoreEncoded(trueColour ? kShowPictureJpeg : kShowPictureGif, encoded);
        }
    }
    if (error != raster::ImageError::None)
        return fail(error);
    if (!loaded.Picture)
        return fail(raster::ImageError::OutOfMemory);
    postProgress(progressWindow, 100);
    return loaded;
}

TSlideRecord* AddPictureSlide(ShowDocument& show, LoadedPicture& loaded, const QString& fileName)
{
    if (!loaded.ok())
        return nullptr;
    TSlideRecord* slide = AddBlankSlide(show);
    if (!slide)
        return nullptr;
    slide->FileName = NewString(fileName);
    SetNewSlideValues(*slide);
    slide->Picture = std::exchange(loaded.Picture, nullptr);
    loaded.KeepBytes = false;
    return slide;
}

void ShowLoadFailure(const LoadedPicture& loaded, const QString& name)
{
    const QString sentence = QStringLiteral("Fehler: Die Datei ") + name + QStringLiteral(" konnte nicht geladen werden!");
    if (loaded.ErrorText.size() > 5)
        platform::MessageBox(loaded.ErrorText, sentence, platform::MsgIcon::None, platform::MsgButtons::Ok);
    else
        platform::MessageBox(sentence, QStringLiteral("Fehler"), platform::MsgIcon::None, platform::MsgButtons::Ok);
}

// The workers claim the pictures in list order, never more than readAhead
// beyond the next one the caller takes; each puts what it read into its
// slot. Everything below is guarded by mutex.
struct PictureIntake::State {
    explicit State(QStringList list) : paths(std::move(list)) {}

    // Const, so that no thread's reading detaches the list under another.
    const QStringList paths;
    int readAhead = 1;
    std::vector<LoadedPicture> pictures; // slot i holds picture i once it is read
    std::vector<char> ready;             // slot i is filled and not yet taken
    int nextRead = 0;                    // the next picture a worker claims
    int nextTake = 0;                    // the next picture the caller may take
    bool stopping = false;

    std::mutex mutex;
    std::condition_variable room;  // a worker may claim another picture, or stop
    std::condition_variable filled; // a slot was filled
    std::vector<std::thread> workers;

    int count() const { return int(paths.size()); }

    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            room.wait(lock, [&] { return stopping || nextRead >= count() || nextRead < nextTake + readAhead; });
            if (stopping || nextRead >= count())
                return;
            const int i = nextRead++;
            const QString path = paths[i];
            lock.unlock();
            LoadedPicture loaded = LoadPicture(path, nullptr);
            lock.lock();
            if (!stopping && i >= nextTake) {
                pictures[size_t(i)] = std::move(loaded);
                ready[size_t(i)] = 1;
                filled.notify_all();
            } else {
                // Nobody will take it: released without holding the others up.
                lock.unlock();
                loaded = LoadedPicture();
                lock.lock();
            }
        }
    }
};

PictureIntake::PictureIntake(QStringList paths) : m_state(std::make_unique<State>(std::move(paths)))
{
    State& s = *m_state;
    s.readAhead = cores() + 1;
    s.pictures.resize(size_t(s.count()));
    s.ready.assign(size_t(s.count()), 0);
    const int threads = std::min(cores(), s.count());
    for (int k = 0; k < threads; ++k) {
        try {
            s.workers.emplace_back([&s] { s.work(); });
        } catch (const std::system_error&) {
            break; // fewer threads; with none, take reads each picture itself
        }
    }
}

PictureIntake::~PictureIntake()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->room.notify_all();
    for (std::thread& t : m_state->workers)
        t.join();
    // The pictures not taken go with the slots.
}

int PictureIntake::count() const
{
    return m_state->count();
}

int PictureIntake::readAhead() const
{
    return m_state->readAhead;
}

LoadedPicture PictureIntake::take(int i, const std::function<void()>& idle)
{
    State& s = *m_state;
    std::vector<LoadedPicture> skipped; // released once the lock is given up
    std::unique_lock lock(s.mutex);
    if (i < s.nextTake || i >= s.count())
        return {};
    // Pictures passed over are not read, or are dropped when they were.
    for (int k = s.nextTake; k < i; ++k) {
        if (s.ready[size_t(k)]) {
            skipped.push_back(std::move(s.pictures[size_t(k)]));
            s.ready[size_t(k)] = 0;
        }
    }
    s.nextTake = i;
    s.nextRead = std::max(s.nextRead, i);
    s.room.notify_all();

    if (s.workers.empty()) {
        s.nextRead = s.nextTake = i + 1;
        const QString path = s.paths[i];
        lock.unlock();
        return LoadPicture(path, nullptr);
    }

    const auto isReady = [&] { return s.ready[size_t(i)] != 0; };
    while (!isReady()) {
        if (!idle) {
            s.filled.wait(lock, isReady);
        } else if (!s.filled.wait_for(lock, kIdleSlice, isReady)) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
    LoadedPicture taken = std::move(s.pictures[size_t(i)]);
    s.ready[size_t(i)] = 0;
    s.nextTake = i + 1;
    s.room.notify_all();
    return taken;
}

} // namespace show
