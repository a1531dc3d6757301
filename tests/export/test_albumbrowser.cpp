// The albums of the shipped designs as a browser sees them: every page of
// an album made from the demo show, in each design, loaded in headless
// Chromium, with every picture decoded and every link leading to a file.
// A picture of each design's overview is left in the build folder
// (tests/album-screenshots/) to be looked at.

#include "export/webalbum.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Loads every page in turn in a frame and reports, per page, the pictures
// that did not decode and the links whose file could not be read.
const char* const kCheckPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<pre id="out">pending</pre><iframe id="f" width="1200" height="900"></iframe>
<script>
const pages = JSON.parse(decodeURIComponent(location.hash.slice(1)));
const f = document.getElementById('f');
const report = [];
function read(url) {
  return new Promise(r => { const x = new XMLHttpRequest(); x.onload = () => r(x.responseText.length > 0);
                            x.onerror = () => r(false); x.open('GET', url); x.send(); });
}
async function check(i) {
  if (i == pages.length) { document.getElementById('out').textContent = report.join('\n') + '\nDONE'; return; }
  f.onload = async () => {
    const d = f.contentDocument;
    if (!d) { report.push('PAGE ' + pages[i] + ' unreadable'); check(i + 1); return; }
    const imgs = [...d.images];
    await Promise.all(imgs.map(p => p.complete ? 0 : new Promise(r => { p.onload = p.onerror = r; })));
    const bad = imgs.filter(p => !(p.naturalWidth > 0)).map(p => 'img:' + p.getAttribute('src'));
    const links = [...d.querySelectorAll('a[href]')].map(a => a.href).filter(h => h.startsWith('file:'));
    for (const h of links)
      if (!(await read(h.split('#')[0]))) bad.push('link:' + h);
    report.push('PAGE ' + pages[i] + ' images=' + imgs.length + ' links=' + links.length + ' bad=' + bad.join(','));
    check(i + 1);
  };
  f.src = pages[i];
}
check(0);
</script></body></html>)";

// An empty path when chromium-headless-shell is not on PATH; the test then skips.
QString browser()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
}

QByteArray runBrowser(const QStringList& arguments)
{
    QProcess chromium;
    // File access from files lets check.htm read the album pages through the frame and
    // XMLHttpRequest across file URLs.
    chromium.start(browser(), QStringList{"--no-sandbox", "--allow-file-access-from-files", "--disable-gpu"} +
                                  arguments);
    // Waits at most two minutes; after a time-out whatever was printed so far is returned, and the
    // caller's DONE check fails.
    chromium.waitForFinished(120000);
    return chromium.readAllStandardOutput();
}

} // namespace

TEST(WebAlbumBrowser, EveryPageOfEveryDesignLoadsWithItsPicturesAndLinks)
{
    if (browser().isEmpty())
        GTEST_SKIP() << "chromium-headless-shell is missing (scripts/install-deps installs it)";
    // The demo show is found beside the command line tool's folder, in ../demo.
    const QString demo = QFileInfo(QStringLiteral(LUMIVOX_TOOL)).dir().filePath(QStringLiteral("../demo/demo.sli"));
    ASSERT_TRUE(QFileInfo::exists(demo)) << demo.toStdString();
    const QString shots = QFileInfo(QStringLiteral(LUMIVOX_TOOL)).dir().filePath(QStringLiteral("../tests/album-screenshots"));
    QDir().mkpath(shots);
    QTemporaryDir dir;
    testutil::writeFile(dir.filePath(QStringLiteral("check.htm")), kCheckPage);
    // At least three designs are expected in the source template folder.
    const QStringList designs = exports::DesignNames(testutil::sourcePath(QStringLiteral("template")));
    ASSERT_GE(designs.size(), 3);
    for (const QString& design : designs) {
        SCOPED_TRACE(design.toStdString());
        const QString album = dir.filePath(design);
        // Each album is made by the command line tool, with the design chosen by name.
        const testutil::ToolRun made =
            testutil::runTool({"album", demo, album + QStringLiteral("/index.htm"), "--design", design});
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
        // The overview first, then every detail page in name order, all as file URLs.
        QStringList pages{QUrl::fromLocalFile(album + QStringLiteral("/index.htm")).toString()};
        for (const QString& page : QDir(album + QStringLiteral("/html")).entryList({"*.htm"}, QDir::Files, QDir::Name))
            pages << QUrl::fromLocalFile(album + QStringLiteral("/html/") + page).toString();
        // A JSON array, percent-encoded after the #; kCheckPage decodes and parses it from
        // location.hash.
        const QString list = QStringLiteral("[\"") + pages.join(QStringLiteral("\",\"")) + QStringLiteral("\"]");
        const QString check = QUrl::fromLocalFile(dir.filePath(QStringLiteral("check.htm"))).toString() + '#' +
                              QString::fromLatin1(QUrl::toPercentEncoding(list));
        // The virtual time budget lets the scripted page loads finish before the DOM is dumped.
        const QString dom = QString::fromUtf8(runBrowser({"--virtual-time-budget=60000", "--dump-dom", check}));
        ASSERT_TRUE(dom.contains(QStringLiteral("DONE"))) << dom.left(2000).toStdString();
        // 14 is the length of the opening pre tag, so from points at the report's first character.
        const qsizetype from = dom.indexOf(QStringLiteral("<pre id=\"out\">")) + 14;
        const QString report = dom.mid(from, dom.indexOf(QStringLiteral("</pre>"), from) - from);
        int checked = 0;
        for (const QString& line : report.split('\n')) {
            if (!line.startsWith(QStringLiteral("PAGE ")))
                continue;
            ++checked;
            // A clean page ends with nothing after bad=.
            EXPECT_TRUE(line.endsWith(QStringLiteral("bad="))) << line.toStdString();
            // A page without any picture counts as broken too.
            EXPECT_FALSE(line.contains(QStringLiteral(" images=0 "))) << line.toStdString();
        }
        // One PAGE line per page: a page that never loaded would be missing here.
        EXPECT_EQ(checked, pages.size());
        // A screenshot of the overview alone, left for looking at.
        runBrowser({"--window-size=1200,900", "--screenshot=" + shots + '/' + design + QStringLiteral(".png"),
                    pages.first()});
        EXPECT_TRUE(QFileInfo::exists(shots + '/' + design + QStringLiteral(".png")));
    }
}
