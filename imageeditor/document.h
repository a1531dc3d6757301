#pragma once
// The image editor's one document: the picture, its selection (a 1-bit mask
// and the outline traced from it), the floating selection, the zoom, the two
// current colours, the file identity and the undo stack of three snapshots,
// with every operation on them that needs no widget. The document reaches
// the editor window and its view only through DocumentHost.
//
// Coordinates: image coordinates are pixels of Image, (0, 0) top-left; view
// coordinates are pixels of the view, view = image * ZoomNum / ZoomDen and
// image = view * ZoomDen / ZoomNum, integer division toward zero.
//
// The float's rule: while a floating selection exists (FloatImage holds
// pixels), Background is the picture without it and Image is Background
// with the float drawn at (FloatLeft, FloatTop), once it has been drawn
// (FloatPlaced). Moving the float copies Background into Image and draws
// the float anew.
//
// The undo rule: an edit is made only after its snapshot was taken.
// SaveForUndo refuses (shows the memory message and returns false, the
// document unchanged) when a copy cannot be made, and every caller then
// leaves the edit undone, so nothing is ever changed that undo could not
// bring back.

#include "imageeditor/documenthost.h"
#include "raster/dibrecord.h"

#include <QString>

#include <array>
#include <functional>
#include <cstdint>
#include <vector>

namespace imageeditor {

using raster::TDibRecord;

// DragMode values.
enum : int32_t {
    DragNone = 0,
    DragLine = 1,
    DragShape = 2,
    DragPen = 3,
    DragSelectRect = 4,
    DragSelectFree = 5,
    DragPan = 6,
    DragMoveFloat = 98,
    DragPlaceFloat = 99,
};

struct OutlinePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

// One undo snapshot: deep copies, owned by the stack.
struct UndoSnapshot {
    TDibRecord Image;
    bool HasSelection = false;
    TDibRecord SelMask;        // only with HasSelection
    bool Floating = false;     // only with HasSelection
    TDibRecord Background;     // these five only when Floating
    TDibRecord FloatImage;
    TDibRecord FloatMask;
    bool FloatTransparent = false;
    bool FloatHasMask = false;
    int32_t FloatLeft = 0;
    int32_t FloatTop = 0;
    bool Modified = false; // the document's flag before the snapshot
    uint64_t Serial = 0;   // which snapshot this is
};

// Zoom steps: in, 1:d goes to 1:(d - 1) and n:1 to (n + 1):1, up to 16:1;
// out the other way, down to 1:16. The limits keep the zoom.
void ZoomStepIn(int& num, int& den);
void ZoomStepOut(int& num, int& den);
// The zoom list's entries: 0 "16:1" ... 14 "2:1", 15 "1:1", 16 "1:2" ...
// 30 "1:16".
int ZoomBoxIndex(int num, int den);
void ZoomFromBoxIndex(int index, int& num, int& den);

// Draws a float into image and selMask with its top-left at (ox, oy) in
// image coordinates, as DrawDragedDib describes it: float pixels whose mask
// bit is not 1 (with hasMask) are skipped; a transparent float leaves out
// pixels of value col2 and, with updateMask, drops them from floatMask for
// good; updateMask sets the selection bits under the drawn float. Points
// outside the picture are left alone. DrawFloat works row by row on 8- and
// 24-bit pictures; DrawFloatReference is the plain pixel-by-pixel rule both
// must agree with (and the one used for 1- and 4-bit pictures).
void DrawFloat(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage,
               const TDibRecord& floatMask, bool hasMask, bool transparent, uint32_t col2, int32_t ox,
               int32_t oy, bool drawPixels, bool updateMask);
void DrawFloatReference(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage,
                        const TDibRecord& floatMask, bool hasMask, bool transparent, uint32_t col2,
                        int32_t ox, int32_t oy, bool drawPixels, bool updateMask);

// Lifts the selected pixels of box (image coordinates, inside the picture)
// into floatImage at box-relative places and every selection bit of the box
// into floatMask; with cut, the selected pixels of image and background
// (when it holds one) become col2. LiftSelection works row by row on 8- and
// 24-bit pictures, LiftSelectionReference pixel by pixel.
void LiftSelection(const TDibRecord& image, const TDibRecord& selMask, const QRect& box, const TDibRecord& floatImage,
                   const TDibRecord& floatMask, bool cut, uint32_t col2, const TDibRecord& background);
void LiftSelectionReference(const TDibRecord& image, const TDibRecord& selMask, const QRect& box,
                            const TDibRecord& floatImage, const TDibRecord& floatMask, bool cut, uint32_t col2,
                            const TDibRecord& background);
// Takes the picture's pixels into a float lying at (ox, oy) wherever the
// selection bit under them is 1, so edits made on a placed float travel
// with it. Row by row on 8- and 24-bit pictures; the reference pixel by
// pixel.
void RefreshFloat(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage, int32_t ox,
                  int32_t oy);
void RefreshFloatReference(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage,
                           int32_t ox, int32_t oy);

class Document {
public:
    explicit Document(DocumentHost* host = nullptr);
    // Releases everything the document owns.
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void setHost(DocumentHost* host) { m_host = host ? host : &m_noHost; }
    DocumentHost& host() const { return *m_host; }

    // The picture and its selection.
    TDibRecord Image;
    TDibRecord SelMask; // 1 bit, Image's size; value 1 = selected
    bool HasSelection = false;
    std::vector<OutlinePoint> Outline;
    int32_t SelLeft = 0;
    int32_t SelTop = 0;
    int32_t SelRight = 0;
    int32_t SelBottom = 0;
    int AntsPhase = 0; // 0..9

    // The floating selection.
    bool Floating = false;
    TDibRecord FloatImage;
    TDibRecord FloatMask;
    bool FloatHasMask = false;
    bool FloatTransparent = false;
    TDibRecord Background;
    int32_t FloatOffsetX = 0; // float's top-left minus the mouse, view coordinates
    int32_t FloatOffsetY = 0;
    int32_t FloatLeft = 0;    // where the float was drawn last, image coordinates
    int32_t FloatTop = 0;
    bool FloatPlaced = false; // the float has been drawn into Image

    // The mouse action in progress.
    int32_t DragMode = DragNone;
    bool Tracking = false;
    bool Captured = false;
    int32_t StartX = 0, StartY = 0;
    int32_t PrevX = 0, PrevY = 0;
    int32_t CurX = 0, CurY = 0;
    uint32_t DrawColor = 0;

    // Palette index for pictures of 8 bits or fewer, colour value for 24 bits.
    uint32_t Col1 = 0;
    uint32_t Col2 = 0;
    int ZoomNum = 1;
    int ZoomDen = 1;

    QString DocName;
    QString DocPath;
    int DocFormat = 0;
    bool HasDocPath = false;
    bool Modified = false;

    int UndoCount = 0;
    std::array<UndoSnapshot, 3> UndoSlots; // slot k (1..3) is UndoSlots[k - 1]

    int32_t toView(int32_t imageCoordinate) const { return imageCoordinate * ZoomNum / ZoomDen; }
    int32_t toImage(int32_t viewCoordinate) const { return viewCoordinate * ZoomDen / ZoomNum; }
    // The selection mask's bit at an image point is 1.
    bool selectedAt(int32_t x, int32_t y) const;

    // Puts a picture into the document, which takes it over: the previous
    // picture, selection, float and undo stack are released, zoom 1:1,
    // DocName := name, no file to save to (DocPath, DocFormat, HasDocPath
    // cleared), Col1 := 0 and Col2 := the last colour. When the new
    // selection mask cannot be made the message "Konnte Bitmap nicht
    // erstellen." is shown, nothing changes and the picture stays the
    // caller's (false).
    bool TakeImage(const TDibRecord& image, const QString& name);
    // Empties the document after its picture was taken out by the caller
    // (Image is not released): no selection, no float, no undo, a black
    // 320 x 200 picture, not modified, no file to save to.
    void ResetDocument();

    // Traces Outline, the box and HasSelection afresh from SelMask.
    void UpdateSelddib();
    // Lifts the selection into a float in place. False (and nothing
    // changed) without a selection, while floating, or without memory
    // (the memory message shown).
    bool MakeSelectionDragable();
    // Starts a float from image (and mask, with hasMask), which the document
    // takes over in every case. For a float to be placed (DragPlaceFloat:
    // paste, text) the caller has taken the undo snapshot just before, the
    // one CancelPlacing goes back to. A transparent float without mask gets a
    // mask of its own. False when image holds no pixels, or when the
    // background copy cannot be made (then the memory message is shown);
    // the given images are released either way.
    bool InitDraging(const TDibRecord& image, const TDibRecord& mask, bool resetPosition, int32_t mode,
                     bool transparent, bool hasMask);
    // Begins moving the selection, or the float, with the mouse at view
    // point (x, y). The caller has taken the undo snapshot. False (nothing
    // changed, the message shown) without memory.
    bool StartSelectionDrag(int32_t x, int32_t y);
    // Draws the float with its top-left at view point (x, y).
    void DrawDragedDib(int32_t x, int32_t y, bool drawPixels, bool updateMask);
    // The same at an image point, exactly (a view point stands for several
    // image points when the view is zoomed out).
    void DrawFloatAt(int32_t x, int32_t y, bool drawPixels, bool updateMask);
    // Follows the mouse / drops the float at the mouse's view point.
    void DragMove(int32_t x, int32_t y);
    void DragEnd(int32_t x, int32_t y);
    // Ends the floating state: the picture keeps the float where it was
    // drawn, the selection keeps its bits.
    void FinishDraging();
    // Gives up a float that is following the mouse to be placed (paste,
    // text): the document is as it was before it came, with the undo step
    // taken for it gone and the changed mark as it was. False when no float
    // is being placed.
    bool CancelPlacing();

    // Starts / ends a mouse action at view point (x, y).
    void StartTracking(int32_t x, int32_t y);
    void EndTracking();

    bool SaveForUndo();
    void LoadFromUndo();
    void FreeUndoBuffer(int k);
    void EmptyUndo();

    // Replaces the picture by newImage of any size, which the document takes
    // over. False when the snapshot or the new mask cannot be made: the
    // message is shown, newImage is released and the document unchanged.
    bool SetNewSizedDib(const TDibRecord& newImage);

    // Draws into the picture, behind the float while one is placed: draw is
    // given the picture to draw on (Background then) and returns the
    // rectangle it changed (image coordinates, may be empty); the float is
    // then drawn over the picture again where it lies. Repaints what
    // changed.
    void DrawBehindFloat(const std::function<QRect(const TDibRecord&)>& draw);

    // After a tool changed the pixels of rect (image coordinates) in Image
    // while a float is placed: what it painted on the float becomes the
    // float's, and the rest the background's, so the edit stays where it
    // was made when the float moves on. Without a float nothing happens.
    void KeepEditWithFloat(const QRect& rect);

    // Clears the mask and the outline: no selection.
    void ClearSelection();

    // The selection commands of the editor's menu. Each needs its undo
    // snapshot first and does nothing without one.
    bool SelectAll();       // "&Alles auswählen"
    bool SelectNone();      // "&Nicht auswählen"
    bool InvertSelection(); // "Auswahl &umkehren"
    bool DetachSelection(); // "Vom Untergrund &lösen"
    bool MergeSelection();  // "Mit Untergrund &verschmelzen"

    void setcol1(uint32_t colour);
    void setcol2(uint32_t colour);
    // The colour a swatch shows for a colour of this picture: the palette
    // entry for palette pictures, the value itself for 24 bits.
    platform::COLORREF SwatchColour(uint32_t colour) const;

    QString CaptionText() const;
    void UpdateCaption();
    // "Bild: w x h x colours - k KByte"; over the view itself three blanks
    // follow. "Bild: keins" without a picture.
    QString SizeStatusText(bool overView) const;
    // Status panel 0 for the mouse at view point (x, y).
    QString PositionText(int32_t x, int32_t y) const;

    // The float's rectangle at its drawn place, image coordinates (empty
    // without a float).
    QRect floatRect() const;
    QRect selectionRect() const;

private:
    void forgetFile();
    void releaseFloat();
    void requestRepaint(const QRect& imageRect);
    bool makeEmptyMask(TDibRecord& mask, int32_t width, int32_t height);
    bool startFloat(TDibRecord image, TDibRecord mask, TDibRecord background, int32_t mode, bool transparent,
                    bool hasMask);
    bool floatMatchesImage();

    uint64_t m_snapshotSerial = 0;  // the last snapshot's number
    uint64_t m_placingSnapshot = 0; // the snapshot taken for the float being placed
    DocumentHost m_noHost;
    DocumentHost* m_host = &m_noHost;
};

} // namespace imageeditor
