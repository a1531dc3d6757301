// bench_autosave WORK_DIR PHOTO...
//
// An autosave of a big show beside a full save of it, in one run: the
// photos (JPEGs) are written into a show file WORK_DIR/show.sli (their
// bytes as they are, nothing decoded), the show is opened, one slide's
// picture is changed in place (as retouching does) and its comment too,
// and then
// - the autosave writes it (editor::Autosaver, its write on its own
//   thread) while this thread runs an event loop with a 1 ms timer;
// - SaveFile saves it to WORK_DIR/full.sli, its idle call standing for
//   the event loop.
// Prints one line for each:
//
//   autosave: T ms, B MB written (data D kB), longest stall S ms (snapshot W ms), peak extra P MB
//   full save: T ms, B MB written, longest stall S ms, peak extra P MB
//
// (written: bytes the process wrote, from /proc/self/io; data: the
// recovery data file itself; longest stall: the longest gap between two
// turns of the event loop, the snapshot on the window's thread included,
// which is also given alone;
// peak extra: the most memory beyond what the opened show held, from the
// process's high-water mark). scripts/bench-autosave runs it.

#include "editor/autosave.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

// Bytes the process has handed to write calls so far.
qint64 writtenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// Starts the high-water mark again from the memory held now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The show file of the photos, their bytes as they are.
bool makeShow(const QStringList& photos, const QString& path)
{
    // A picture of a file keeps it open: one per photo.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    show::ShowDocument made;
    for (const QString& photo : photos) {
        const std::shared_ptr<show::SourceFile> file = show::SourceFile::open(photo);
        if (!file)
            return false;
        const qint64 size = QFileInfo(photo).size();
        std::vector<uint8_t> head(size_t(std::min<qint64>(size, 256 << 10)));
        if (!file->read(0, head.data(), head.size()))
            return false;
        const show::PictureHeader header = show::ReadPictureSize(head, show::kShowPictureJpeg);
        show::TSlideRecord* slide = show::AddBlankSlide(made);
        slide->Picture = show::StoreFileRange(file, 0, size, show::kShowPictureJpeg, header);
        if (!slide->Picture)
            return false;
        show::SetNewSlideValues(*slide);
        show::SetString(slide->FileName, photo);
    }
    return show::SaveFile(made, path, false);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_autosave WORK_DIR PHOTO...\n");
        return 2;
    }
    const show::PictureStoreSession store;
    platform::MessageBoxScript quiet;
    const QString work = args[0];
    const QString showPath = work + QStringLiteral("/show.sli");
    const Clock::time_point made = Clock::now();
    if (!makeShow(args.mid(1), showPath)) {
        std::fprintf(stderr, "bench_autosave: cannot make the show of the photos\n");
        return 1;
    }
    std::fprintf(stderr, "bench_autosave: show of %lld photos made in %.1f s (%.0f MB)\n", qlonglong(args.size() - 1),
                 msSince(made) / 1000, double(QFileInfo(showPath).size()) / 1048576.0);

    show::ShowDocument document;
    if (!show::OpenFile(document, showPath))
        return 1;
    // One slide retouched: its picture exists only as pixels now.
    const uint32_t changed = document.Slides.Count() / 2;
    {
        show::PictureHold hold = show::FullPicture(*document.slide(changed));
        if (!hold)
            return 1;
        raster::TDibRecord& dib = hold.editable();
        for (int y = 0; y < raster::DibHeight(dib); y += 2)
            raster::DibRow(dib, y)[0] ^= 0xFF;
    }
    show::PictureChanged(*document.slide(changed));
    show::SetString(document.slide(changed)->Comment, QStringLiteral("retuschiert"));

    // --- the autosave ---
    editor::Autosaver saver(document, [] { return QStringLiteral("show.sli"); });
    if (!saver.hasSlot())
        return 1;
    const long heldKb = statusKb("VmRSS");
    resetPeak();
    const qint64 written0 = writtenBytes();
    double longest = 0;
    Clock::time_point last = Clock::now();
    const Clock::time_point t0 = last;
    double autosaveMs = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (!saver.busy()) {
            autosaveMs = msSince(t0);
            app.quit();
        }
    });
    beat.start();
    double startMs = 0; // the part on the window's thread
    QTimer::singleShot(0, [&] {
        const Clock::time_point s0 = Clock::now();
        saver.changed();
        saver.writeNow();
        startMs = msSince(s0);
    });
    app.exec();
    beat.stop();
    saver.waitUntilWritten();
    const qint64 autosaveBytes = writtenBytes() - written0;
    const long autosavePeak = statusKb("VmHWM") - heldKb;
    const qint64 dataBytes = QFileInfo(saver.slot()->folder() + QStringLiteral("/recovery.dat")).size();
    if (!saver.slot()->hasData()) {
        std::fprintf(stderr, "bench_autosave: the autosave was not written\n");
        return 1;
    }
    std::printf("autosave: %.1f ms, %.2f MB written (data %.1f kB), longest stall %.1f ms (snapshot %.1f ms), peak "
                "extra %.1f MB\n",
                autosaveMs, double(autosaveBytes) / 1048576.0, double(dataBytes) / 1024.0, longest, startMs,
                double(autosavePeak) / 1024.0);

    // --- the full save of the same show ---
    resetPeak();
    const qint64 written1 = writtenBytes();
    double longestBusy = 0;
    last = Clock::now();
    const Clock::time_point t1 = last;
    const auto idle = [&] {
        const Clock::time_point now = Clock::now();
        longestBusy = std::max(longestBusy, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    if (!show::SaveFile(document, work + QStringLiteral("/full.sli"), false, nullptr, idle))
        return 1;
    const double saveMs = msSince(t1);
    idle();
    std::printf("full save: %.1f ms, %.2f MB written, longest stall %.1f ms, peak extra %.1f MB\n", saveMs,
                double(writtenBytes() - written1) / 1048576.0, longestBusy, double(statusKb("VmHWM") - heldKb) / 1024.0);
    saver.saved();
    saver.closedNormally();
    show::ClearSlides(document.Slides);
    return 0;
}
