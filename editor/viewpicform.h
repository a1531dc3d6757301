#pragma once
// The window "Bild betrachten...": one picture at a zoom of 5 to 9000 per
// cent in a scroll box, moved about by dragging it with the mouse or by the
// wheel; from here it can be printed and its file opened in the program
// the desktop has for it. The window shows the picture and never changes
// or owns it.

#include "raster/dibrecord.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>

class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolButton;

namespace editor {

// How "Öffnen..." hands a file to the desktop: true when a program took
// it. The program's own asks the desktop to open it.
using OpenFileHook = std::function<bool(const QString& path)>;
// Replaces it (tests never launch anything); an empty function brings
// back the program's own. Returns the one that was in place.
OpenFileHook SetOpenFileHook(OpenFileHook hook);

class TViewPicForm : public QDialog {
    Q_OBJECT
public:
    // picture must outlive the window; fileName: the file "Öffnen..."
    // opens ("" leaves the button disabled).
    TViewPicForm(const raster::TDibRecord& picture, const QString& fileName, QWidget* parent);

    // The picture's size at the zoom ZoomEd shows.
    QSize WantedSize() const;

    void ZoomEdChange();
    void PrintBtnClick();
    void OpenBtnClick();
    // Panning: the point is in PaintBox1's coordinates.
    void PaintBox1MouseDown(QPoint point);
    void PaintBox1MouseMove(QPoint point);
    void PaintBox1MouseUp();
    // One step of the wheel: down (true) scrolls 20 pixels further down.
    void WheelStep(bool down);

    QToolButton* BackBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* OpenBtn = nullptr;
    QSpinBox* ZoomEd = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* PaintBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ViewPaintBox;
    void PaintBox1Paint(QPainter& painter, const QRect& exposed);
    // Turns the wheel's angle into whole steps of 120 eighths of a degree.
    void wheel(QWheelEvent* event);

    raster::TDibRecord m_picture;
    QString m_fileName;
    bool m_panning = false;
    QPoint m_pressed;
    int m_wheelRest = 0;
};

// Saves the window as it opens for a landscape picture at 100 per cent,
// as PNG; false when it could not be written.
bool SaveViewPicFormShot(const QString& path);

} // namespace editor
