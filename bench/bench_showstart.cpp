// bench_showstart PHOTO.jpg RUNS
//
// Opens the editor with a show of five slides of the photo (the first
// three a collage), clicks "Show starten" on the page "SlideShow" and
// measures the time until the show window has painted its first frame; the
// show is then ended and started again, RUNS times. Prints the mean and
// the largest time in milliseconds:
//
//   show start mean 41.2 max 55.0
//
// The show plays in a window of its own size (not full screen), with the
// window system the QT_QPA_PLATFORM given.

#include "editor/mainform.h"
#include "raster/rasterio.h"
#include "show/showform.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the show window's picture is painted for the first time in a
// run, and ends the run.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(show::TShowForm& form) : m_form(form) {}
    Clock::time_point painted{};
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("ShowPaintBox1") &&
            m_form.playback() && !m_form.screenFrame().isNull()) {
            seen = true;
            // After the paint has been done.
            QTimer::singleShot(0, &m_form, [this] {
                painted = Clock::now();
                m_form.ExitBtnClick();
            });
        }
        return false;
    }

private:
    show::TShowForm& m_form;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_showstart PHOTO.jpg RUNS\n");
        return 2;
    }
    const int runs = std::max(1, args[1].toInt());
    editor::TMainForm form{QStringList(), QString()};
    form.CreateStartupForms();
    form.AddFiles(QStringList(5, args[0]));
    show::ShowDocument& doc = form.document();
    if (doc.Slides.Count() != 5)
        return 1;
    for (uint32_t i = 0; i < 3; ++i) {
        show::TSlideRecord* s = doc.slide(i);
        s->CollageMember = i > 0;
        s->Frame = {int32_t(i) * 333, 100, int32_t(i) * 333 + 333, 900};
    }
    doc.Settings.FullScreen = false;
    form.UpdateListBox();
    form.show();
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("MainPages"));
    tabs->setCurrentIndex(2);
    auto* go = form.findChild<QToolButton*>(QStringLiteral("GoBtn1"));
    show::TShowForm* showForm = form.ShowForm();
    if (!go || !showForm)
        return 1;
    QCoreApplication::processEvents();

    FirstFrame watch(*showForm);
    app.installEventFilter(&watch);
    double total = 0, worst = 0;
    for (int i = 0; i <= runs; ++i) {
        watch.seen = false;
        const Clock::time_point clicked = Clock::now();
        go->click(); // returns when the show window has closed
        QCoreApplication::processEvents();
        if (!watch.seen)
            return 1;
        const double ms = std::chrono::duration<double, std::milli>(watch.painted - clicked).count();
        if (i == 0)
            continue; // the first run warms the caches and makes the fonts
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("show start mean %.1f max %.1f\n", total / runs, worst);
    show::ClearSlides(doc.Slides);
    return 0;
}
