// A show file saved by lumivox-tool while the tool is killed outright, at
// points spread over its whole run: the file is always either the show as
// it was or the show as a completed run writes it, and it opens. The
// picture store's files of the killed runs do not stay behind.

#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/intake.h"
#include "show/showfile.h"
#include "tests/testutil.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Kills the tool when it is due, or lets it finish.
struct Kill {
    enum Kind { Never, AfterMs, WhenWritten } kind = Never;
    int ms = 0;           // AfterMs: milliseconds from the start
    qint64 written = 0;   // WhenWritten: bytes of the new show file
    QString folder;       // WhenWritten: where the show is written
};

// Milliseconds from the tool's start to its kill, over the start of the
// program, the reading of the show and the pictures, and to past the end
// of the run on an unloaded machine.
constexpr int kDelays[] = {0, 2, 5, 10, 20, 35, 50, 70, 90, 500};
// Kills in the middle of the save, wherever the machine's speed puts it:
// once the new show file holds this share of the whole show's bytes (0:
// as soon as it is there; 1: written completely, not necessarily put in
// place yet).
constexpr double kShares[] = {0, 0.2, 0.4, 0.6, 0.8, 1.0};

// The size of the file the process has open in folder itself (not in a
// folder below it), other than those in known: the new show file, which
// has no name of its own until it takes the show's place. -1 when there
// is none.
qint64 newFileSize(qint64 pid, const QString& folder, const QStringList& known)
{
    const QByteArray fds = QByteArray("/proc/") + QByteArray::number(pid) + "/fd";
    DIR* dir = ::opendir(fds.constData());
    if (!dir)
        return -1;
    qint64 size = -1;
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray link = fds + '/' + entry->d_name;
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArray path(target, n);
        if (!path.startsWith(prefix) || path.indexOf('/', prefix.size()) >= 0 ||
            known.contains(QFile::decodeName(path)))
            continue;
        struct stat st {};
        if (::stat(link.constData(), &st) == 0 && S_ISREG(st.st_mode))
            size = std::max<qint64>(size, st.st_size);
    }
    ::closedir(dir);
    return size;
}

// How a run of the tool ended.
enum class Ended { Completed, Failed, Killed };

// Runs the tool with the picture store in cache, killed as kill says.
Ended runTool(const QStringList& args, const QString& cache, const Kill& kill = {})
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    tool.setProcessEnvironment(environment);
    const auto started = std::chrono::steady_clock::now();
    tool.start(QStringLiteral(LUMIVOX_TOOL), args);
    if (!tool.waitForStarted(30000)) {
        ADD_FAILURE() << "the tool did not start";
        return Ended::Failed;
    }
    if (kill.kind == Kill::AfterMs) {
        std::this_thread::sleep_until(started + std::chrono::milliseconds(kill.ms));
        tool.kill(); // SIGKILL; nothing when it has ended already
    } else if (kill.kind == Kill::WhenWritten) {
        const QStringList known = args.mid(1);
        const auto deadline = started + std::chrono::seconds(60);
        while (!tool.waitForFinished(0) && std::chrono::steady_clock::now() < deadline) {
            if (newFileSize(tool.processId(), kill.folder, known) >= kill.written) {
                tool.kill();
                break;
            }
        }
    }
    if (tool.state() != QProcess::NotRunning && !tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished(10000);
        ADD_FAILURE() << "the tool did not end";
        return Ended::Failed;
    }
    if (tool.exitStatus() == QProcess::CrashExit)
        return Ended::Killed;
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.exitCode() == 0 ? Ended::Completed : Ended::Failed;
}

// Every way of killing the tool, for a show of the given size.
std::vector<Kill> kills(const QString& folder, qint64 showSize)
{
    std::vector<Kill> out;
    for (const int ms : kDelays)
        out.push_back({Kill::AfterMs, ms, 0, {}});
    for (const double share : kShares)
        out.push_back({Kill::WhenWritten, 0, qint64(share * double(showSize)), folder});
    return out;
}

std::string describe(const Kill& kill, qint64 showSize)
{
    if (kill.kind == Kill::AfterMs)
        return "killed after " + std::to_string(kill.ms) + " ms";
    return "killed with " + std::to_string(kill.written * 100 / std::max<qint64>(showSize, 1)) +
           "% of the new show written";
}

// The number of slides of the show at path; -1 when it does not open.
int slidesOf(const QString& path)
{
    platform::MessageBoxScript quiet;
    show::ShowDocument document;
    if (!show::OpenFile(document, path))
        return -1;
    const int count = int(document.Slides.Count());
    show::ClearSlides(document.Slides);
    return count;
}

QStringList storeFiles(const QString& cache)
{
    return QDir(cache + QStringLiteral("/lumivox")).entryList({QStringLiteral("*.pic")}, QDir::Files);
}

} // namespace

TEST(StoreAcceptance, AShowSavedWhileTheToolIsKilledIsTheOldOrTheNewShow)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache));
    // Pictures of noise, so the files are big enough for the save to take
    // a while: about half a megabyte each.
    constexpr int kAdded = 24;
    QStringList pictures;
    for (int i = 0; i < kAdded + 2; ++i) {
        raster::DibGuard picture(testutil::patternImage(640, 480, 24, uint32_t(i + 1)));
        raster::EncodeOptions options;
        options.format = raster::FormatJIF;
        options.jpegQuality = 90;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(raster::encodeImage(picture.get(), raster::FormatJIF, bytes, options), raster::ImageError::None);
        pictures << dir.filePath(QStringLiteral("bild%1.jpg").arg(i + 1));
        testutil::writeFile(pictures.last(),
                            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    // The show before: two slides.
    const QString showPath = dir.filePath(QStringLiteral("urlaub.sli"));
    {
        show::ShowDocument made;
        for (int i = 0; i < 2; ++i) {
            show::LoadedPicture loaded = show::LoadPicture(pictures[kAdded + i]);
            ASSERT_TRUE(show::AddPictureSlide(made, loaded, pictures[kAdded + i]));
        }
        ASSERT_TRUE(show::SaveFile(made, showPath, false));
        show::ClearSlides(made.Slides);
    }
    const QByteArray before = testutil::readFile(showPath);
    const QStringList addArgs = QStringList{QStringLiteral("add"), showPath} + pictures.mid(0, kAdded);

    // The show a completed run writes.
    ASSERT_EQ(runTool(addArgs, cache), Ended::Completed);
    const QByteArray after = testutil::readFile(showPath);
    ASSERT_NE(after, before);
    ASSERT_EQ(slidesOf(showPath), kAdded + 2);

    for (const Kill& kill : kills(dir.path(), after.size())) {
        SCOPED_TRACE("add " + describe(kill, after.size()));
        testutil::writeFile(showPath, before);
        ASSERT_NE(runTool(addArgs, cache, kill), Ended::Failed);
        const QByteArray now = testutil::readFile(showPath);
        EXPECT_TRUE(now == before || now == after) << "a show of " << now.size() << " bytes";
        EXPECT_EQ(slidesOf(showPath), now == after ? kAdded + 2 : 2);
    }

    // resave: the target is the source's show or the target as it was.
    const QString source = dir.filePath(QStringLiteral("quelle.sli"));
    const QString target = dir.filePath(QStringLiteral("ziel.sli"));
    testutil::writeFile(source, after);
    const QStringList resaveArgs{QStringLiteral("resave"), source, target};
    testutil::writeFile(target, before);
    ASSERT_EQ(runTool(resaveArgs, cache), Ended::Completed);
    ASSERT_EQ(testutil::readFile(target), after);
    for (const Kill& kill : kills(dir.path(), after.size())) {
        SCOPED_TRACE("resave " + describe(kill, after.size()));
        testutil::writeFile(target, before);
        ASSERT_NE(runTool(resaveArgs, cache, kill), Ended::Failed);
        const QByteArray now = testutil::readFile(target);
        EXPECT_TRUE(now == before || now == after) << "a show of " << now.size() << " bytes";
        EXPECT_EQ(slidesOf(target), now == after ? kAdded + 2 : 2);
        EXPECT_EQ(testutil::readFile(source), after);
    }

    // The pictures the killed runs had put into the store are cleared away
    // by the next run.
    ASSERT_EQ(runTool(resaveArgs, cache), Ended::Completed);
    EXPECT_EQ(storeFiles(cache), QStringList());
}
