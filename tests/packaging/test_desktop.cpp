// The desktop program as it is installed: the install tree, its menu
// entries, file type and AppStream data checked with the desktop's own
// tools, the installed tool finding its designs in share/lumivox, and the
// show window composing at the device pixels of a screen scaled by 2.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// code stays -1 when the program did not start or did not exit normally.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Allows 30 s for the start and then timeoutMs for the finish, and reads both output streams only
// after that wait. A crash leaves code at -1 even though output is still captured; a failed start
// returns at once with only err set.
Outcome run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    if (!p.waitForStarted(30000)) {
        r.err = QStringLiteral("did not start: ") + program;
        return r;
    }
    p.waitForFinished(timeoutMs);
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Stops at the first tool that is not found on the search path and reports its name in missing; an
// empty list returns true.
bool haveTools(const QStringList& tools, QString& missing)
{
    for (const QString& t : tools) {
        if (QStandardPaths::findExecutable(t).isEmpty()) {
            missing = t;
            return false;
        }
    }
    return true;
}

// The build installed into a temporary prefix once for every test here.
class DesktopInstall : public testing::Test {
protected:
    // Installs the build once for the whole suite with cmake --install into a usr prefix inside a
    // temporary directory. The directory is allocated on the heap so it outlives each single test
    // until TearDownTestSuite deletes it. On failure the installer's output is kept for SetUp to
    // report.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_prefix = s_dir->filePath(QStringLiteral("usr"));
        const Outcome r = run(QStringLiteral(LUMIVOX_CMAKE),
                          {QStringLiteral("--install"), QStringLiteral(LUMIVOX_BINARY_DIR), QStringLiteral("--prefix"),
                           s_prefix});
        s_installed = r.code == 0;
        if (!s_installed)
            s_log = r.out + r.err;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Each test stops at this point with the installer's log when the install failed, instead of
    // failing file by file.
    void SetUp() override { ASSERT_TRUE(s_installed) << s_log.toStdString(); }

    static QString path(const QString& relative) { return s_prefix + QChar('/') + relative; }

    static QTemporaryDir* s_dir;
    static QString s_prefix;
    static bool s_installed;
    static QString s_log;
};
QTemporaryDir* DesktopInstall::s_dir = nullptr;
QString DesktopInstall::s_prefix;
bool DesktopInstall::s_installed = false;
QString DesktopInstall::s_log;

TEST_F(DesktopInstall, PutsEveryFileInItsPlace)
{
    QStringList expected{
        "bin/Lumivox",
        "bin/LumivoxPlayer",
        "bin/lumivox-tool",
        "share/lumivox/template/Klassisch",
        "share/lumivox/soundfonts.list",
        "share/lumivox/icons/lumivox-48.png",
        "share/applications/de.korvan.Lumivox.desktop",
        "share/applications/de.korvan.LumivoxPlayer.desktop",
        "share/mime/packages/lumivox.xml",
        "share/metainfo/de.korvan.Lumivox.metainfo.xml",
        "share/icons/hicolor/scalable/apps/lumivox.svg",
        "share/icons/hicolor/scalable/mimetypes/application-x-lumivox-show.svg",
        "share/doc/lumivox/copyright",
        "share/doc/lumivox/changelog.gz",
        "share/man/man1/Lumivox.1.gz",
        "share/man/man1/LumivoxPlayer.1.gz",
        "share/man/man1/lumivox-tool.1.gz",
    };
    // Each size adds two paths: "16", for example, adds share/icons/hicolor/16x16/apps/lumivox.png
    // and the matching mimetypes icon.
    for (const char* size : {"16", "22", "24", "32", "48", "64", "128", "256", "512"}) {
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/lumivox.png").arg(QLatin1String(size));
        expected << QStringLiteral("share/icons/hicolor/%1x%1/mimetypes/application-x-lumivox-show.png")
                        .arg(QLatin1String(size));
    }
    for (const QString& f : expected)
        EXPECT_TRUE(QFileInfo::exists(path(f))) << f.toStdString();
    for (const char* program : {"bin/Lumivox", "bin/LumivoxPlayer", "bin/lumivox-tool"})
        EXPECT_TRUE(QFileInfo(path(QLatin1String(program))).isExecutable()) << program;
    // Each icon is the size its folder says.
    for (int size : {16, 48, 512}) {
        // Only three of the nine sizes are decoded. A missing or unreadable file gives a null
        // image, whose size of 0 x 0 fails the comparison.
        const QImage icon(path(QStringLiteral("share/icons/hicolor/%1x%1/apps/lumivox.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
}

TEST_F(DesktopInstall, MenuEntriesAndAppStreamDataPassTheirValidators)
{
    QString missing;
    // The test is skipped rather than failed where either validator is absent.
    if (!haveTools({"desktop-file-validate", "appstream-util"}, missing))
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    for (const char* entry : {"de.korvan.Lumivox.desktop", "de.korvan.LumivoxPlayer.desktop"}) {
        const Outcome r = run(QStringLiteral("desktop-file-validate"),
                          {path(QStringLiteral("share/applications/") + QLatin1String(entry))});
        EXPECT_EQ(r.code, 0) << entry << r.out.toStdString() << r.err.toStdString();
        // Not even a hint.
        EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    }
    // The screenshots are published with the project's pages; the check
    // here does not go out to the network for them.
    const Outcome r = run(QStringLiteral("appstream-util"),
                      {QStringLiteral("validate-relax"), QStringLiteral("--nonet"),
                       path(QStringLiteral("share/metainfo/de.korvan.Lumivox.metainfo.xml"))});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    // German names, and editing as the player's second action.
    QFile player(path(QStringLiteral("share/applications/de.korvan.LumivoxPlayer.desktop")));
    ASSERT_TRUE(player.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(player.readAll());
    // The newlines on both sides make each check match a whole line, so Name=Lumivox-Player must
    // not carry anything after it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Lumivox-Player\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=application/x-lumivox-show;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Desktop Action bearbeiten]\nName=Mit Lumivox bearbeiten\nExec=Lumivox %f")));
}

// A desktop that knows nothing but the installed files opens a show with the
// player and calls the type "Lumivox-Show".
TEST_F(DesktopInstall, ShowFilesOpenInThePlayer)
{
    QString missing;
    if (!haveTools({"xdg-mime", "update-mime-database", "update-desktop-database"}, missing))
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    const QString data = path(QStringLiteral("share"));
    // The MIME cache and the desktop database are compiled inside the prefix's share before
    // querying, because xdg-mime reads those compiled files and not the sources.
    ASSERT_EQ(run(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}).code, 0);
    ASSERT_EQ(run(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")}).code, 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Data comes only from the installed share. The system data and config directories point to a
    // path inside the temporary directory that does not exist, so nothing installed on the machine
    // can supply the answer.
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_DATA_DIRS"), s_dir->filePath(QStringLiteral("nothing")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), s_dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), s_dir->filePath(QStringLiteral("nothing")));
    // Without these variables xdg-mime cannot detect a running desktop and uses its generic
    // lookup.
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        env.remove(QLatin1String(desktop));
    const Outcome r = run(QStringLiteral("xdg-mime"),
                      {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-lumivox-show")},
                      env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("de.korvan.LumivoxPlayer.desktop"));

    // The compiled database: the name pattern and the German name.
    QFile globs(data + QStringLiteral("/mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // globs2 holds one "type:pattern" entry per line, so this confirms that the *.sli pattern was
    // compiled for the show type.
    EXPECT_TRUE(QString::fromUtf8(globs.readAll()).contains(QStringLiteral("application/x-lumivox-show:*.sli")));
    QFile type(data + QStringLiteral("/mime/application/x-lumivox-show.xml"));
    ASSERT_TRUE(type.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(type.readAll()).contains(QStringLiteral("<comment xml:lang=\"de\">Lumivox-Show</comment>")));
}

// The installed tool looks for its designs beside itself first and finds
// them in share/lumivox.
TEST_F(DesktopInstall, InstalledToolFindsTheDesignsInShare)
{
    QTemporaryDir out;
    // Asks for the design "Keines", which does not exist. The tool must fail, and its error must
    // list the designs it found; those three names can only come from the directory it searched.
    const Outcome r = run(path(QStringLiteral("bin/lumivox-tool")),
                      {QStringLiteral("album"), out.filePath(QStringLiteral("fehlt.sli")),
                       out.filePath(QStringLiteral("album/index.htm")), QStringLiteral("--design"),
                       QStringLiteral("Keines")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Vorhanden sind: Dunkel, Klassisch, Minimal"))) << r.err.toStdString();
}

// The show window under a scale factor of 2: a 1-pixel checkerboard filling
// the screen stays a 1-pixel checkerboard in device pixels.
QString startXvfb(QProcess& server)
{
    // Returns an empty string when Xvfb is not on the path, does not start, or never creates its
    // socket; the caller takes that as a reason to skip the X case.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return {};
    // Starts at display 90 and skips any number whose socket or lock file already exists: with
    // /tmp/.X90-lock present it tries 91.
    int display = 90;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForStarted(10000))
        return {};
    // Waits for the server's socket, not for a time.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
    // Polls at most 300 times every 100 ms, about 30 s, and gives up early when the server exits.
    for (int i = 0; i < 300 && !QFileInfo::exists(socket) && server.state() == QProcess::Running; ++i)
        QThread::msleep(100);
    return QFileInfo::exists(socket) ? QStringLiteral(":%1").arg(display) : QString();
}

// The platform and the scale factor are read from the environment when the helper's application
// starts, so each case runs the helper as a separate process with its own environment.
TEST(ShowHiDpi, ACheckerboardStaysOnePixelFine)
{
    QTemporaryDir dir;
    struct Case {
        const char* platform;
        const char* grab;
    };
    for (const Case& c : {Case{"offscreen", "window"}, Case{"xcb", "screen"}}) {
        SCOPED_TRACE(c.platform);
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.platform));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        // SDL's dummy audio driver lets the show play without a sound device.
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        // Settings of its own: smooth playback as it comes.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        if (QLatin1String(c.platform) == QLatin1String("xcb")) {
            // Under the leak checker: the D-Bus library keeps a buffer the
            // X platform's session connection made; it is not ours.
            const QString suppressions = dir.filePath(QStringLiteral("lsan.supp"));
            QFile supp(suppressions);
            if (supp.open(QIODevice::WriteOnly))
                supp.write("leak:libdbus-1.so\n");
            supp.close();
            // Appends to any options already set, separated by a colon: "detect_leaks=1" becomes
            // "detect_leaks=1:suppressions=…/lsan.supp".
            const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
            env.insert(QStringLiteral("LSAN_OPTIONS"),
                       (lsan.isEmpty() ? QString() : lsan + QChar(':')) + QStringLiteral("suppressions=") + suppressions);
            const QString display = startXvfb(server);
            if (display.isEmpty()) {
                std::printf("Xvfb not available: the check on a virtual X display is left out\n");
                // The X case is skipped without failing when no virtual display could be started.
                continue;
            }
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        const QString shot = dir.filePath(QLatin1String(c.platform) + QStringLiteral(".png"));
        const Outcome r = run(QStringLiteral(LUMIVOX_HIDPI_CHECK), {QLatin1String(c.grab), shot}, env);
        // Only the X case started a server; it is stopped once the helper has exited and before
        // the results are checked.
        if (server.state() == QProcess::Running) {
            server.terminate();
            server.waitForFinished(10000);
        }
        EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
        // The helper prints the device pixel ratio first, so this confirms that the scale factor
        // of 2 reached it.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("ratio 2 "))) << r.out.toStdString();
        // The shot itself, read back: the top-left corner in device pixels.
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        // At a ratio of 2, a picture drawn at logical pixels would show a 2 x 2 black block in
        // this corner; a black pixel with white neighbours proves it is one device pixel fine.
        EXPECT_EQ(image.pixel(0, 0) & 0xffffff, 0x000000u);
        EXPECT_EQ(image.pixel(1, 0) & 0xffffff, 0xffffffu);
        EXPECT_EQ(image.pixel(0, 1) & 0xffffff, 0xffffffu);
        EXPECT_EQ(image.pixel(1, 1) & 0xffffff, 0x000000u);
    }
}

// The editor's slide preview under a scale factor of 2: composed at device
// pixels, with its handles 6 x 6 points (12 x 12 pixels).
TEST(ShowHiDpi, TheEditorPreviewIsComposedAtDevicePixels)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    const QString shot = dir.filePath(QStringLiteral("preview.png"));
    const Outcome r = run(QStringLiteral(LUMIVOX_HIDPI_CHECK), {QStringLiteral("preview"), shot}, env);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // The 300 x 225 point preview at a ratio of 2 must be saved as 600 x 450 device pixels.
    EXPECT_EQ(QImage(shot).size(), QSize(600, 450)) << r.out.toStdString();
}

} // namespace
