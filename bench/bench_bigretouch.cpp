// bench_bigretouch [WIDTH HEIGHT]
//
// The retouch view on a 100-megapixel photo (12248 x 8165, made here, or
// the given size): an effect ("Weichzeichnen", kept) and a quarter turn to
// the left, each through the editor's main window in a process of its own,
// so that each has its own peak memory (getrusage maxrss). For comparison,
// in the same run: a process that only makes the photo (what the window and
// the photo take before any command), the effect as it was made with two
// full-size copies (without the window), and ImageMagick's convert turning
// the same photo from and to a PPM file, beside convert only reading and
// writing that file:
//
//   photo only (window)             0.00 s     346.6 MB
//   effect (window)                 0.74 s     633.0 MB
//   quarter turn (window)           0.48 s     633.0 MB
//   ...
//   convert -rotate -90             2.31 s    1535.8 MB
//
// Times are wall-clock seconds of the command alone (convert: the whole
// run); memory is the process's maximum resident set.

#include "bench/ppm.h"
#include "editor/mainform.h"
#include "editor/retouchpage.h"
#include "filters/convolve.h"
#include "filters/filterrecord.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/slide.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 24-bit photo with smooth colour ramps, so no two rows are alike.
raster::TDibRecord makePhoto(int width, int height)
{
    raster::TDibRecord dib{};
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    if (!dib.Bits)
        return dib;
    for (int t = 0; t < height; ++t) {
        uint8_t* row = raster::DibRow(dib, t);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x / 16 + t % 7);
            row[3 * x + 1] = uint8_t(t / 12 + 70);
            row[3 * x + 2] = uint8_t((x + t) / 28);
        }
    }
    return dib;
}

// One command of the retouch page on the photo in the main window; the
// seconds it took, or a negative number when it failed.
double throughWindow(int argc, char** argv, int width, int height, const char* action)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    editor::TMainForm form({}, folder.path());
    raster::TDibRecord photo = makePhoto(width, height);
    if (!photo.Bits)
        return -1;
    show::AddNewSlide(form.document(), photo, QStringLiteral("foto.jpg"));
    form.UpdateListBox();
    form.SetReviewIndex(1);
    form.resize(1000, 700);
    form.show();
    auto* pictures = form.findChild<QTabWidget*>(QStringLiteral("BilderPages"));
    auto* page = form.findChild<editor::RetouchPage*>(QStringLiteral("RetouchPage"));
    if (!pictures || !page)
        return -1;
    pictures->setCurrentWidget(page);
    app.processEvents();
    double seconds = 0;
    if (action) {
        auto* command = page->findChild<QAction*>(QLatin1String(action));
        if (!command)
            return -1;
        platform::MessageBoxScript boxes;
        boxes.answer(platform::MsgAnswer::Yes);
        const auto start = Clock::now();
        command->trigger();
        seconds = secondsSince(start);
    }
    show::ClearSlides(form.document().Slides);
    return seconds;
}

// The effect as it was made before: a kept work copy and a second one made
// by the convolution.
double effectWithTwoCopies(int width, int height)
{
    raster::DibGuard photo(makePhoto(width, height));
    if (!photo)
        return -1;
    const auto start = Clock::now();
    raster::DibGuard work;
    if (!filters::makePaddedCopy(photo.get(), work))
        return -1;
    filters::DibFilter(photo.get(), filters::retouchEffects()[0], {});
    return secondsSince(start);
}

struct Run {
    double seconds = -1;
    double megabytes = 0;
};

// Runs program with arguments in a process of its own: its wall-clock
// time, or the seconds it printed, and its peak memory.
Run runProcess(const std::vector<std::string>& arguments, bool printsSeconds)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string printed;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Run run;
    run.seconds = printsSeconds ? std::atof(printed.c_str()) : secondsSince(start);
    run.megabytes = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return run;
}

void print(const char* what, const Run& run)
{
    if (run.seconds < 0)
        std::printf("%-28s failed\n", what);
    else
        std::printf("%-28s %7.2f s %9.1f MB\n", what, run.seconds, run.megabytes);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // A child process: one job, its seconds on standard output.
    if (argc == 5 && std::strcmp(argv[1], "--job") == 0) {
        const std::string job = argv[2];
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        double seconds = -1;
        if (job == "photo")
            seconds = throughWindow(1, argv, width, height, nullptr);
        else if (job == "effect")
            seconds = throughWindow(1, argv, width, height, "Effekt0");
        else if (job == "turn")
            seconds = throughWindow(1, argv, width, height, "N90nachlinksrotieren1");
        else if (job == "effect-two-copies")
            seconds = effectWithTwoCopies(width, height);
        else if (job == "bare-photo")
            seconds = raster::DibGuard(makePhoto(width, height)) ? 0 : -1;
        else if (job.rfind("ppm=", 0) == 0)
            seconds = bench::writePpm(job.c_str() + 4, raster::DibGuard(makePhoto(width, height)).get()) ? 0 : -1;
        std::printf("%.4f\n", seconds);
        return seconds < 0 ? 1 : 0;
    }
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: bench_bigretouch [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::string width = argc == 3 ? argv[1] : "12248";
    const std::string height = argc == 3 ? argv[2] : "8165";
    const std::string self = argv[0];
    const auto job = [&](const char* name) {
        return runProcess({self, "--job", name, width, height}, true);
    };
    std::printf("retouch view on %s x %s (24 bits)\n", width.c_str(), height.c_str());
    print("photo only (window)", job("photo"));
    print("effect (window)", job("effect"));
    print("quarter turn (window)", job("turn"));
    print("photo only (no window)", job("bare-photo"));
    print("effect, two copies (before)", job("effect-two-copies"));

    QTemporaryDir folder;
    const std::string in = (folder.path() + QStringLiteral("/in.ppm")).toStdString();
    const std::string out = (folder.path() + QStringLiteral("/out.ppm")).toStdString();
    if (job(("ppm=" + in).c_str()).seconds < 0) {
        std::printf("could not write %s\n", in.c_str());
        return 1;
    }
    // The distribution's resource policy stops convert far below 100
    // megapixels; a policy of our own lets it use memory as we do.
    QFile policy(folder.path() + QStringLiteral("/policy.xml"));
    if (policy.open(QIODevice::WriteOnly)) {
        policy.write("<policymap>\n"
                     "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                     "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                     "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                     "</policymap>\n");
        policy.close();
        setenv("MAGICK_CONFIGURE_PATH", folder.path().toLocal8Bit().constData(), 1);
    }
    print("convert read+write", runProcess({"convert", in, out}, false));
    print("convert -rotate -90", runProcess({"convert", in, "-rotate", "-90", out}, false));
    return 0;
}
