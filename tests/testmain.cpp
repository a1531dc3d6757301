// The one main of every test program: a QApplication on the offscreen
// platform, a settings store of its own (a folder of this process's, so
// tests running side by side never see each other's remembered values, and
// emptied before every test), a picture store folder and a state folder of
// its own, and after each test the check that no image, no stored picture
// or file of the picture store, no palette handle and no device context or
// bitmap was left alive.

#include "platform/gdi.h"
#include "platform/palette.h"
#include "platform/settings.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class LeakCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, platform::Settings::organisation(),
                  platform::Settings::application())
            .clear();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        show::PictureStore::instance().holdPrefetchesForTest(false);
        show::PictureStore::instance().cancelPrefetches();
        EXPECT_EQ(show::PictureStore::instance().livePictureCount(), 0) << "stored pictures left alive after the test";
        EXPECT_EQ(show::PictureStore::instance().liveFileCount(), 0) << "picture store files left after the test";
        EXPECT_EQ(raster::liveImageCount(), 0) << "images left alive after the test";
        EXPECT_EQ(platform::livePaletteCount(), 0) << "palette handles left alive after the test";
        EXPECT_EQ(platform::liveGdiObjectCount(), 0) << "device contexts or bitmaps left alive after the test";
    }
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    // The picture store writes into a cache folder of this run's.
    QTemporaryDir cacheFolder;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder.path()));
    // The editor's recovery data goes into a state folder of this run's.
    QTemporaryDir stateFolder;
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFolder.path()));
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    return RUN_ALL_TESTS();
}
