/*
 * Reads picture previews on one worker thread and hands them back to the owner's thread. request
 * records the newest path under a generation number and leaves it as the single pending job. run
 * takes that job, reads it outside the lock and queues deliver only when no newer request has
 * come. deliver drops the result once more if the window's side has moved on since, and otherwise
 * emits ready.
 */
#include "editor/filepreview.h"

#include "platform/gdi.h"
#include "raster/drawdib.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <QMetaObject>

namespace editor {

QImage FilePreviewLoader::ReadPreview(const QString& path, QSize bounds)
{
    raster::DibGuard read;
    raster::OpenDib(read.out(), path, raster::FormatAuto, nullptr);
    if (!read)
        return {};
    const raster::TDibRecord& picture = read.get();
    const int pw = raster::DibWidth(picture);
    const int ph = raster::DibHeight(picture);
    const QSize size = FitWithin(QSize(pw, ph), bounds);
    platform::GdiBitmap copy;
    // An empty fit, or a bitmap that cannot be made, gives a null image.
    if (size.isEmpty() || !copy.resize(size.width(), size.height()))
        return {};
    {
        platform::BitmapDC dc(&copy);
        raster::DrawDib(&dc, 0, 0, size.width(), size.height(), picture, 0, 0, pw, ph, true, platform::SRCCOPY,
                        true, nullptr);
    }
    QImage screen;
    copy.toScreenImage(screen);
    return screen;
}

QSize FitWithin(QSize picture, QSize bounds)
{
    if (picture.isEmpty() || bounds.isEmpty())
        return {};
    if (picture.width() <= bounds.width() && picture.height() <= bounds.height())
        return picture;
    // Example: 4000x3000 in 1920x1080 gives 1440x1080; 10000x1 in 100x100 scales to 100x0 and is
    // raised to 100x1.
    return picture.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

FilePreviewLoader::FilePreviewLoader(QSize bounds, QObject* parent)
    : FilePreviewLoader(bounds, &FilePreviewLoader::ReadPreview, parent)
{
}

// m_worker is declared last, so the thread starts only after every member that run uses has been
// built.
FilePreviewLoader::FilePreviewLoader(QSize bounds, Reader read, QObject* parent)
    : QObject(parent), m_bounds(bounds), m_read(std::move(read)), m_worker([this] { run(); })
{
}

FilePreviewLoader::~FilePreviewLoader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        // Setting m_stop and clearing the job under the lock means the worker either never starts
        // another read or throws away the one it finishes; join waits for that read.
        m_pending.reset();
    }
    m_wake.notify_one();
    m_worker.join();
}

void FilePreviewLoader::request(const QString& path)
{
    if (path == m_requested)
        return;
    m_requested = path;
    m_busy = !path.isEmpty();
    ++m_generation;
    {
        const std::lock_guard lock(m_mutex);
        m_newest = m_generation;
        if (path.isEmpty())
            m_pending.reset();
        else
            m_pending = Job{path, m_generation};
    }
    m_wake.notify_one();
}

void FilePreviewLoader::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_pending.has_value(); });
            if (m_stop)
                return;
            job = std::move(*m_pending);
            m_pending.reset();
        }
        const QImage preview = m_read(job.Path, m_bounds);
        const std::lock_guard lock(m_mutex);
        // A newer request makes this one's result worthless; after the
        // window's side has let go, nothing is sent at all.
        if (m_stop || job.Generation != m_newest)
            continue;
        QMetaObject::invokeMethod(
            this, [this, generation = job.Generation, path = job.Path, preview] { deliver(generation, path, preview); },
            Qt::QueuedConnection);
    }
}

void FilePreviewLoader::deliver(uint64_t generation, const QString& path, const QImage& preview)
{
    // A request made after the worker queued this call has raised m_generation, so the older
    // result is dropped here.
    if (generation != m_generation)
        return;
    m_busy = false;
    emit ready(path, preview);
}

} // namespace editor
