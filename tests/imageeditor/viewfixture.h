/*
 * Sets up the image editor's document view with a host that records what the view reports, one of
 * each tool bound to that view, and helpers that feed mouse events to the view's paint box and
 * read back what it shows. A test builds a View from a picture. The constructor attaches the host,
 * stops the view's timer, shows the view and hands the picture to the document. The mouse helpers
 * deliver events straight to PaintBox1 with sendEvent, so a tool has handled each event before the
 * helper returns. screen and colourAt turn 0x00BBGGRR values and picture pixels into colours a
 * test can compare.
 */
#pragma once
// The image editor's document view on the offscreen screen, with a window
// host that records what the view tells the editor window, every tool, and
// the mouse as a user moves it.

#include "imageeditor/drawtools.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/pentools.h"
#include "imageeditor/selectiontools.h"
#include "imageeditor/texttool.h"
#include "imageeditor/viewtools.h"
#include "raster/rasterio.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace testutil {

struct RecordingWindow : imageeditor::DocumentHost {
    QString caption;
    QString status[2];
    int zoomEntry = -1;
    int colourIndex = -2; // the colour read-out: index and colour
    platform::COLORREF colour = 0;
    platform::COLORREF swatch[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}; // none painted yet
    void setCaption(const QString& text) override { caption = text; }
    // The panel number is masked to its lowest bit, so any panel lands in one of the two slots:
    // panel 3 goes to status[1] and the array is never overrun.
    void setStatusText(int panel, const QString& text) override { status[panel & 1] = text; }
    void selectZoomEntry(int index) override { zoomEntry = index; }
    // Swatch 2 is stored in slot 2 and any other number in slot 1, so slot 0 is never written and
    // keeps its initial value.
    void paintSwatch(int which, platform::COLORREF c) override { swatch[which == 2 ? 2 : 1] = c; }
    void showColourUnder(int32_t index, platform::COLORREF c) override
    {
        colourIndex = index;
        colour = c;
    }
};

// Records the rectangles the paint box is painted in.
struct PaintSpy : QObject {
    std::vector<QRect> painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only the bounding rectangle of the painted region is kept, so a region made of several
        // rectangles is recorded as one larger rectangle.
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
        // Returning false passes the event on, so the paint box still paints after it has been
        // recorded.
        return false;
    }
};

// The view holding a picture, the ants' timer stopped so only the test
// moves them.
struct View {
    // The window is declared before the view, so it is built before the view and destroyed after
    // it, and the host pointer the view is given stays valid as long as the view exists.
    RecordingWindow window;
    imageeditor::TMDIChild view;
    // Each tool is built after the view and destroyed before it, and holds the view it was given.
    imageeditor::ZoomTool zoom{view};
    imageeditor::HandTool hand{view};
    imageeditor::SelectTool select{view};
    imageeditor::FreeSelectTool freeSelect{view};
    imageeditor::MagicWandTool wand{view};
    imageeditor::PipetteTool pipette{view};
    imageeditor::PenTool pen{view};
    imageeditor::CloneTool clone{view};
    imageeditor::ReplaceTool replace{view};
    imageeditor::RetouchTool retouch{view};
    imageeditor::FillTool fill{view};
    imageeditor::LineTool line{view};
    imageeditor::ShapeTool shape{view};
    imageeditor::TextTool text{view};

    explicit View(const raster::TDibRecord& image, QSize size = {200, 150})
    {
        view.setWindowHost(&window);
        view.Timer1->stop();
        view.resize(size);
        view.show();
        EXPECT_TRUE(doc().TakeImage(image, QStringLiteral("NONAME")));
    }
    imageeditor::Document& doc() { return view.document(); }
    imageeditor::ToolOptions& options() { return view.toolOptions(); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // No button is held on a release, and the given button is held on a press or a move, so a
        // move reads as a drag with that button; a move's own button is NoButton.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), view.PaintBox1->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, keys);
        QApplication::sendEvent(view.PaintBox1, &event);
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, at, button, keys);
        send(QEvent::MouseButtonRelease, at, button, keys);
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, from, button, keys);
        // The drag passes through the midpoint: from (10, 10) to (30, 20) it moves to (20, 15) and
        // then to (30, 20) before the release.
        send(QEvent::MouseMove, (from + to) / 2, button, keys);
        send(QEvent::MouseMove, to, button, keys);
        send(QEvent::MouseButtonRelease, to, button, keys);
    }
    QImage grab(const QRect& rect = QRect(QPoint(0, 0), QSize(-1, -1)))
    {
        // The default rectangle grabs the whole paint box, and converting to RGB32 lets pixels be
        // compared with qRgb values whatever format the grab has.
        return view.PaintBox1->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// 0x00BBGGRR as a screen colour.
inline QRgb screen(uint32_t colour)
{
    // For example, 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The colour of a pixel, through the palette for palette pictures.
inline uint32_t colourAt(const raster::TDibRecord& image, int x, int y)
{
    const uint32_t v = raster::getpixel(image, x, y);
    // A 24-bit picture returns its pixel value as it is; any other depth treats the value as an
    // index into LogPal.
    if (raster::DibBitCount(image) == 24)
        return v;
    const auto& e = image.LogPal.palPalEntry[v];
    return platform::RGB(e.peRed, e.peGreen, e.peBlue);
}

} // namespace testutil
