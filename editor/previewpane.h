#pragma once
// The slide preview of the page "Bild Einstellungen": a scaled-down picture
// of the screen the first selected slide gives in the show (its whole
// collage group with every member's frame and handles and the paths of
// pictures that move), its transition when the effect preview is on, and
// the mouse dragging of frames and path nodes. Above it the buttons
// "Knoten hinzufügen", "Knoten löschen" and "Vollbild".
//
// The page places the pane and tells it which row is selected; the main
// window's 50 ms timer calls Timer1Timer.

#include "editor/previewlayout.h"
#include "editor/zoomviews.h"
#include "platform/gdi.h"
#include "raster/dibrecord.h"
#include "show/slide.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace editor {

class SlidePreviewPane : public QWidget {
    Q_OBJECT
public:
    // firstSelected gives the slide of the first selected row (-1: none);
    // effectPreviewChecked whether "Automatische Vorschau des Effekts" is
    // checked.
    SlidePreviewPane(show::ShowDocument& show, std::function<int()> firstSelected,
                     std::function<bool()> effectPreviewChecked, QWidget* parent);
    ~SlidePreviewPane() override;

    // After a slide was selected or its effect or transition time changed:
    // the transition to preview is chosen and, when the effect preview is
    // on, it starts playing now.
    void StartPreView();
    // After a zoom was changed: when the effect preview is on, the zoom
    // plays from its start view, without the transition (from the next
    // Repaint on). While a zoom
    // plays, its pictures show their moving view and the views are not
    // marked; a press of the mouse ends it.
    void playZoom();
    bool zoomPlaying() const { return m_zoomPlay; }
    // Composes the preview and shows it.
    void Repaint();
    // The 50 ms tick: composes again while the pane is visible.
    void Timer1Timer();

    // What PaintBox1 shows (null while no slide is selected).
    const QImage& shownFrame() const { return m_shown; }
    PreviewLayout& previewLayout() { return m_layout; }
    // The desktop whose shape the preview follows and against whose width
    // comment fonts are scaled; an empty size (the default) takes the
    // primary screen's.
    void setDesktopSize(QSize size) { m_desktop = size; }

    void AddBPointBtnClick();
    void DelDPointBtnClick();
    void VollBtnClick();

    // Handed on by PaintBox1.
    void PaintBox1MouseDown(QPoint at);
    void PaintBox1MouseMove(QPoint at);
    void PaintBox1MouseUp(QPoint at);

    // The rows a change of the zoom's views goes to (the selected ones);
    // unset: the first selected slide alone.
    void setSelectedRows(std::function<std::vector<int>()> rows) { m_selectedRows = std::move(rows); }
    // The zoom's views of slide index as the preview shows them (over its
    // picture's box, in the pane's pixels); none when the slide has no zoom.
    std::optional<ZoomViews> zoomViews(int index) const;

signals:
    // A slide's frame or path was changed here.
    void slideChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize desktopSize() const;
    void apply(const PreviewAction& action);
    // The path squares and lines of a member that has nodes.
    void drawPath(platform::GdiBitmap& work, const show::TSlideRecord& member);
    // The zoom's start and end view over a member's picture, marked.
    void drawZoom(platform::GdiBitmap& work, int32_t index, const show::TSlideRecord& member);
    // A member's frame outline, and its handles unless a drag is going on.
    void markrec(platform::GdiBitmap& work, const show::TSlideRecord& member);
    bool makeFx(int width, int height);
    void releaseFx();

    show::ShowDocument& m_show;
    std::function<bool()> m_effectPreviewChecked;
    PreviewLayout m_layout;
    QSize m_desktop;

    QPushButton* AddBPointBtn = nullptr;
    QPushButton* DelDPointBtn = nullptr;
    QPushButton* VollBtn = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* PaintBox1 = nullptr;

    // The composition, and the transition's black start picture, target
    // and output: kept from tick to tick while the preview's size stays.
    platform::GdiBitmap m_work;
    platform::GdiBitmap m_fxScreen;
    raster::TDibRecord m_fxBlack{}, m_fxNew{}, m_fxOut{};
    QImage m_shown;

    std::function<std::vector<int>()> m_selectedRows;
    // A drag of a zoom view: what was gripped, the view as it was and where
    // the mouse went down.
    ZoomGrip m_zoomGrip;
    show::TZoomRect m_zoomFrom{};
    // The zoom plays (until the last member's pause is over).
    bool m_zoomPlay = false;
    QPoint m_zoomDown;
};

} // namespace editor
