#pragma once
// What the show window shows: its screen image (Format_RGB32), which a
// transition writes into, or a composed frame (Format_BGR888) not yet
// converted. A composed frame is converted once, straight into the window
// when it is painted; into the screen image only when something needs it
// there (the next transition, a test), so a moving picture's frame costs
// one pass over its pixels instead of two.

#include <QImage>
#include <QRegion>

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
    // The screen image to be written whole (what it holds is left as it
    // is: the composed frame is not converted into it).
    QImage& imageToWrite();
    // Makes the screen image w x h device pixels and touches its memory,
    // so the first transition frame does not wait for it (nothing shown
    // changes).
    void prepare(QSize size);
    // After image() was written to (and maybe resized): the frame is it.
    void imageWritten();
    void clear();

    // Copies the parts of region (in device pixels of the frame) into
    // target at offset (target = frame + offset), on every core; what lies
    // beside target is left out. target is Format_RGB32 or one of the ARGB32
    // formats.
    void copyTo(QImage& target, QPoint offset, const QRegion& region) const;

private:
    mutable QImage m_image;
    mutable QImage m_composed; // not yet in m_image while not null
    QSize m_size;
    qreal m_ratio = 1.0;
};

} // namespace show
