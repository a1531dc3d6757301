/*
 * Keeps the show window's frame in one of three forms and turns it into pixels as late as
 * possible. setComposed and setWriter only record a source, either a shared BGR888 picture or a
 * writer function, and each clears the other. image() or copyTo makes the pixels later and then
 * drops the source, so a frame is made once. copyTo runs a pending writer straight into the target
 * when the whole frame lands on it, and otherwise goes through m_image. The row copy is split over
 * RowPool::shared(), and time spent in the writer adds up in m_writeTime until takeWriteTime.
 */
#include "show/screenframe.h"

#include "platform/clock.h"
#include "platform/gdi.h"
#include "show/rowpool.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace show {

QSize ScreenFrame::logicalSize() const
{
    // Device size over the ratio, rounded: 1920x1080 at ratio 1.5 gives 1280x720.
    return QSize(qRound(m_size.width() / m_ratio), qRound(m_size.height() / m_ratio));
}

void ScreenFrame::setDevicePixelRatio(qreal ratio)
{
    // A ratio of zero or less falls back to 1.0, so logicalSize never divides by zero.
    m_ratio = ratio > 0 ? ratio : 1.0;
    if (!m_image.isNull())
        m_image.setDevicePixelRatio(m_ratio);
}

namespace {

double clockNow()
{
    double fraction = 0.0;
    const uint32_t tick = platform::GetTickCountFine(fraction);
    // Whole ticks plus their fraction, so writer runs shorter than a tick still add to the total.
    return double(tick) + fraction;
}

} // namespace

void ScreenFrame::setComposed(const QImage& composed)
{
    m_write = nullptr;
    m_composed = composed;
    m_size = composed.size();
    // m_image is dropped only for a null frame; otherwise it stays as the buffer the next frame is
    // made into.
    if (composed.isNull())
        m_image = QImage();
}

QImage& ScreenFrame::image() const
{
    if (m_write) {
        // Reallocated only when size or format differ, so frames of one size reuse the same
        // buffer.
        if (m_image.size() != m_size || m_image.format() != QImage::Format_RGB32)
            m_image = QImage(m_size, QImage::Format_RGB32);
        if (!m_image.isNull()) {
            const double begun = clockNow();
            m_write(m_image);
            m_writeTime += clockNow() - begun;
            m_image.setDevicePixelRatio(m_ratio);
        }
        // Once the writer has run it is dropped, so later calls return this image without writing
        // again.
        m_write = nullptr;
        return m_image;
    }
    if (m_composed.isNull())
        return m_image;
    if (m_image.size() != m_composed.size() || m_image.format() != QImage::Format_RGB32)
        m_image = QImage(m_composed.size(), QImage::Format_RGB32);
    if (!m_image.isNull()) {
        m_image.setDevicePixelRatio(m_ratio);
        copyTo(m_image, QPoint(0, 0), QRegion(m_image.rect()));
    }
    // Cleared only after copyTo, which reads from m_composed while it is set; cleared first,
    // copyTo would find m_image as its own source and copy nothing.
    m_composed = QImage();
    return m_image;
}

void ScreenFrame::setWriter(QSize size, std::function<void(QImage&)> write)
{
    m_composed = QImage();
    m_write = std::move(write);
    // Without a writer the size is empty, so isNull() holds.
    m_size = m_write ? size : QSize();
}

double ScreenFrame::takeWriteTime()
{
    return std::exchange(m_writeTime, 0.0);
}

void ScreenFrame::sizeChanging()
{
    if (m_write)
        image();
}

void ScreenFrame::clear()
{
    m_write = nullptr;
    m_image = QImage();
    m_composed = QImage();
    m_size = QSize();
}

void ScreenFrame::copyTo(QImage& target, QPoint offset, const QRegion& region) const
{
    if (m_write) {
        // The whole frame, all of it on the target: made right there.
        const QRect frame(QPoint(0, 0), m_size);
        if (!target.isNull() && (QRegion(frame) - region).isEmpty() &&
            target.rect().contains(frame.translated(offset))) {
            // The view shares target's bytes and row stride, starting offset.x pixels of 4 bytes
            // into row offset.y, so the writer fills the target in place.
            QImage view(target.bits() + offset.y() * target.bytesPerLine() + 4 * offset.x(), m_size.width(),
                        m_size.height(), target.bytesPerLine(), QImage::Format_RGB32);
            const double begun = clockNow();
            m_write(view);
            m_writeTime += clockNow() - begun;
            return;
        }
        // Otherwise the frame is made into m_image first, and the copy below takes it from there.
        image();
    }
    const QImage& from = m_composed.isNull() ? m_image : m_composed;
    if (from.isNull() || target.isNull() || &from == &target)
        return;
    // The rows to copy: each part of the region that lies on the target.
    struct Rows {
        int sourceX, sourceY, targetX, targetY, width, height;
    };
    std::vector<Rows> parts;
    int rows = 0;
    for (const QRect& r : region) {
        // Each rectangle is cut to the source, shifted onto the target and cut again; shifting
        // back gives the matching source rectangle.
        const QRect to = (r & from.rect()).translated(offset) & target.rect();
        if (to.isEmpty())
            continue;
        const QRect source = to.translated(-offset);
        parts.push_back({source.x(), source.y(), to.x(), to.y(), to.width(), to.height()});
        rows += to.height();
    }
    if (rows == 0)
        return;
    // The pixels are taken once: bits() on a thread would count a detach.
    uchar* const out = target.bits();
    const qsizetype outStride = target.bytesPerLine();
    const uchar* const in = from.constBits();
    const qsizetype inStride = from.bytesPerLine();
    const bool composed = from.format() == QImage::Format_BGR888;
    // The rows of all the parts laid end to end.
    RowPool::shared().runRows(rows, 64, 4, [&](int first, int last) {
        int at = 0;
        for (const Rows& p : parts) {
            // at is where this rectangle's rows begin in the joined sequence, and only rows of
            // [first, last) inside it are copied. With heights 100 and 50 and the part [64, 128),
            // rows 64 to 99 of the first and rows 0 to 27 of the second are copied.
            for (int k = std::max(first, at); k < std::min(last, at + p.height); ++k) {
                const int y = k - at;
                uchar* d = out + (p.targetY + y) * outStride + 4 * p.targetX;
                // A composed source has 3 bytes a pixel and is converted row by row; an RGB32 one
                // is copied at 4 bytes a pixel.
                if (composed)
                    platform::BgrRowToRgb32(in + (p.sourceY + y) * inStride + 3 * p.sourceX,
                                            reinterpret_cast<uint32_t*>(d), p.width);
                else
                    std::memcpy(d, in + (p.sourceY + y) * inStride + 4 * p.sourceX, size_t(p.width) * 4);
            }
            at += p.height;
        }
    });
}

} // namespace show
