// A show edited, autosaved and saved by a program that is killed outright
// at random moments: every time the show file opens as one of its saves,
// the recovery data is either absent (a save made it unneeded) or loads
// whole, with every change up to at least the last autosave that was
// complete, and nothing else is left in the show's folder.

#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/recovery.h"
#include "show/showfile.h"
#include "tests/programs/churn.h"
#include "tests/statehome.h"
#include "tests/testutil.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

constexpr int kSlides = 40;
constexpr int kRuns = 50;

// The colour of the middle of the picture's upper half, as 0x00BBGGRR.
uint32_t upperColour(const show::TSlideRecord& slide)
{
    const show::PictureHold hold = show::FullPicture(slide);
    if (!hold)
        return 0xFFFFFFFF;
    const std::vector<uint8_t> rgb = testutil::rgbPixels(hold.dib());
    const int width = raster::DibWidth(hold.dib());
    const size_t at = (size_t(raster::DibHeight(hold.dib()) / 4) * size_t(width) + size_t(width / 2)) * 3;
    return uint32_t(rgb[at]) | uint32_t(rgb[at + 1]) << 8 | uint32_t(rgb[at + 2]) << 16;
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

// The last change a show holds (0: none), after checking that the show is
// exactly the one the changes up to it make of the base show: every
// slide's comment and picture as the last change to it left them.
int changesIn(const show::ShowDocument& show, const std::vector<uint32_t>& baseColours, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(int(show.Slides.Count()), kSlides);
    if (int(show.Slides.Count()) != kSlides)
        return -1;
    static const QRegularExpression pattern(QString::fromUtf8("^\u00c4nderung (\\d+)$"));
    int last = 0;
    for (int s = 0; s < kSlides; ++s) {
        const QRegularExpressionMatch m = pattern.match(show::StringText(show.slide(uint32_t(s))->Comment));
        if (m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    }
    for (int s = 0; s < kSlides; ++s) {
        int comment = 0, painted = 0;
        for (int k = 1; k <= last; ++k) {
            if (churn::churnSlide(k, kSlides) != s)
                continue;
            comment = k;
            if (churn::paintsPicture(k))
                painted = k;
        }
        const show::TSlideRecord& slide = *show.slide(uint32_t(s));
        EXPECT_EQ(show::StringText(slide.Comment), comment ? churn::comment(comment) : QStringLiteral("Dia %1").arg(s))
            << "slide " << s << " of a show with the changes up to " << last;
        EXPECT_TRUE(near(upperColour(slide), painted ? churn::churnColour(painted) : baseColours[size_t(s)]))
            << "the picture of slide " << s << " of a show with the changes up to " << last;
    }
    return last;
}

struct Told {
    int autosaved = 0; // the last autosave the program told complete
    int saved = 0;     // the last save it told complete
};

Told runKilled(const QString& showPath, const QString& state, const QString& cache, int delayMs)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    const auto started = std::chrono::steady_clock::now();
    program.start(QStringLiteral(LUMIVOX_AUTOSAVE_CHURN), {showPath});
    Told run;
    if (!program.waitForStarted(30000)) {
        ADD_FAILURE() << "the program did not start";
        return run;
    }
    std::this_thread::sleep_until(started + std::chrono::milliseconds(delayMs));
    program.kill();
    if (!program.waitForFinished(30000))
        ADD_FAILURE() << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << program.readAllStandardError().toStdString();
    for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
        if (line.startsWith("autosaved "))
            run.autosaved = line.mid(10).toInt();
        else if (line.startsWith("saved "))
            run.saved = line.mid(6).toInt();
    }
    return run;
}

} // namespace

TEST(AutosaveKill, TheShowFileAndTheRecoveryDataSurviveAKillAtAnyMoment)
{
    QTemporaryDir dir;
    const QString showFolder = dir.filePath(QStringLiteral("show"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(showFolder));
    ASSERT_TRUE(QDir().mkpath(cache));
    testutil::PrivateStateHome state;
    const QString showPath = showFolder + QStringLiteral("/show.sli");

    // The base show: 40 photos as JPEGs, each slide's comment its number.
    std::vector<uint32_t> baseColours;
    {
        show::ShowDocument made;
        for (int s = 0; s < kSlides; ++s) {
            raster::DibGuard picture(testutil::patternImage(160, 120, 24, uint32_t(s + 1)));
            raster::EncodeOptions options;
            options.format = raster::FormatJIF;
            options.jpegQuality = 90;
            std::vector<uint8_t> bytes;
            ASSERT_EQ(raster::encodeImage(picture.get(), raster::FormatJIF, bytes, options), raster::ImageError::None);
            show::TSlideRecord* slide = show::AddBlankSlide(made);
            slide->Picture = show::StoreEncoded(show::kShowPictureJpeg, bytes);
            show::SetNewSlideValues(*slide);
            show::SetString(slide->FileName, dir.filePath(QStringLiteral("foto%1.jpg").arg(s)));
            show::SetString(slide->Comment, QStringLiteral("Dia %1").arg(s));
            baseColours.push_back(upperColour(*slide));
        }
        ASSERT_TRUE(show::SaveFile(made, showPath, false));
        show::ClearSlides(made.Slides);
    }
    const QByteArray base = testutil::readFile(showPath);

    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> delays(30, 900);
    int withData = 0, withSaves = 0;
    for (int run = 0; run < kRuns; ++run) {
        const int delay = delays(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        testutil::writeFile(showPath, base);
        const Told told = runKilled(showPath, state.path(), cache, delay);

        platform::MessageBoxScript quiet;
        show::ShowDocument fromFile;
        ASSERT_TRUE(show::OpenFile(fromFile, showPath));
        const int inFile = changesIn(fromFile, baseColours, "the show file");
        show::ClearSlides(fromFile.Slides);
        EXPECT_GE(inFile, told.saved);
        EXPECT_EQ(inFile % 15, 0) << "the show file holds " << inFile << " changes";
        withSaves += inFile > 0 ? 1 : 0;
        EXPECT_EQ(QDir(showFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("show.sli")});

        const std::vector<show::RecoveryCandidate> found = show::FindRecoveries();
        ASSERT_LE(found.size(), 1u);
        if (found.empty()) {
            // Only a save makes the data go: it holds every change autosaved.
            EXPECT_GE(inFile, told.autosaved);
            continue;
        }
        ++withData;
        show::ShowDocument recovered;
        QString error, missing;
        ASSERT_TRUE(show::LoadRecovery(found[0], recovered, &error, &missing)) << error.toStdString();
        EXPECT_EQ(missing, QString());
        EXPECT_EQ(recovered.ShowFileName, showPath);
        EXPECT_GE(changesIn(recovered, baseColours, "the recovered show"), told.autosaved);
        show::ClearSlides(recovered.Slides);
        show::DiscardRecovery(found[0]);
    }
    // Where the kills came, for whoever reads the log (they depend on the
    // machine's speed, so nothing is asserted of them).
    std::printf("%d of %d kills left recovery data, %d after a save\n", withData, kRuns, withSaves);
}
