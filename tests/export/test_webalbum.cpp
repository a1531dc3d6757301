// The web photo album: the placeholder replacement and text conversions,
// the thumbnail size and scaling, the table rows of the overview, the
// numbered file names, the detail pages' links and comments, slides
// without a picture, the failures, and the shipped designs' pages with
// every local link resolving.

#include "export/webalbum.h"
#include "show/picturestore.h"
#include "show/intake.h"
#include "show/showfile.h"
#include "raster/rasterio.h"
#include "show/slide.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

using exports::AlbumOptions;
using exports::AlbumOutcome;
using raster::DibGuard;

namespace {

struct Show {
    show::ShowDocument doc;
    ~Show() { show::ClearSlides(doc.Slides); }
};

// A picture file of one colour, as BMP or JPEG by its extension.
QString pictureFile(const QString& path, int width, int height, uint32_t colour = 0x3070B0)
{
    QDir().mkpath(QFileInfo(path).path());
    DibGuard picture(testutil::solidImage(width, height, colour));
    EXPECT_EQ(raster::SaveDib(picture.get(), path, raster::FormatFromExtension(path), nullptr), 1)
        << path.toStdString();
    return path;
}

// A slide made from path as adding it does, holding the picture read from
// it; for a file that cannot be read, a small picture of another colour.
show::TSlideRecord* slideOf(Show& s, const QString& path, const QString& comment = QString(),
                            bool commentVisible = true)
{
    show::LoadedPicture loaded = show::LoadPicture(path);
    show::TSlideRecord* slide = loaded.ok() ? show::AddPictureSlide(s.doc, loaded, path)
                                            : show::AddNewSlide(s.doc, testutil::solidImage(4, 3, 0x102030), path);
    show::SetString(slide->Comment, comment);
    slide->CommentVisible = commentVisible ? 1 : 0;
    return slide;
}

// A design whose fragments are short markers, so the order in which they
// were written can be read off the pages.
QString probeDesign(const QString& folder)
{
    const QStringList texts{
        "HEAD %%CAPTION%%|%%FREETEXT%%|%%BGCOLOR%%|%%BGCOLOR2%%|%%BORDER%%|%%PICWIDTH%%|%%POWERED%%",
        "[",
        "C(%%BIGHTMLSRC%% %%MINIPICSRC%%)",
        "]",
        "E",
        "END",
        "DETAIL %%CAPTION2%%|%%COMMENT%%|%%BORDER%%|%%BIGPICSRC%%|%%BGCOLOR%%\n%%LINKS%%",
        "P:%%PREVPICLINK%%",
        "N:%%NEXTPICLINK%%",
        "O:%%OVERVIEWLINK%%",
    };
    QDir().mkpath(folder);
    for (int i = 0; i < texts.size(); ++i)
        testutil::writeFile(folder + "/" + exports::DesignFiles()[i], texts[i].toUtf8() + "\n");
    return folder;
}

QString text(const QString& path)
{
    return QString::fromUtf8(testutil::readFile(path));
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

DibGuard openedPicture(const QString& path)
{
    DibGuard picture;
    raster::OpenDib(picture.out(), path, raster::FormatAuto, nullptr);
    return picture;
}

QSize pictureSize(const QString& path)
{
    DibGuard picture;
    raster::OpenDib(picture.out(), path, raster::FormatAuto, nullptr);
    if (!picture)
        return QSize();
    return QSize(raster::DibWidth(picture.get()), raster::DibHeight(picture.get()));
}

// The markers of the table on a probe overview page: "[", "C", "E", "]".
QString tableMarkers(const QString& page)
{
    QString markers;
    for (const QString& line : page.split("\r\n", Qt::SkipEmptyParts))
        if (line == "[" || line == "]" || line == "E" || line.startsWith("C("))
            markers += line.left(1);
    return markers;
}

struct Album {
    QTemporaryDir dir;
    Show show;
    AlbumOptions options;

    Album() { options.DesignFolder = probeDesign(dir.filePath("probe")); }
    // n slides made from small BMP files p0.bmp, p1.bmp, ...
    void addSlides(int n)
    {
        for (int i = 0; i < n; ++i)
            slideOf(show, pictureFile(dir.filePath(QString("src/p%1.bmp").arg(i)), 8, 6));
    }
    QString out(const QString& relative = QString()) const { return dir.filePath("album/" + relative); }
    AlbumOutcome run() { return exports::ExportAlbum(show.doc, out("index.htm"), options); }
};

} // namespace

TEST(WebAlbum, ReplacesEveryKeyInOrderAndEndsOnAValueHoldingItsOwnKey)
{
    const QStringList keys{"%%A%%", "%%B%%", "%%C%%"};
    struct Case {
        const char* text;
        QStringList values;
        const char* expected;
    } cases[] = {
        {"x%%A%%y%%A%%z", {"1", "2", "3"}, "x1y1z"},
        {"%%B%% %%A%% %%C%%", {"a", "b", "c"}, "b a c"},
        // A value bringing in a later key: that one is replaced as well.
        {"<%%A%%>", {"%%C%%!", "b", "c"}, "<c!>"},
        // An earlier key brought in later stays: its turn is over.
        {"<%%C%%>", {"a", "b", "%%A%%"}, "<%%A%%>"},
        // A value holding its own key is put in once per occurrence.
        {"%%A%%-%%A%%", {"(%%A%%)", "b", "c"}, "(%%A%%)-(%%A%%)"},
        {"%%B%%", {"a", "%%B%%%%B%%", "c"}, "%%B%%%%B%%"},
        {"kein Platzhalter %%D%%", {"a", "b", "c"}, "kein Platzhalter %%D%%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exports::ReplacePlaceholders(c.text, keys, c.values), QString(c.expected)) << c.text;
}

TEST(WebAlbum, ConvertsUmlautsCommentsNamesAndColours)
{
    EXPECT_EQ(exports::HtmlUmlauts(QString::fromUtf8("ÄÖÜßäöü & <b>é</b>\r\n")),
              QString::fromUtf8("&Auml;&Ouml;&Uuml;&szlig;&auml;&ouml;&uuml; & <b>é</b>\r\n"));
    EXPECT_EQ(exports::HtmlPlainText(QString::fromUtf8("Käse & \"Brot\" <script>\r\nö")),
              QString::fromUtf8("K&auml;se &amp; &quot;Brot&quot; &lt;script&gt;\r\n&ouml;"));
    EXPECT_EQ(exports::FileBaseChars(QString::fromUtf8("Bild 1_Größe-(2)é")), "Bild1Gre2");
    EXPECT_EQ(exports::FileBaseChars(QString::fromUtf8("äöü ß")), "");
    EXPECT_EQ(exports::HtmlColor(0xC0C0C0), "#C0C0C0");
    EXPECT_EQ(exports::HtmlColor(platform::RGB(0x12, 0xAB, 0x0F)), "#12AB0F");
}

TEST(WebAlbum, ThumbnailFitsTheBoxFillingTheWidthWhenItCan)
{
    struct Case {
        int w, h, maxW, maxH;
        QSize expected;
    } cases[] = {
        {1600, 1200, 90, 90, {90, 67}},     {1200, 1600, 90, 90, {67, 90}},
        {100, 100, 90, 90, {90, 90}},       {40, 30, 90, 90, {90, 67}}, // small pictures are scaled up
        {1600, 1200, 200, 100, {133, 100}}, {5000, 2, 90, 90, {90, 1}}, // never zero pixels
        {2, 5000, 90, 90, {1, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exports::ThumbnailSize(c.w, c.h, c.maxW, c.maxH), c.expected) << c.w << "x" << c.h;
}

TEST(WebAlbum, ResizePicksNearestPixelsCountingStoredRows)
{
    DibGuard source(testutil::patternImage(7, 5, 24));
    for (const QSize size : {QSize(3, 2), QSize(10, 9), QSize(7, 5), QSize(1, 1)}) {
        DibGuard scaled(exports::Resize(source.get(), size.width(), size.height()));
        ASSERT_TRUE(scaled);
        ASSERT_EQ(raster::DibBitCount(scaled.get()), 24);
        const int W = 7, H = 5, w = size.width(), h = size.height();
        const int sx = W * 1024 / w, sy = H * 1024 / h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows as stored, from the bottom.
                const int stored = h - 1 - y;
                const int sourceY = H - 1 - stored * sy / 1024;
                EXPECT_EQ(raster::getpixel(scaled.get(), x, y), raster::getpixel(source.get(), x * sx / 1024, sourceY))
                    << w << "x" << h << " at " << x << "," << y;
            }
    }
    DibGuard palette(testutil::patternImage(7, 5, 8));
    EXPECT_FALSE(DibGuard(exports::Resize(palette.get(), 3, 2)));
    EXPECT_FALSE(DibGuard(exports::Resize(source.get(), 0, 2)));
}

TEST(WebAlbum, RowsAreOpenedClosedAndFilledWithEmptyCells)
{
    struct Case {
        int slides, perRow;
        const char* expected;
    } cases[] = {
        {7, 5, "[CCCCC][CCEEE]"}, {10, 5, "[CCCCC][CCCCC]"}, {3, 1, "[C][C][C]"}, {1, 5, "[CEEEE]"}, {0, 5, ""},
    };
    for (const Case& c : cases) {
        Album a;
        a.addSlides(c.slides);
        a.options.PerRow = c.perRow;
        const AlbumOutcome outcome = a.run();
        ASSERT_TRUE(outcome.Written);
        EXPECT_TRUE(outcome.Messages.empty());
        EXPECT_EQ(outcome.OverviewFile, a.out("index.htm"));
        EXPECT_EQ(tableMarkers(text(a.out("index.htm"))), QString(c.expected)) << c.slides << " per row " << c.perRow;
        EXPECT_EQ(entries(a.out("html")).size(), c.slides);
        EXPECT_EQ(entries(a.out("pics")).size(), c.slides);
        EXPECT_EQ(entries(a.out("mini")).size(), c.slides);
    }
}

TEST(WebAlbum, OverviewFragmentsEndInCrLfWithTheOptionsFilledIn)
{
    Album a;
    a.addSlides(2);
    a.options.PerRow = 3;
    a.options.Caption = QString::fromUtf8("Größe & Maß");
    a.options.FreeText = QString::fromUtf8("<b>Hallo</b> é");
    a.options.Border = 7;
    a.options.ThumbWidth = 120;
    a.options.BackColor2 = platform::RGB(1, 2, 255);
    ASSERT_TRUE(a.run().Written);
    EXPECT_EQ(testutil::readFile(a.out("index.htm")),
              // A design that does not declare UTF-8 is written as every
              // file of text is: code page 1252 where it fits.
              "HEAD Gr&ouml;&szlig;e & Ma&szlig;|<b>Hallo</b> \xE9|#C0C0C0|#0102FF|7|120|"
              "<p><a href=\"https://lumivox.example.org/\">Powered by KOR-VAN Lumivox.</a>\r\n\r\n"
              "[\r\n\r\n"
              "C(./html/p0.htm ./mini/p0.jpg)\r\n\r\n"
              "C(./html/p1.htm ./mini/p1.jpg)\r\n\r\n"
              "E\r\n\r\n"
              "]\r\n\r\n"
              "END\r\n\r\n");

    // Without the back link the placeholder is empty. An overview named
    // without a folder goes to the program's folder.
    Album b;
    b.options.BackLink = false;
    b.options.ProgramFolder = b.out();
    const AlbumOutcome outcome = exports::ExportAlbum(b.show.doc, "index.htm", b.options);
    ASSERT_TRUE(outcome.Written);
    EXPECT_EQ(outcome.OverviewFile, b.out("index.htm"));
    EXPECT_TRUE(testutil::readFile(b.out("index.htm"))
                    .startsWith("HEAD Web FotoAlbum|Klicken Sie auf die Bilder, um "
                                "sie in Originalgr&ouml;&szlig;e zu sehen.|#C0C0C0|"
                                "#FFFFFF|3|90|\r\n"));
}

TEST(WebAlbum, DetailPagesLinkTheirNeighboursAndShowCommentsAsPlainText)
{
    Album a;
    a.addSlides(3);
    show::SetString(a.show.doc.slide(0)->Comment, QString::fromUtf8("Tom & Jerry <b>ö</b>\r\nZeile 2"));
    show::SetString(a.show.doc.slide(1)->Comment, "versteckt");
    a.show.doc.slide(1)->CommentVisible = 0;
    a.options.Caption2 = QString::fromUtf8("Über %%COMMENT%%");
    a.options.Border2 = 9;
    a.options.BackColor = platform::RGB(0x10, 0x20, 0x30);
    ASSERT_TRUE(a.run().Written);

    EXPECT_EQ(testutil::readFile(a.out("html/p0.htm")),
              "DETAIL &Uuml;ber Tom &amp; Jerry &lt;b&gt;&ouml;&lt;/b&gt;\r\nZeile 2|"
              "Tom &amp; Jerry &lt;b&gt;&ouml;&lt;/b&gt;\r\nZeile 2|9|../pics/p0.jpg|#102030\r\n"
              "N:p1.htm\r\nO:../index.htm\r\n\r\n\r\n");
    EXPECT_EQ(testutil::readFile(a.out("html/p1.htm")),
              "DETAIL &Uuml;ber ||9|../pics/p1.jpg|#102030\r\nP:p0.htm\r\nN:p2.htm\r\nO:../index.htm\r\n\r\n\r\n");
    EXPECT_TRUE(testutil::readFile(a.out("html/p2.htm")).endsWith("\r\nP:p1.htm\r\nO:../index.htm\r\n\r\n\r\n"));

    // One slide: the overview link alone. An overview name that needs it is
    // written percent-encoded.
    Album one;
    one.addSlides(1);
    ASSERT_TRUE(
        exports::ExportAlbum(one.show.doc, one.out(QString::fromUtf8("Mein Älbum#1.htm")), one.options).Written);
    EXPECT_TRUE(testutil::readFile(one.out("html/p0.htm")).endsWith("\r\nO:../Mein%20%C3%84lbum%231.htm\r\n\r\n\r\n"));
    EXPECT_TRUE(QFileInfo::exists(one.out(QString::fromUtf8("Mein Älbum#1.htm"))));
}

TEST(WebAlbum, NamesKeepLettersAndDigitsAndNumberTakenOnes)
{
    Album a;
    slideOf(a.show, pictureFile(a.dir.filePath("src/Bild 1.jpg"), 1600, 1200));
    slideOf(a.show, pictureFile(a.dir.filePath("src/Bild_1.png"), 1200, 1600));
    ASSERT_TRUE(a.run().Written);
    EXPECT_EQ(entries(a.out("html")), (QStringList{"Bild1.htm", "Bild10.htm"}));
    EXPECT_EQ(entries(a.out("pics")), (QStringList{"Bild1.jpg", "Bild10.jpg"}));
    EXPECT_EQ(entries(a.out("mini")), (QStringList{"Bild1.jpg", "Bild10.jpg"}));
    EXPECT_EQ(pictureSize(a.out("pics/Bild1.jpg")), QSize(1600, 1200));
    EXPECT_EQ(pictureSize(a.out("pics/Bild10.jpg")), QSize(1200, 1600));
    EXPECT_EQ(pictureSize(a.out("mini/Bild1.jpg")), QSize(90, 67));
    EXPECT_EQ(pictureSize(a.out("mini/Bild10.jpg")), QSize(67, 90));
    EXPECT_TRUE(testutil::readFile(a.out("pics/Bild10.jpg")).startsWith("\xFF\xD8"));
    const QString overview = text(a.out("index.htm"));
    EXPECT_TRUE(overview.contains("C(./html/Bild10.htm ./mini/Bild10.jpg)"));
    EXPECT_TRUE(text(a.out("html/Bild1.htm")).contains("|../pics/Bild1.jpg|"));
    EXPECT_TRUE(text(a.out("html/Bild1.htm")).contains("N:Bild10.htm\r\n"));

    // A second export into the folder writes a second set beside the first
    // and replaces the overview.
    testutil::writeFile(a.out("index.htm"), "alt");
    ASSERT_TRUE(a.run().Written);
    EXPECT_EQ(entries(a.out("html")), (QStringList{"Bild1.htm", "Bild10.htm", "Bild11.htm", "Bild12.htm"}));
    EXPECT_EQ(entries(a.out("mini")), (QStringList{"Bild1.jpg", "Bild10.jpg", "Bild11.jpg", "Bild12.jpg"}));
    EXPECT_TRUE(text(a.out("index.htm")).contains("C(./html/Bild12.htm ./mini/Bild12.jpg)"));
    EXPECT_TRUE(text(a.out("html/Bild11.htm")).contains("N:Bild12.htm\r\n"));
    EXPECT_FALSE(text(a.out("index.htm")).contains("Bild10"));
}

TEST(WebAlbum, SlidesWithoutAReadableFileStillGetWorkingFiles)
{
    Album a;
    a.options.ThumbWidth = 40;
    a.options.ThumbHeight = 40;
    // The file is gone, but the show holds the slide's picture.
    slideOf(a.show, a.dir.filePath("src/verschoben.jpg"));
    // A video slide shows its picture.
    testutil::writeFile(a.dir.filePath("film.avi"), "RIFF");
    slideOf(a.show, a.dir.filePath("film.avi"));
    // Neither file nor picture; and a name with no letter or digit left.
    show::TSlideRecord* blank = show::AddBlankSlide(a.show.doc);
    show::SetString(blank->FileName, a.dir.filePath(QString::fromUtf8("src/äöü.jpg")));
    // No name at all.
    show::AddBlankSlide(a.show.doc);

    const AlbumOutcome outcome = a.run();
    ASSERT_TRUE(outcome.Written);
    ASSERT_EQ(outcome.Messages.size(), 2u);
    EXPECT_EQ(outcome.Messages[0].Text, QString::fromUtf8("Fehler: Folgende Datei konnte nicht geöffnet werden: ") +
                                            a.dir.filePath(QString::fromUtf8("src/äöü.jpg")));
    EXPECT_EQ(outcome.Messages[0].Caption, "Fehler");
    EXPECT_EQ(outcome.Messages[0].Icon, platform::MsgIcon::Error);
    EXPECT_EQ(outcome.Messages[1].Text, QString::fromUtf8("Fehler: Folgende Datei konnte nicht geöffnet werden: "));

    EXPECT_EQ(entries(a.out("html")), (QStringList{"Bild.htm", "Bild0.htm", "film.htm", "verschoben.htm"}));
    EXPECT_EQ(entries(a.out("pics")), (QStringList{"Bild.jpg", "Bild0.jpg", "film.jpg", "verschoben.jpg"}));
    EXPECT_EQ(entries(a.out("mini")), (QStringList{"Bild.jpg", "Bild0.jpg", "film.jpg", "verschoben.jpg"}));
    // The slide's own picture, 4 x 3 of 0x102030.
    DibGuard kept;
    raster::OpenDib(kept.out(), a.out("pics/verschoben.jpg"), raster::FormatAuto, nullptr);
    ASSERT_TRUE(kept);
    EXPECT_EQ(QSize(raster::DibWidth(kept.get()), raster::DibHeight(kept.get())), QSize(4, 3));
    const uint32_t v = raster::getpixel(kept.get(), 1, 1);
    EXPECT_NEAR(int(v & 0xFF), 0x30, 6);
    EXPECT_NEAR(int((v >> 16) & 0xFF), 0x10, 6);
    EXPECT_EQ(pictureSize(a.out("mini/verschoben.jpg")), QSize(40, 30));
    EXPECT_EQ(pictureSize(a.out("pics/film.jpg")), QSize(4, 3));
    // A grey stand-in for the others, so their cells and pages show a picture.
    EXPECT_EQ(pictureSize(a.out("pics/Bild.jpg")), QSize(320, 240));
    EXPECT_EQ(pictureSize(a.out("mini/Bild0.jpg")), QSize(40, 30));
    EXPECT_EQ(text(a.out("html/Bild.htm")),
              "DETAIL Web "
              "FotoAlbum||3|../pics/Bild.jpg|#C0C0C0\r\nP:film.htm\r\nN:Bild0.htm\r\nO:../index.htm\r\n\r\n\r\n");
    EXPECT_TRUE(text(a.out("index.htm")).contains("C(./html/Bild0.htm ./mini/Bild0.jpg)"));
}

TEST(WebAlbum, PaletteFilesAreWrittenAsTrueColourJpegs)
{
    Album a;
    const QString bmp = a.dir.filePath("palette.bmp");
    DibGuard picture(testutil::solidImage(16, 8, 9, 4));
    ASSERT_EQ(raster::SaveDib(picture.get(), bmp, raster::FormatBMP, nullptr), 1);
    slideOf(a.show, bmp);
    ASSERT_TRUE(a.run().Written);
    DibGuard written;
    raster::OpenDib(written.out(), a.out("pics/palette.jpg"), raster::FormatAuto, nullptr);
    ASSERT_TRUE(written);
    EXPECT_EQ(raster::DibBitCount(written.get()), 24);
    const platform::RGBQUAD colour = raster::DibColors(picture.get())[9];
    const uint32_t v = raster::getpixel(written.get(), 5, 5);
    EXPECT_NEAR(int(v & 0xFF), colour.rgbRed, 4);
    EXPECT_NEAR(int((v >> 8) & 0xFF), colour.rgbGreen, 4);
    EXPECT_NEAR(int((v >> 16) & 0xFF), colour.rgbBlue, 4);
    EXPECT_EQ(pictureSize(a.out("mini/palette.jpg")), QSize(90, 45));
}

TEST(WebAlbum, FailuresAreReportedAndLeaveNothingHalfDone)
{
    // A design file missing: nothing at all is written.
    {
        Album a;
        a.addSlides(1);
        QFile::remove(a.options.DesignFolder + "/detailnextlink.htm");
        const AlbumOutcome outcome = a.run();
        EXPECT_FALSE(outcome.Written);
        ASSERT_EQ(outcome.Messages.size(), 1u);
        EXPECT_EQ(outcome.Messages[0].Text, QString::fromUtf8("Fehler: Die Vorlagen-Datei ") + a.options.DesignFolder +
                                                "/detailnextlink.htm" +
                                                QString::fromUtf8(" konnte nicht geöffnet werden!"));
        EXPECT_EQ(outcome.Messages[0].Caption, "Fehler");
        EXPECT_FALSE(QFileInfo::exists(a.out()));
    }
    // The folder cannot be made: below a file.
    {
        Album a;
        a.addSlides(1);
        testutil::writeFile(a.dir.filePath("datei"), "x");
        const AlbumOutcome outcome =
            exports::ExportAlbum(a.show.doc, a.dir.filePath("datei/unter/index.htm"), a.options);
        EXPECT_FALSE(outcome.Written);
        ASSERT_EQ(outcome.Messages.size(), 1u);
        EXPECT_EQ(outcome.Messages[0].Text, "Konnte das Verzeichnis nicht erstellen!");
        EXPECT_EQ(outcome.Messages[0].Caption, "Fehler");
        EXPECT_EQ(outcome.Messages[0].Icon, platform::MsgIcon::Error);
    }
    // The overview cannot be written (a folder of its name): the detail
    // pages are there, the overview is reported.
    {
        Album a;
        a.addSlides(2);
        QDir().mkpath(a.out("index.htm"));
        const AlbumOutcome outcome = a.run();
        EXPECT_FALSE(outcome.Written);
        ASSERT_EQ(outcome.Messages.size(), 1u);
        EXPECT_EQ(outcome.Messages[0].Text, "HTML Datei erstellen: Konnte die Datei index.htm nicht erstellen!");
        EXPECT_EQ(outcome.Messages[0].Caption, "Fehler");
        EXPECT_EQ(entries(a.out("html")), (QStringList{"p0.htm", "p1.htm"}));
        EXPECT_TRUE(text(a.out("html/p1.htm")).contains("P:p0.htm"));
    }
}

TEST(WebAlbum, ReportsProgressPerSlide)
{
    Album a;
    a.addSlides(3);
    std::vector<std::pair<int, int>> calls;
    ASSERT_TRUE(exports::ExportAlbum(a.show.doc, a.out("index.htm"), a.options, [&](int done, int total) {
                    calls.emplace_back(done, total);
                }).Written);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

namespace {

// The problems of an album page: a local href or src naming no file, a tag
// closed out of order or left open, a placeholder left over, the head
// lacking the UTF-8 declaration or the phone viewport.
QStringList pageProblems(const QString& path)
{
    QStringList problems;
    const QByteArray bytes = testutil::readFile(path);
    const QString page = QString::fromUtf8(bytes);
    if (page.toUtf8() != bytes)
        problems << "not UTF-8";
    if (!page.startsWith("<!DOCTYPE html>"))
        problems << "no doctype";
    if (!page.contains("<meta charset=\"utf-8\">"))
        problems << "no charset";
    if (!page.contains("name=\"viewport\""))
        problems << "no viewport";
    if (page.contains("%%"))
        problems << "placeholder left";
    static const QRegularExpression link(R"re(\b(href|src)="([^"]*)")re");
    for (auto it = link.globalMatch(page); it.hasNext();) {
        const QString target = it.next().captured(2);
        if (target.startsWith("https://"))
            continue;
        const QString file = QUrl::fromPercentEncoding(target.toUtf8());
        const QString resolved = QFileInfo(path).dir().filePath(file);
        if (file.isEmpty() || !QFileInfo(resolved).isFile())
            problems << "dead link " + target;
    }
    // Tags: void ones stand alone; a paragraph may be closed by its parent.
    static const std::set<QString> voids{"meta", "img", "br", "link", "hr", "input", "source"};
    static const QRegularExpression tag(R"re(<(/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*>)re");
    QStringList open;
    for (auto it = tag.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2).toLower();
        if (m.captured(1).isEmpty()) {
            if (!voids.count(name))
                open << name;
            continue;
        }
        if (!open.isEmpty() && open.last() == "p" && name != "p")
            open.removeLast();
        if (open.isEmpty() || open.last() != name) {
            problems << "stray </" + name + ">";
            break;
        }
        open.removeLast();
    }
    if (!open.isEmpty())
        problems << "left open: " + open.join(",");
    return problems;
}

} // namespace

TEST(WebAlbum, ShippedDesignsGiveCompletePagesWhoseLinksAllResolve)
{
    const QString templates = testutil::sourcePath("template/");
    const QStringList designs = exports::DesignNames(templates);
    ASSERT_GE(designs.size(), 3);
    for (const QString& design : designs) {
        for (const QString& file : exports::DesignFiles())
            EXPECT_TRUE(QFileInfo::exists(templates + design + "/" + file))
                << design.toStdString() << "/" << file.toStdString();
        Album a;
        a.options.DesignFolder = templates + design;
        a.options.PerRow = 3;
        a.options.Caption = QString::fromUtf8("Ferien & Strände");
        a.addSlides(4);
        show::SetString(a.show.doc.slide(1)->Comment, QString::fromUtf8("Am <Strand> & \"Meer\"\r\nZweite Zeile é"));
        show::AddBlankSlide(a.show.doc); // no picture at all
        const AlbumOutcome outcome = a.run();
        ASSERT_TRUE(outcome.Written) << design.toStdString();

        QStringList pages{a.out("index.htm")};
        for (const QString& page : entries(a.out("html")))
            pages << a.out("html/" + page);
        ASSERT_EQ(pages.size(), 6);
        for (const QString& page : pages)
            EXPECT_EQ(pageProblems(page), QStringList()) << design.toStdString() << ": " << page.toStdString();
        const QString overview = text(a.out("index.htm"));
        EXPECT_TRUE(overview.contains(QString::fromUtf8("Ferien & Str&auml;nde"))) << design.toStdString();
        EXPECT_TRUE(overview.contains("href=\"https://lumivox.example.org/\"")) << design.toStdString();
        EXPECT_TRUE(text(a.out("html/p1.htm"))
                        .contains(QString::fromUtf8("Am &lt;Strand&gt; &amp; &quot;Meer&quot;\r\nZweite Zeile é")))
            << design.toStdString();
        // Every picture a page names decodes.
        for (const QString& folder : {QString("pics"), QString("mini")})
            for (const QString& f : entries(a.out(folder)))
                EXPECT_TRUE(pictureSize(a.out(folder + "/" + f)).isValid()) << f.toStdString();
    }
}

// The album shows each picture as the show holds it: an untouched one as
// its file gives it (the very bytes of before), an edited one as edited,
// whether edited in place (Pictorion), replaced (the retouch commands), or
// saved with the show and opened again.
TEST(WebAlbum, EachPictureIsTheOneTheShowHolds)
{
    Album a;
    const QString file = a.dir.filePath("src/foto.jpg");
    QDir().mkpath(a.dir.filePath("src"));
    {
        DibGuard photo(testutil::patternImage(16, 12, 24, 7));
        ASSERT_EQ(raster::SaveDib(photo.get(), file, raster::FormatJIF, nullptr), 1);
    }
    show::TSlideRecord* slide = slideOf(a.show, file);
    ASSERT_TRUE(testutil::unchangedBytes(*slide));
    ASSERT_TRUE(a.run().Written);
    {
        const QString fromFile = a.dir.filePath("vomfile.jpg");
        DibGuard read = openedPicture(file);
        ASSERT_EQ(raster::SaveDib(read.get(), fromFile, raster::FormatJPG, nullptr), 1);
        EXPECT_EQ(testutil::readFile(a.out("pics/foto.jpg")), testutil::readFile(fromFile));
    }

    // Each step's album is the next numbered set: foto0, foto1, foto2.
    const auto albumPixel = [&](int set) {
        DibGuard album = openedPicture(a.out(QStringLiteral("pics/foto%1.jpg").arg(set)));
        EXPECT_EQ(pictureSize(a.out(QStringLiteral("pics/foto%1.jpg").arg(set))), QSize(12, 16));
        return album ? raster::getpixel(album.get(), 6, 8) : 0xFFFFFFFFu;
    };
    show::SetSlidePicture(*slide, testutil::solidImage(12, 16, 0xFFFFFF)); // retouched: turned, and white
    ASSERT_TRUE(a.run().Written);
    EXPECT_GT(albumPixel(0) & 0xFF, 0xF0u);

    raster::recht_filled(show::FullPicture(*slide).dib(), 0, 0, 11, 15, 0x000000); // edited in place to black
    ASSERT_TRUE(a.run().Written);
    EXPECT_LT(albumPixel(1) & 0xFF, 0x10u);

    ASSERT_TRUE(show::SaveFile(a.show.doc, a.dir.filePath("show.sli"), false));
    Show reopened;
    ASSERT_TRUE(show::OpenFile(reopened.doc, a.dir.filePath("show.sli")));
    ASSERT_TRUE(exports::ExportAlbum(reopened.doc, a.out("index.htm"), a.options).Written);
    EXPECT_LT(albumPixel(2) & 0xFF, 0x10u);
}
