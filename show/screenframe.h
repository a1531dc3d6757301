#pragma once
// What the show window shows: its screen image (Format_RGB32), a composed
// frame (Format_BGR888) not yet converted, or a transition frame not yet
// made. Either of the last two is made once, straight into the window when
// it is painted; into the screen image only when something needs it there
// (a test, a part of the window painted again), so a frame costs one pass
// over its pixels instead of two.

#include <QImage>
#include <QRegion>

#include <functional>

namespace show {

class ScreenFrame {
public:
    bool isNull() const { return m_size.isEmpty(); }
    // In device pixels.
    QSize size() const { return m_size; }
    // Its size on the window, in the window's units.
    QSize logicalSize() const;
    qreal devicePixelRatio() const { return m_ratio; }
    void setDevicePixelRatio(qreal ratio);

    // The frame is this composed picture from now on (shared, not copied:
    // it must not change until the next call, clear() or image()).
    void setComposed(const QImage& composed);
    // The screen image, the composed frame converted into it first; the
    // frame is what is written into it from now on.
    QImage& image() const;
    // The frame is what write makes into a Format_RGB32 image of size
    // (every pixel of it), from now on: made when the frame is painted or
    // image() is asked for, maybe more than once, and never after the next
    // change of the frame (what write reads must stay as it is until then).
    void setWriter(QSize size, std::function<void(QImage&)> write);
    // The milliseconds the writer took since the last call (platform clock).
    double takeWriteTime();
    // Before the window's size changes: a frame not made yet is made into
    // the screen image, while what it is made from is as it was.
    void sizeChanging();
    void clear();

    // Copies the parts of region (in device pixels of the frame) into
    // target at offset (target = frame + offset), on every core; what lies
    // beside target is left out. target is Format_RGB32 or one of the ARGB32
    // formats.
    void copyTo(QImage& target, QPoint offset, const QRegion& region) const;

private:
    mutable QImage m_image;
    mutable QImage m_composed; // not yet in m_image while not null
    mutable std::function<void(QImage&)> m_write; // likewise, while set
    mutable double m_writeTime = 0.0;
    QSize m_size;
    qreal m_ratio = 1.0;
};

} // namespace show
