// bench_smooth prepare IN.sli OUT.sli [--transitions | --transition K:MS]
// bench_smooth analyse LOG REFRESH_HZ
//
// The two halves of scripts/bench-smooth around a real run of the player.
//
// prepare: the show IN.sli, set to play full screen without the play bar
// and to end after its last slide, written as OUT.sli (pictures by name).
// With --transitions every slide also gets a transition of its own in turn
// (1 to 36, 1000 ms) and a pause of 1500 ms, and every third slide a path
// across a fifth of the screen and back. With --transition K:MS every slide
// gets transition K lasting MS ms instead (for a look at one of them).
//
// analyse: the frame log of a show window (LUMIVOX_FRAME_LOG: per presented
// frame its show time, the moment it was on the screen and the ms it took
// to make, until it was handed to the window; the rest, up to the moment
// it was on the screen, is the painting; a refresh at which the window had
// nothing new to show is marked "same"). Presented frames less than 100 ms
// apart with no "same" refresh between them belong to one run of movement
// (a transition or a picture on its path); their rate is the frames per
// second. A refresh is late when the window comes to it more than 1.5
// refreshes after it came to the one before, whether it then shows a new
// frame or not (a slide standing still, or a path at its end until the
// slide changes at the show's next tick, needs none), or when its new frame
// reaches the screen more than a refresh after the window came to it.
// Prints per log:
//
//   frames 1234 make mean 3.1 max 7.4 ms; paint mean 2.0 max 4.1 ms; moving 20.1 s at 59.8 fps;
//   late 0 (over 1.5 refreshes); longest step 17.0 ms

#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/slide.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int prepare(const QString& in, const QString& out, bool transitions, int effect, int transTime)
{
    show::ShowDocument doc;
    if (!show::OpenFile(doc, in)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(in));
        return 1;
    }
    doc.Settings.FullScreen = true;
    doc.Settings.PlayBar = false;
    doc.Settings.EndMode = show::emQuit;
    if (transitions) {
        for (uint32_t i = 0; i < doc.Slides.Count(); ++i) {
            auto* s = show::ElementAt<show::TSlideRecord>(doc.Slides, i);
            s->Effect = 1 + int32_t(i % 36);
            s->TransTime = 1000;
            s->PauseTime = 1500;
            s->CollageMember = 0;
            s->PictureVisible = 1;
            if (i % 3 == 2 && s->Nodes) {
                s->Frame = {100, 100, 800, 800};
                *static_cast<show::TNodePoint*>(s->Nodes->Add()) = {200, 60};
                *static_cast<show::TNodePoint*>(s->Nodes->Add()) = {0, 0};
            }
        }
    }
    for (uint32_t i = 0; effect > 0 && i < doc.Slides.Count(); ++i) {
        auto* s = show::ElementAt<show::TSlideRecord>(doc.Slides, i);
        s->Effect = effect;
        s->TransTime = transTime;
        s->PauseTime = 1000;
    }
    if (!show::SaveFile(doc, out, true)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

int analyse(const QString& path, double hz)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "no frame log %s\n", qPrintable(path));
        return 1;
    }
    struct Frame {
        double show, presented, make;
        bool same; // nothing new was shown
    };
    std::vector<Frame> frames;
    while (!file.atEnd()) {
        Frame f{};
        char mark[8] = {};
        const int fields = std::sscanf(file.readLine().constData(), "%lf %lf %lf %7s", &f.show, &f.presented, &f.make, mark);
        f.same = fields == 4 && std::strcmp(mark, "same") == 0;
        if (fields >= 3)
            frames.push_back(f);
    }
    if (frames.empty()) {
        std::printf("frames 0\n");
        return 1;
    }
    const double interval = 1000.0 / (hz > 1 ? hz : 60.0);
    double makeSum = 0, makeMax = 0, paintSum = 0, paintMax = 0, moving = 0, longest = 0;
    int64_t shown = 0, movingFrames = 0, late = 0;
    const Frame* last = nullptr; // the last refresh
    for (const Frame& f : frames) {
        // The window's pace: from one refresh it came to to the next, and
        // from there to the screen.
        if (last && f.show - last->show < 100) {
            const double step = f.show - last->show;
            longest = std::max(longest, step);
            if (step > 1.5 * interval || (!f.same && f.presented - f.show > interval))
                ++late;
            // Movement: new frames one after the other.
            if (!f.same && !last->same) {
                moving += f.presented - last->presented;
                ++movingFrames;
            }
        }
        last = &f;
        if (f.same)
            continue;
        ++shown;
        makeSum += f.make;
        makeMax = std::max(makeMax, f.make);
        const double paint = f.presented - f.show - f.make;
        paintSum += paint;
        paintMax = std::max(paintMax, paint);
    }
    if (shown == 0) {
        std::printf("frames 0\n");
        return 1;
    }
    std::printf("frames %lld make mean %.2f max %.2f ms; paint mean %.2f max %.2f ms; moving %.1f s at %.1f fps; late %lld (over 1.5 refreshes); "
                "longest step %.1f ms\n",
                static_cast<long long>(shown), makeSum / double(shown), makeMax, paintSum / double(shown), paintMax,
                moving / 1000.0,
                moving > 0 ? double(movingFrames) * 1000.0 / moving : 0.0, static_cast<long long>(late), longest);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("prepare")) {
        const show::PictureStoreSession store;
        const qsizetype one = args.indexOf(QStringLiteral("--transition"));
        const QStringList chosen = one > 0 && one + 1 < args.size() ? args[one + 1].split(u':') : QStringList();
        // A show's bare file name would be looked for beside the program.
        return prepare(QFileInfo(args[1]).absoluteFilePath(), QFileInfo(args[2]).absoluteFilePath(),
                       args.contains(QStringLiteral("--transitions")),
                       chosen.size() == 2 ? chosen[0].toInt() : 0, chosen.size() == 2 ? chosen[1].toInt() : 0);
    }
    if (args.size() == 3 && args[0] == QLatin1String("analyse"))
        return analyse(args[1], args[2].toDouble());
    std::fprintf(stderr, "usage: bench_smooth prepare IN.sli OUT.sli [--transitions] | analyse LOG HZ\n");
    return 2;
}
