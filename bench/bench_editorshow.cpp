// bench_editorshow SHOW.sli [SHOW_SECONDS [PAUSE_MS [QUIET_MS]]]
//
// The editor with a big show, in one process, the way a user goes through
// it: the main window opens the show; the page "Sichten" is scrolled from
// top to bottom one viewport at a time, each step painted and given the
// time for its thumbnails to arrive; every slide is selected once on "Bild
// Einstellungen", the slide preview painting after each; then "Show
// starten" plays the show in real time for SHOW_SECONDS (default 20) with
// every slide's pause set to PAUSE_MS (default 1000) before.
//
// A timer firing every 5 ms on the window's thread tells how long the
// event loop was kept from running: the largest gap between its firings,
// with what was being done then, is the longest freeze a user would see.
// Per phase it prints the wall time, the work done, the longest freeze,
// the freezes over 50 ms, the peak resident memory of the phase and the
// most bytes of decoded pictures the picture store held; at the end the
// peak resident memory of the whole run (getrusage) and the five longest
// freezes.
//
// After a step of "Sichten", events are processed until the picture
// store's decoded bytes and the grid's paints have not changed for
// QUIET_MS (default 300; at most 30 s a step): whatever the program does
// in the background to bring the thumbnails has then arrived. "arrived
// after" is the time from the step to the last change. The thumbnails in
// view are then checked on the screen (outside the freeze count): a cell
// whose picture is still the background is counted as missing. After a
// selection events are processed the same way with the store's bytes
// alone, for at least 60 ms and a quiet time of at most 100 ms.
//
// The show file is only read: message boxes are answered "No" and listed
// at the end.
// No peer program does this; the figures are absolute ones. The script
// scripts/bench-editorshow runs it with a 1920 x 1080 offscreen screen.

#include "editor/mainform.h"
#include "editor/reviewgrid.h"
#include "platform/msgbox.h"
#include "show/picturestore.h"
#include "show/showform.h"
#include "show/slide.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double megabytes(uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the high-water mark of the resident memory again from what is
// held now.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Figures {
    double median = 0;
    double worst = 0;
    double total = 0;
};

Figures figures(std::vector<double> ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    f.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    f.worst = ms.back();
    for (double m : ms)
        f.total += m;
    return f;
}

// A freeze: a gap between two firings of the 5 ms timer.
struct Freeze {
    double ms = 0;
    double at = 0; // seconds from the phase's start to the freeze's start
    QString phase;
    QString doing;
};

// The 5 ms timer and what it saw, per phase.
class LoopWatch : public QObject {
public:
    static constexpr int IntervalMs = 5;
    // Gaps over this count as freezes a user notices.
    static constexpr double NoticedMs = 50;

    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(IntervalMs);
        connect(&m_timer, &QTimer::timeout, this, &LoopWatch::fired);
    }

    struct Phase {
        QString name;
        Clock::time_point start;
        double wallMs = 0;
        Freeze longest;
        int noticed = 0;
        double noticedMs = 0;
        long peakRssKb = 0;
        uint64_t peakDecoded = 0;
        QStringList lines; // what the phase itself reports
    };

    // What is being done now; a gap is put down to what is being done when
    // the timer fires again. describe, when given, is asked at every firing
    // instead, and a gap across a change reads "before -> after".
    void setDoing(const QString& doing) { m_doing = doing; }
    void setDescribe(std::function<QString()> describe)
    {
        m_describe = std::move(describe);
        m_described = m_describe ? m_describe() : QString();
    }
    // Called at every firing (the show phase counts its slide changes).
    void setOnFire(std::function<void()> onFire) { m_onFire = std::move(onFire); }

    void beginPhase(const QString& name)
    {
        show::PictureStore::instance().resetPeak();
        resetPeakRss();
        m_phases.push_back(Phase{name, Clock::now(), 0, {}, 0, 0, 0, 0, {}});
        m_doing = name;
        resume();
    }
    Phase& endPhase()
    {
        pause();
        Phase& p = m_phases.back();
        p.wallMs = msBetween(p.start, Clock::now());
        p.peakRssKb = statusKb("VmHWM");
        p.peakDecoded = show::PictureStore::instance().peakDecodedBytes();
        setDescribe({});
        setOnFire({});
        return p;
    }
    Phase& phase() { return m_phases.back(); }
    const std::vector<Phase>& phases() const { return m_phases; }
    const std::vector<Freeze>& freezes() const { return m_freezes; }

    // Checks that are not the program's work are left out of the count.
    void pause()
    {
        m_timer.stop();
        m_running = false;
    }
    void resume()
    {
        m_last = Clock::now();
        m_running = true;
        m_timer.start();
    }

private:
    void fired()
    {
        if (!m_running)
            return;
        const Clock::time_point now = Clock::now();
        const double gap = msBetween(m_last, now);
        m_last = now;
        QString doing = m_doing;
        if (m_describe) {
            const QString described = m_describe();
            doing = described == m_described ? described : m_described + QStringLiteral(" -> ") + described;
            m_described = described;
        }
        if (m_onFire)
            m_onFire();
        Phase& p = m_phases.back();
        const Freeze freeze{gap, (msBetween(p.start, now) - gap) / 1000, p.name, doing};
        if (gap > p.longest.ms)
            p.longest = freeze;
        if (gap > NoticedMs) {
            ++p.noticed;
            p.noticedMs += gap;
            m_freezes.push_back(freeze);
        }
    }

    QTimer m_timer;
    bool m_running = false;
    Clock::time_point m_last;
    QString m_doing;
    std::function<QString()> m_describe;
    QString m_described;
    std::function<void()> m_onFire;
    std::vector<Phase> m_phases;
    std::vector<Freeze> m_freezes;
};

// Counts the paints of a few widgets, wherever the paint comes from.
class PaintCount : public QObject {
public:
    void watch(QObject* widget) { m_counts[widget] = 0; }
    int count(QObject* widget) const
    {
        const auto it = m_counts.find(widget);
        return it == m_counts.end() ? 0 : it->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto it = m_counts.find(watched);
            if (it != m_counts.end())
                ++it->second;
        }
        return false;
    }

private:
    std::map<QObject*, int> m_counts;
};

// Processes events (sleeping between them; the 5 ms timer wakes the loop)
// until, for quietMs, the store's decoded bytes have not changed and the
// watched widget (if any) has not been painted; at least minMs, at most
// maxMs. Returns the time from start to the last change seen (0: none).
double settle(Clock::time_point start, double minMs, double quietMs, double maxMs, const PaintCount& paints,
              QObject* watched)
{
    const show::PictureStore& store = show::PictureStore::instance();
    uint64_t decoded = store.decodedBytes();
    int painted = watched ? paints.count(watched) : 0;
    Clock::time_point lastChange = Clock::now();
    double changedAt = 0;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::time_point now = Clock::now();
        const uint64_t d = store.decodedBytes();
        const int p = watched ? paints.count(watched) : 0;
        if (d != decoded || p != painted) {
            decoded = d;
            painted = p;
            lastChange = now;
            changedAt = msBetween(start, now);
        }
        const double elapsed = msBetween(start, now);
        if (elapsed >= maxMs)
            break;
        if (elapsed >= minMs && msBetween(lastChange, now) >= quietMs)
            break;
    }
    return changedAt;
}

template <typename T> T* find(QObject& root, const char* name)
{
    T* object = root.findChild<T*>(QLatin1String(name));
    if (!object)
        std::fprintf(stderr, "bench_editorshow: no %s\n", name);
    return object;
}

// Whether the thumbnail of a cell was drawn: some pixel of its picture
// differs from the grid's background.
bool thumbnailDrawn(const QImage& view, const QRect& picture, QRgb background)
{
    const QRect r = picture.intersected(view.rect());
    if (r.isEmpty())
        return true;
    const int stepX = std::max(1, r.width() / 8), stepY = std::max(1, r.height() / 8);
    for (int y = r.top(); y <= r.bottom(); y += stepY)
        for (int x = r.left(); x <= r.right(); x += stepX)
            if ((view.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                return true;
    return false;
}

void printPhase(const LoopWatch::Phase& p, const std::vector<Freeze>& all)
{
    std::printf("editorshow %s: %.1f s; longest freeze %.0f ms (%s, at %.1f s); freezes over %.0f ms: %d, %.1f s in"
                " all; peak RSS %.0f MB; store peak decoded %.0f MB\n",
                qPrintable(p.name), p.wallMs / 1000, p.longest.ms, qPrintable(p.longest.doing), p.longest.at,
                LoopWatch::NoticedMs,
                p.noticed, p.noticedMs / 1000, double(p.peakRssKb) / 1024, megabytes(p.peakDecoded));
    for (const QString& line : p.lines)
        std::printf("editorshow %s:   %s\n", qPrintable(p.name), qPrintable(line));
    std::vector<Freeze> freezes;
    for (const Freeze& f : all)
        if (f.phase == p.name)
            freezes.push_back(f);
    std::sort(freezes.begin(), freezes.end(), [](const Freeze& a, const Freeze& b) { return a.ms > b.ms; });
    QStringList longest;
    for (size_t i = 0; i < std::min<size_t>(6, freezes.size()); ++i)
        longest << QStringLiteral("%1 ms at %2 s (%3)")
                       .arg(freezes[i].ms, 0, 'f', 0)
                       .arg(freezes[i].at, 0, 'f', 1)
                       .arg(freezes[i].doing);
    if (!longest.isEmpty())
        std::printf("editorshow %s:   longest freezes: %s\n", qPrintable(p.name), qPrintable(longest.join("; ")));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 4) {
        std::fprintf(stderr, "usage: bench_editorshow SHOW.sli [SHOW_SECONDS [PAUSE_MS [QUIET_MS]]]\n");
        return 2;
    }
    const QString showFile = QFileInfo(args[0]).absoluteFilePath();
    const int showSeconds = args.size() > 1 ? std::max(1, args[1].toInt()) : 20;
    const int pauseMs = args.size() > 2 ? std::max(0, args[2].toInt()) : 1000;
    const double quietMs = args.size() > 3 ? std::max(20, args[3].toInt()) : 300;
    constexpr double StepMaxMs = 30000;

    // Every message box is answered "No" (no show is saved over) and
    // printed at the end.
    platform::MessageBoxScript messages;
    for (int i = 0; i < 100; ++i)
        messages.answer(platform::MsgAnswer::No);

    LoopWatch watch;
    PaintCount paints;
    app.installEventFilter(&paints);

    editor::TMainForm form{QStringList(), QString()};
    form.CreateStartupForms();
    form.show();
    QCoreApplication::processEvents();
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();

    // --- opening ----------------------------------------------------------
    watch.beginPhase(QStringLiteral("open"));
    watch.setDoing(QStringLiteral("OpenFile"));
    const Clock::time_point openStart = Clock::now();
    const bool opened = form.OpenFile(showFile);
    const double openMs = msBetween(openStart, Clock::now());
    watch.setDoing(QStringLiteral("first paint"));
    form.repaint();
    QCoreApplication::processEvents();
    const double shownMs = msBetween(openStart, Clock::now());
    show::ShowDocument& doc = form.document();
    const int count = int(doc.Slides.Count());
    if (!opened || count == 0) {
        std::fprintf(stderr, "bench_editorshow: %s could not be opened\n", qPrintable(showFile));
        for (const QString& text : messages.texts())
            std::fprintf(stderr, "  %s\n", qPrintable(text));
        return 1;
    }
    watch.phase().lines << QStringLiteral("OpenFile %1 ms, window painted with the show %2 ms")
                               .arg(openMs, 0, 'f', 0)
                               .arg(shownMs, 0, 'f', 0);
    std::printf("editorshow: %s, %d slides, %.0f MB; window %dx%d, screen %dx%d; picture budget %.0f MB\n",
                qPrintable(showFile), count, megabytes(uint64_t(QFileInfo(showFile).size())), form.width(),
                form.height(), screen.width(), screen.height(), megabytes(show::PictureStore::instance().budget()));
    printPhase(watch.endPhase(), watch.freezes());

    auto* mainPages = find<QTabWidget>(form, "MainPages");
    auto* pictureTabs = find<QTabWidget>(form, "BilderPages");
    auto* slideTabs = find<QTabWidget>(form, "DiasPages");
    auto* showTabs = find<QTabWidget>(form, "ShowPages");
    auto* review = find<QScrollArea>(form, "ScrollBox2");
    auto* grid = find<QWidget>(form, "PaintBox2");
    auto* imageBox = find<QTreeWidget>(form, "ImageBox");
    auto* previewPane = find<QWidget>(form, "SlidePreview");
    QWidget* preview = previewPane ? previewPane->findChild<QWidget*>(QStringLiteral("PaintBox1")) : nullptr;
    auto* go = find<QToolButton>(form, "GoBtn1");
    show::TShowForm* showForm = form.ShowForm();
    if (!mainPages || !pictureTabs || !slideTabs || !showTabs || !review || !grid || !imageBox || !preview || !go ||
        !showForm)
        return 1;
    paints.watch(grid);
    paints.watch(preview);

    // --- "Sichten" --------------------------------------------------------
    {
        watch.beginPhase(QStringLiteral("Sichten"));
        watch.setDoing(QStringLiteral("tab Sichten"));
        mainPages->setCurrentIndex(0);
        pictureTabs->setCurrentIndex(2);
        QCoreApplication::processEvents();
        QScrollBar* bar = review->verticalScrollBar();
        QWidget* viewport = review->viewport();
        const int viewHeight = viewport->height();
        std::vector<int> positions;
        for (int y = 0; y < bar->maximum(); y += viewHeight)
            positions.push_back(y);
        positions.push_back(bar->maximum());

        const QRgb background = grid->palette().window().color().rgb();
        const editor::ReviewGrid cells(grid->width(), count);
        std::vector<double> paintMs, arrivedMs;
        int checked = 0, missing = 0, stepsWithMissing = 0;
        for (size_t s = 0; s < positions.size(); ++s) {
            const int y = positions[s];
            watch.setDoing(QStringLiteral("step %1/%2 at y=%3").arg(s + 1).arg(positions.size()).arg(y));
            const Clock::time_point t0 = Clock::now();
            bar->setValue(y);
            viewport->repaint();
            paintMs.push_back(msBetween(t0, Clock::now()));
            arrivedMs.push_back(std::max(paintMs.back(), settle(t0, 0, quietMs, StepMaxMs, paints, grid)));

            // What the user sees now: every thumbnail in view drawn.
            watch.pause();
            const QImage view = grid->grab(QRect(0, y, grid->width(), viewHeight)).toImage();
            int missingHere = 0;
            for (int i = 0; i < count; ++i) {
                if (!cells.cellVisible(i, y, viewHeight))
                    continue;
                const show::PictureHeader size = show::SlidePictureSize(*doc.slide(uint32_t(i)));
                if (!size.valid())
                    continue;
                const QRect picture =
                    editor::thumbnailCell(cells.cellCorner(i), size.Width, size.Height).picture.translated(0, -y);
                if (!view.rect().contains(picture))
                    continue;
                ++checked;
                if (!thumbnailDrawn(view, picture, background))
                    ++missingHere;
            }
            missing += missingHere;
            stepsWithMissing += missingHere > 0;
            watch.resume();
        }
        const Figures paint = figures(paintMs), arrived = figures(arrivedMs);
        LoopWatch::Phase& p = watch.endPhase();
        p.lines << QStringLiteral("%1 steps of %2 px (grid %3 columns, %4 px high)")
                       .arg(positions.size())
                       .arg(viewHeight)
                       .arg(cells.columns())
                       .arg(grid->height());
        p.lines << QStringLiteral("scroll + paint median %1 max %2 ms, %3 s in all")
                       .arg(paint.median, 0, 'f', 1)
                       .arg(paint.worst, 0, 'f', 1)
                       .arg(paint.total / 1000, 0, 'f', 1);
        p.lines << QStringLiteral("thumbnails arrived after median %1 max %2 ms, %3 s in all")
                       .arg(arrived.median, 0, 'f', 0)
                       .arg(arrived.worst, 0, 'f', 0)
                       .arg(arrived.total / 1000, 0, 'f', 1);
        p.lines << QStringLiteral("thumbnails in view checked %1, missing after waiting %2 (in %3 steps)")
                       .arg(checked)
                       .arg(missing)
                       .arg(stepsWithMissing);
        printPhase(p, watch.freezes());
    }

    // --- "Bild Einstellungen" ---------------------------------------------
    {
        watch.beginPhase(QStringLiteral("Bild Einstellungen"));
        watch.setDoing(QStringLiteral("tab Dias"));
        mainPages->setCurrentIndex(1);
        slideTabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // At least one tick of the preview's 50 ms timer after each
        // selection, so that its composing again is part of the figure;
        // the preview paints on every tick, so only the store's bytes tell
        // when it is done, and a shorter quiet time keeps a thousand
        // selections within minutes.
        constexpr double DwellMs = 60;
        const double selectionQuietMs = std::min(quietMs, 100.0);
        std::vector<double> selectMs, settledMs;
        const int paintsBefore = paints.count(preview);
        const int rows = imageBox->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            watch.setDoing(QStringLiteral("slide %1/%2").arg(i + 1).arg(rows));
            const Clock::time_point t0 = Clock::now();
            imageBox->setCurrentItem(imageBox->topLevelItem(i), 0, QItemSelectionModel::ClearAndSelect);
            selectMs.push_back(msBetween(t0, Clock::now()));
            settledMs.push_back(std::max(selectMs.back(), settle(t0, DwellMs, selectionQuietMs, StepMaxMs, paints, nullptr)));
        }
        const Figures select = figures(selectMs), settled = figures(settledMs);
        LoopWatch::Phase& p = watch.endPhase();
        p.lines << QStringLiteral("%1 selections; selection (the preview composed) median %2 max %3 ms, %4 s in all")
                       .arg(rows)
                       .arg(select.median, 0, 'f', 1)
                       .arg(select.worst, 0, 'f', 1)
                       .arg(select.total / 1000, 0, 'f', 1);
        p.lines << QStringLiteral("store quiet after median %1 max %2 ms; preview painted %3 times")
                       .arg(settled.median, 0, 'f', 0)
                       .arg(settled.worst, 0, 'f', 0)
                       .arg(paints.count(preview) - paintsBefore);
        printPhase(p, watch.freezes());
    }

    // --- the show ---------------------------------------------------------
    {
        for (int i = 0; i < count; ++i)
            doc.slide(uint32_t(i))->PauseTime = pauseMs;
        doc.Settings.FullScreen = true;
        watch.beginPhase(QStringLiteral("Show"));
        watch.setDoing(QStringLiteral("tab Show"));
        mainPages->setCurrentIndex(2);
        showTabs->setCurrentIndex(0);
        QCoreApplication::processEvents();

        QObject* showBox = showForm->findChild<QWidget*>(QStringLiteral("ShowPaintBox1"));
        if (showBox)
            paints.watch(showBox);
        int changes = 0;
        int32_t lastIndex = -1;
        watch.setDescribe([&] {
            const show::ShowPlayback* playback = showForm->playback();
            return playback ? QStringLiteral("slide %1").arg(playback->CurrentIndex + 1) : QStringLiteral("starting");
        });
        watch.setOnFire([&] {
            const show::ShowPlayback* playback = showForm->playback();
            if (!playback)
                return;
            if (lastIndex >= 0 && playback->CurrentIndex != lastIndex)
                ++changes;
            lastIndex = playback->CurrentIndex;
        });
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, showForm, [showForm] { showForm->ExitBtnClick(); });
        end.start(showSeconds * 1000);
        const Clock::time_point t0 = Clock::now();
        go->click(); // returns when the show window has closed
        const double playedMs = msBetween(t0, Clock::now());
        end.stop();
        const int frames = showBox ? paints.count(showBox) : 0;
        watch.setDoing(QStringLiteral("after the show"));
        QCoreApplication::processEvents();
        LoopWatch::Phase& p = watch.endPhase();
        p.lines << QStringLiteral("played %1 s (%2 x %3, pause %4 ms): %5 slide changes, %6 paints of the show (%7 a second)")
                       .arg(playedMs / 1000, 0, 'f', 1)
                       .arg(showForm->width())
                       .arg(showForm->height())
                       .arg(pauseMs)
                       .arg(changes)
                       .arg(frames)
                       .arg(playedMs > 0 ? frames * 1000.0 / playedMs : 0.0, 0, 'f', 1);
        printPhase(p, watch.freezes());
    }

    // Background work still running ends before the window goes.
    settle(Clock::now(), 0, quietMs, StepMaxMs, paints, nullptr);

    // --- the whole run ----------------------------------------------------
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    uint64_t peakDecoded = 0;
    for (const LoopWatch::Phase& p : watch.phases())
        peakDecoded = std::max(peakDecoded, p.peakDecoded);
    std::vector<Freeze> freezes = watch.freezes();
    std::sort(freezes.begin(), freezes.end(), [](const Freeze& a, const Freeze& b) { return a.ms > b.ms; });
    std::printf("editorshow whole run: peak RSS %.0f MB (ru_maxrss); store peak decoded %.0f MB of a budget of %.0f MB;"
                " freezes over %.0f ms: %zu\n",
                double(usage.ru_maxrss) / 1024, megabytes(peakDecoded),
                megabytes(show::PictureStore::instance().budget()), LoopWatch::NoticedMs, freezes.size());
    for (size_t i = 0; i < std::min<size_t>(5, freezes.size()); ++i)
        std::printf("editorshow longest freeze %zu: %.0f ms in %s at %.1f s, %s\n", i + 1, freezes[i].ms,
                    qPrintable(freezes[i].phase), freezes[i].at, qPrintable(freezes[i].doing));
    const QStringList shown = messages.texts();
    for (const QString& text : shown)
        std::printf("editorshow message shown: %s\n", qPrintable(text.simplified()));
    return 0;
}
