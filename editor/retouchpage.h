#pragma once
// The page "Retuschieren" of the tab "Bilder": the picture of the review
// slide, scaled to a zoomable view, a rectangle marked on it with the
// mouse, and quick corrections of the picture in place: crop to the
// rectangle, brightness and contrast, flips, quarter turns, saving it to a
// file, the fourteen effect filters, and the image editor.
//
// Every command works on the slide at the host's review index and does
// nothing when that index names no slide. A picture that arrives (another
// review slide, a turn, a crop, the image editor) is marked whole. The main
// window calls refresh() when the review index or the slide list changed.

#include "retouch/retouchview.h"
#include "filters/filterrecord.h"
#include "filters/selection.h"
#include "show/picturestore.h"
#include "show/slide.h"

#include <QWidget>

class QDoubleSpinBox;
class QMenu;
class QPainter;
class QScrollArea;
class QToolButton;

namespace editor {

class EditorHost;
class RetouchPaintBox;
class THKForm2;

class RetouchPage : public QWidget {
    Q_OBJECT
public:
    RetouchPage(EditorHost& host, QWidget* parent);

    // Shows the review slide's picture: marked whole when it is another
    // picture than the one shown before, the paint box sized for the zoom,
    // and painted again.
    void refresh();

    // The view: the paint box's size for ZoomEd2 and the scroll box, the
    // picture fitted into it and the marked rectangle drawn dotted.
    void RetuschPaintPaint(QPainter& painter);
    void RetuschPaintMouseDown(QPoint point);
    void RetuschPaintMouseMove(QPoint point);
    void RetuschPaintMouseUp();

    // The commands of the menus and buttons.
    void Speichernunter1Click();
    void HelligkeitundKontrast1Click();
    void N90nachlinksrotieren1Click();
    void N90nachrechtsrotieren1Click();
    void Horizontalspiegeln1Click();
    void Vertikalspiegeln1Click();
    void Randabschneiden1Click();
    // Effect position 0..13 of the menu "Effekte".
    void EffektClick(int position);
    void SpeedButton4Click();
    // The review slide's picture came back from the image editor: the
    // marked rectangle covers it whole again.
    void PictureEdited();

    // Convolves the slide's 24-bit picture with record, shows the result
    // and asks whether to keep it; No gives back the picture as it was,
    // byte for byte. Palette pictures are left alone.
    void DibFilter(const filters::TFilterRecord& record, show::TSlideRecord& slide);
    // Raises the slide's picture to target bits (see retouch::RaiseToTrueColour for
    // 24); a picture that cannot be made leaves it as it was, silently.
    void DepthUpTo(int target, show::TSlideRecord& slide);

    const retouch::RetouchView& view() const { return m_view; }
    retouch::RetouchView& view() { return m_view; }
    THKForm2* hkForm() const { return m_hkForm; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The slide at the review index, or null; pictureSlide also wants it
    // to have a picture.
    show::TSlideRecord* reviewSlide() const;
    show::TSlideRecord* pictureSlide();
    // The slide's full picture, held while the page works on it (changed
    // in place by the commands that do, then pictureChangedInPlace); no
    // pixels when it could not be decoded.
    raster::TDibRecord& picture(const show::TSlideRecord& slide);
    void pictureChangedInPlace(show::TSlideRecord& slide);
    // A change of pixels in place is made on a copy of the slide's own, so
    // the picture it had stays as it was for whoever still refers to it (a
    // step of the show's history). beginEdit makes the copy (false: no
    // memory, message shown); endEdit keeps the changed copy, or gives the
    // slide its picture back, encoded bytes and all.
    bool beginEdit(show::TSlideRecord& slide);
    void endEdit(show::TSlideRecord& slide, bool keep);
    // Marks the review slide's picture whole when it is not the one the
    // view shows.
    void followPicture();
    // The view now shows the picture of the review slide (null: none);
    // whole marks it whole.
    void showPicture(const show::TSlideRecord* slide, bool whole);
    // The slide takes picture, a new one made from its old picture.
    void replacePicture(show::TSlideRecord& slide, const raster::TDibRecord& picture, bool whole);
    // The paint box's size for the zoom; then painted again at once.
    void repaintView();
    filters::FilterContext progressContext();
    void updateCursor();

    EditorHost& m_host;
    retouch::RetouchView m_view;
    // The picture the view was set for: its review index, pixel block and
    // size.
    int m_shownIndex = 0;
    uint64_t m_shownIdentity = 0;
    // The full picture of the slide the page works on, held while it does.
    show::PictureHold m_hold;
    uint64_t m_heldIdentity = 0;
    // The slide's picture from before the change being made.
    show::StoredPicture* m_editOriginal = nullptr;
    int32_t m_shownWidth = 0;
    int32_t m_shownHeight = 0;
    retouch::EdgeCursor m_cursor = retouch::EdgeCursor::Arrow;

    QDoubleSpinBox* ZoomEd2 = nullptr;
    QToolButton* DateiBtn = nullptr;
    QToolButton* EffekteBtn = nullptr;
    QToolButton* RetuscheBtn = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QMenu* DateiPopup = nullptr;
    QMenu* EffektPopup = nullptr;
    QMenu* RetuschePopup = nullptr;
    QScrollArea* RetuschScrollBox = nullptr;
    RetouchPaintBox* RetuschPaint = nullptr;
    THKForm2* m_hkForm = nullptr;
};

} // namespace editor
