#pragma once
// What the image document needs from the windows around it: the editor
// window's swatches, caption, status panels, menus, zoom list and colour
// bar, and the view's repaints, zoom, and mouse capture. The document holds
// no widget; it only calls these. Every call has an empty default, so a host
// implements what it shows.

#include "platform/wintypes.h"

#include <QRect>
#include <QString>

namespace imageeditor {

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // The editor window.
    // The swatch Shape1 (which = 1) or Shape2 (which = 2) painted in colour
    // (0x00BBGGRR).
    virtual void paintSwatch(int which, platform::COLORREF colour) { (void)which, (void)colour; }
    virtual void setCaption(const QString& caption) { (void)caption; }
    // Status panel 0 (position, hints) or 1 (the picture's size).
    virtual void setStatusText(int panel, const QString& text) { (void)panel, (void)text; }
    // Menu items and tool buttons enabled for the document's state.
    virtual void UpdateMenuItems() {}
    // The zoom list shows entry index (0 "16:1" ... 15 "1:1" ... 30 "1:16").
    virtual void selectZoomEntry(int index) { (void)index; }
    // The colour bar shows the picture's colours anew.
    virtual void repaintColorBar() {}
    // The colour read-out shows a colour of the picture, as the colour bar
    // does: its palette index (-1 for 24-bit pictures, shown as "I  --")
    // and its colour value.
    virtual void showColourUnder(int32_t index, platform::COLORREF colour) { (void)index, (void)colour; }

    // The view.
    // The rectangle of the picture (image coordinates) is shown anew; a null
    // rectangle stands for the whole picture.
    virtual void repaintImage(const QRect& imageRect) { (void)imageRect; }
    // The picture's size or the zoom changed: zoom num:den applied afresh,
    // sizing the view and keeping its scroll positions in range.
    virtual void SetZoom(int num, int den) { (void)num, (void)den; }
    // The view takes the mouse for an action; false when something else
    // already holds it.
    virtual bool captureMouse() { return false; }
    virtual void releaseMouse() {}
};

} // namespace imageeditor
