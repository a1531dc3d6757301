// lumivox-tool album: a saved show written as a web album with the designs
// beside the tool, the options from the command line, and German errors
// with status 1.

#include "export/webalbum.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "show/showfile.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using raster::DibGuard;

namespace {

// A show of three photos, each also in its own file, saved as show.sli in
// folder.
QString savedShow(const QString& folder)
{
    show::ShowDocument doc;
    int n = 0;
    for (const char* name : {"Strand 1.jpg", "Berg.jpg", "Haus.png"}) {
        const QString path = folder + "/" + name;
        // The colour rises by 0x10 per picture, so the three pictures get 0x204080, 0x204090 and
        // 0x2040A0 and no two files are alike; the test expects SaveDib to report 1.
        DibGuard picture(testutil::solidImage(400, 300, 0x204080 + 0x10 * uint32_t(n++)));
        EXPECT_EQ(raster::SaveDib(picture.get(), path, raster::FormatFromExtension(path), nullptr), 1);
        // release() hands the picture over to the slide, so the guard does not free it as well.
        show::AddNewSlide(doc, picture.release(), path); // the slide holds the file's picture
    }
    // Slide 1 is the second slide, Berg.jpg; its "&" must later appear as "&amp;" on Berg.htm.
    show::SetString(doc.slide(1)->Comment, "Gipfel & Tal");
    doc.slide(1)->CommentVisible = 1;
    const QString sli = folder + "/show.sli";
    platform::MessageBoxScript quiet;
    EXPECT_TRUE(show::SaveFile(doc, sli, false));
    // The show now lives only in show.sli; the tests read that file through the tool.
    show::ClearSlides(doc.Slides);
    return sli;
}

QSize pictureSize(const QString& path)
{
    DibGuard picture;
    raster::OpenDib(picture.out(), path, raster::FormatAuto, nullptr);
    // A file that does not open gives an empty QSize, which differs from every real size the tests
    // expect.
    return picture ? QSize(raster::DibWidth(picture.get()), raster::DibHeight(picture.get())) : QSize();
}

} // namespace

TEST(AlbumTool, WritesTheAlbumWithTheOptionsGiven)
{
    QTemporaryDir dir;
    const QString sli = savedShow(dir.path());
    const QString overview = dir.filePath("web/urlaub/index.htm");
    testutil::ToolRun r = testutil::runTool({"album", sli, overview, "--design", "Klassisch", "--caption",
                                             QString::fromUtf8("Urlaub & Meer ö"), "--per-row", "2", "--thumb", "40x40",
                                             "--border", "1"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // On success stdout holds only the overview file's path and a newline.
    EXPECT_EQ(r.out, overview + "\n");
    EXPECT_EQ(QDir(dir.filePath("web/urlaub/html")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Berg.htm", "Haus.htm", "Strand1.htm"}));
    EXPECT_EQ(pictureSize(dir.filePath("web/urlaub/pics/Strand1.jpg")), QSize(400, 300));
    // A 400x300 picture fitted into 40x40 keeps its shape: 40x30.
    EXPECT_EQ(pictureSize(dir.filePath("web/urlaub/mini/Haus.jpg")), QSize(40, 30));

    const QString page = QString::fromUtf8(testutil::readFile(overview));
    // In the caption "&" passes unchanged while "ö" becomes an entity.
    EXPECT_TRUE(page.contains(QString::fromUtf8("<h1>Urlaub & Meer &ouml;</h1>")));
    // Three pictures at two per row make two rows, and the second row's unused cell stays empty.
    EXPECT_EQ(page.count("<tr>"), 2);
    EXPECT_EQ(page.count("<td></td>"), 1);
    EXPECT_TRUE(page.contains("border: 1px solid"));
    EXPECT_TRUE(page.contains("width: 40px"));
    const QString detail = QString::fromUtf8(testutil::readFile(dir.filePath("web/urlaub/html/Berg.htm")));
    EXPECT_TRUE(detail.contains("<h1>Urlaub & Meer &ouml;</h1>"));
    EXPECT_TRUE(detail.contains("Gipfel &amp; Tal"));
    // Berg is the middle slide, so its page links back to Strand1, on to Haus, and up to the
    // overview one folder above.
    EXPECT_TRUE(detail.contains("href=\"Strand1.htm\""));
    EXPECT_TRUE(detail.contains("href=\"Haus.htm\""));
    EXPECT_TRUE(detail.contains("href=\"../index.htm\""));
}

TEST(AlbumTool, FindsTheDesignsBesideItAndTakesADesignFolder)
{
    QTemporaryDir dir;
    const QString sli = savedShow(dir.path());
    // Without --design the first of the designs beside the tool.
    testutil::ToolRun r = testutil::runTool({"album", sli, dir.filePath("a/index.htm")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString first = exports::DesignNames(testutil::sourcePath("template/")).value(0);
    ASSERT_FALSE(first.isEmpty());
    const QString head =
        QString::fromUtf8(testutil::readFile(testutil::sourcePath("template/" + first + "/mainfirst.htm")));
    const QString page = QString::fromUtf8(testutil::readFile(dir.filePath("a/index.htm")));
    // The overview must begin with the design's mainfirst.htm up to its first %% placeholder, with
    // each line ending turned into CRLF.
    EXPECT_TRUE(page.startsWith(head.left(head.indexOf("%%")).replace("\n", "\r\n")));

    // A design given as a folder.
    const QString own = dir.filePath("eigen");
    QDir().mkpath(own);
    for (const QString& file : exports::DesignFiles())
        testutil::writeFile(own + "/" + file, file.toUtf8() + " %%BORDER%%\n");
    r = testutil::runTool({"album", sli, dir.filePath("b/index.htm"), "--design", own, "--border", "0"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(testutil::readFile(dir.filePath("b/index.htm"))
                    .startsWith("mainfirst.htm 0\r\n\r\nmainloopfirstcol1.htm 0\r\n"));
}

TEST(AlbumTool, FailsWithStatusOneAndAGermanText)
{
    QTemporaryDir dir;
    const QString sli = savedShow(dir.path());
    // "datei" is a plain file, so a folder below it cannot be made.
    testutil::writeFile(dir.filePath("datei"), "x");
    const QString out = dir.filePath("web/index.htm");
    struct Case {
        QStringList args;
        QString error;
    } cases[] = {
        {{sli, out, "--design", "Gibtsnicht"},
         QString::fromUtf8("Fehler: Die Design-Vorlage Gibtsnicht gibt es nicht!")},
        {{sli, out, "--per-row", "0"},
         QString::fromUtf8("Fehler: Die Anzahl pro Zeile muss zwischen 1 und 50 liegen!")},
        {{sli, out, "--border", "11"}, QString::fromUtf8("Fehler: Die Rahmenbreite muss zwischen 0 und 10 liegen!")},
        {{sli, out, "--thumb", "0x5"},
         QString::fromUtf8("Fehler: Die Vorschaubilder müssen zwischen 1x1 und 1000x1000")},
        {{dir.filePath("fehlt.sli"), out},
         QString::fromUtf8("Lumivox öffnen: Konnte die Datei fehlt.sli nicht öffnen!")},
        {{sli, dir.filePath("datei/web/index.htm")}, "Konnte das Verzeichnis nicht erstellen!"},
        {{sli}, "Aufruf:"},
        {{sli, out, "--farbe", "rot"}, "Aufruf:"},
    };
    // Each case must end with status 1, stderr starting with the expected text and stdout empty;
    // startsWith allows for text that follows, such as the list of available designs.
    for (const Case& c : cases) {
        const testutil::ToolRun r = testutil::runTool(QStringList{"album"} + c.args);
        EXPECT_EQ(r.status, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.error)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // No failing case may have created the output folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("web")));
}
