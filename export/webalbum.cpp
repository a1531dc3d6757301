#include "export/webalbum.h"

#include "platform/datafolder.h"
#include "platform/paths.h"
#include "platform/textcodec.h"
#include "raster/codec.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cstring>

namespace exports {

using raster::DibGuard;
using raster::TDibRecord;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

enum Fragment {
    MainFirst,
    MainLoopFirstCol1,
    MainLoop,
    MainLoopFirstCol2,
    MainLoopEmpty,
    MainEnd,
    Detail,
    DetailPrevLink,
    DetailNextLink,
    DetailOverviewLink,
    FragmentCount
};

// A design read in: each fragment as its lines, every line ending in CR LF.
struct Design {
    QString text[FragmentCount];
    // The design declares UTF-8, so the pages are written in it; otherwise
    // they are written as the program writes every file of text.
    bool utf8 = false;

    QByteArray encode(const QString& page) const { return utf8 ? page.toUtf8() : platform::encodeFileText(page); }
};

// The lines of a text file, split at CR LF, LF or CR, each written back with
// CR LF.
QString fragmentText(const QString& content)
{
    QString text = content;
    text.replace(kCrLf, QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    if (text.isEmpty())
        return QString();
    if (!text.endsWith(QChar('\n')))
        text += QChar('\n');
    text.replace(QChar('\n'), kCrLf);
    return text;
}

bool loadDesign(const QString& folder, Design& design, AlbumOutcome& outcome)
{
    const QString dir = platform::IncludeTrailingPathDelimiter(folder);
    for (int i = 0; i < FragmentCount; ++i) {
        const QString path = dir + DesignFiles()[i];
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            outcome.Messages.push_back(
                {QStringLiteral("Fehler: Die Vorlagen-Datei %1 konnte nicht ge\u00f6ffnet werden!").arg(path),
                 QStringLiteral("Fehler"), platform::MsgIcon::Error});
            return false;
        }
        const QByteArray bytes = file.readAll();
        design.text[i] = fragmentText(platform::decodeFileText(bytes));
        if (bytes.toLower().contains("utf-8"))
            design.utf8 = true;
    }
    return true;
}

// name + ext in folder when free, else the first free of name + "0",
// name + "1", ...; an existing file is never chosen.
QString freeName(const QString& folder, const QString& base, const QString& ext)
{
    QString name = base + ext;
    for (int n = 0; QFileInfo::exists(folder + name); ++n)
        name = base + QString::number(n) + ext;
    return name;
}

// What a slide's files are called while the album is written.
struct SlideFiles {
    QString Page;      // in html/
    QString Picture;   // in pics/
    QString Thumbnail; // in mini/
};

// The base of a slide's file names: its picture file's name without folder
// and extension, letters and digits only. A name with none of them (or no
// name at all) gives "Bild", so the files are never hidden dot files.
QString slideBase(const show::TSlideRecord& slide)
{
    const QString name = platform::ExtractFileName(show::StringText(slide.FileName));
    const QString base = FileBaseChars(name.left(name.size() - platform::ExtractFileExt(name).size()));
    return base.isEmpty() ? QStringLiteral("Bild") : base;
}

// The picture a slide shows in the album, as 24 bits: the picture the show
// holds for it, as the show shows it, edits included, whether they were
// made since the picture was read or before the show was saved and opened
// again. An untouched picture is the one its file gives, so the album
// shows the file then; the file itself is read only for a slide that holds
// no picture (not a video slide's video). Failing both, a plain grey
// picture stands in.
class AlbumPicture {
public:
    // False when the slide had no picture at all (the grey one then stands
    // in, when there was memory for it).
    bool take(const show::TSlideRecord& slide)
    {
        m_held = show::FullPicture(slide);
        if (m_held) {
            // A 24-bit picture is written as it is, without a copy.
            if (raster::DibBitCount(m_held.dib()) == 24) {
                m_picture = &m_held.dib();
                return true;
            }
            if (raster::convertTo24(m_held.dib(), m_owned) == raster::ImageError::None) {
                m_held = {};
                return own();
            }
        }
        const QString fileName = show::StringText(slide.FileName);
        if (!show::HasPicture(slide) && !fileName.isEmpty() && !show::IsVideoSlide(slide)) {
            DibGuard read;
            raster::OpenDib(read.out(), fileName, raster::FormatAuto, nullptr);
            if (read && raster::DibBitCount(read.get()) == 24)
                m_owned = std::move(read);
            else if (read)
                raster::convertTo24(read.get(), m_owned);
            if (m_owned)
                return own();
        }
        if (raster::makeImage(m_owned, 320, 240, 24) == raster::ImageError::None) {
            std::memset(m_owned->Bits, 0xC0, raster::DibSizeImage(m_owned.get()));
            own();
        }
        return false;
    }
    explicit operator bool() const { return m_picture != nullptr; }
    const TDibRecord& get() const { return *m_picture; }

private:
    bool own()
    {
        m_picture = &m_owned.get();
        return true;
    }

    show::PictureHold m_held;
    DibGuard m_owned;
    const TDibRecord* m_picture = nullptr;
};

QString powered(bool backLink)
{
    if (!backLink)
        return QString();
    return QStringLiteral("<p><a href=\"%1\">Powered by KOR-VAN Lumivox.</a>").arg(QLatin1String(kHomePage));
}

void tell(AlbumOutcome& outcome, const QString& text, const QString& caption = QStringLiteral("Fehler"))
{
    outcome.Messages.push_back({text, caption, platform::MsgIcon::Error});
}

QString cannotCreate(const QString& name)
{
    return QStringLiteral("HTML Datei erstellen: Konnte die Datei ") + name + QStringLiteral(" nicht erstellen!");
}

} // namespace

const QStringList& DesignFiles()
{
    static const QStringList files{
        QStringLiteral("mainfirst.htm"),      QStringLiteral("mainloopfirstcol1.htm"),
        QStringLiteral("mainloop.htm"),       QStringLiteral("mainloopfirstcol2.htm"),
        QStringLiteral("mainloopempty.htm"),  QStringLiteral("mainend.htm"),
        QStringLiteral("detail.htm"),         QStringLiteral("detailprevlink.htm"),
        QStringLiteral("detailnextlink.htm"), QStringLiteral("detailoverviewlink.htm"),
    };
    return files;
}

QString ReplacePlaceholders(const QString& text, const QStringList& keys, const QStringList& values)
{
    QString result = text;
    const qsizetype count = std::min(keys.size(), values.size());
    for (qsizetype k = 0; k < count; ++k) {
        const QString& key = keys[k];
        const QString& value = values[k];
        if (key.isEmpty())
            continue;
        // Before the place of a replacement the key no longer occurs, so
        // searching on after the inserted value finds what a search from
        // the start would, except inside the value itself.
        qsizetype from = 0;
        for (qsizetype at; (at = result.indexOf(key, from)) >= 0;) {
            result.replace(at, key.size(), value);
            from = at + value.size();
        }
    }
    return result;
}

QString HtmlUmlauts(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0xC4: out += QLatin1String("&Auml;"); break;
        case 0xD6: out += QLatin1String("&Ouml;"); break;
        case 0xDC: out += QLatin1String("&Uuml;"); break;
        case 0xDF: out += QLatin1String("&szlig;"); break;
        case 0xE4: out += QLatin1String("&auml;"); break;
        case 0xF6: out += QLatin1String("&ouml;"); break;
        case 0xFC: out += QLatin1String("&uuml;"); break;
        default: out += c;
        }
    }
    return out;
}

QString HtmlPlainText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return HtmlUmlauts(out);
}

QString FileBaseChars(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            out += c;
    }
    return out;
}

QString HtmlColor(platform::COLORREF color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QChar('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QChar('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QChar('0'))
        .toUpper();
}

QSize ThumbnailSize(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= 0 || height <= 0)
        return QSize(std::max(maxWidth, 1), std::max(maxHeight, 1));
    int64_t w = maxWidth;
    int64_t h = int64_t(height) * w / width;
    if (maxHeight < h) {
        h = maxHeight;
        w = h * width / height;
    }
    // A very wide or very tall picture would come out zero pixels across.
    return QSize(int(std::max<int64_t>(w, 1)), int(std::max<int64_t>(h, 1)));
}

TDibRecord Resize(const TDibRecord& picture, int width, int height)
{
    if (!picture.Bits || raster::DibBitCount(picture) != 24 || width <= 0 || height <= 0)
        return TDibRecord{};
    DibGuard out;
    if (raster::makeImage(out, width, height, 24) != raster::ImageError::None)
        return TDibRecord{};
    const int64_t W = raster::DibWidth(picture), H = raster::DibHeight(picture);
    const int64_t sx = W * 1024 / width, sy = H * 1024 / height;
    const int32_t srcStride = raster::DibBytesPerRow(picture), dstStride = raster::DibBytesPerRow(out.get());
    // Rows in storage order: row r of the target (from the bottom) takes
    // row r * sy / 1024 of the source.
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* src = picture.Bits + (r * sy / 1024) * srcStride;
        uint8_t* dst = out->Bits + r * dstStride;
        for (int64_t x = 0; x < width; ++x)
            std::memcpy(dst + 3 * x, src + 3 * (x * sx / 1024), 3);
    }
    return out.release();
}

QString TemplateFolder(const QString& programFolder)
{
    return platform::DataFolder(QStringLiteral("template"), programFolder) + QStringLiteral("template/");
}

QStringList DesignNames(const QString& templateFolder)
{
    return QDir(templateFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

AlbumOutcome CheckDesign(const QString& designFolder)
{
    AlbumOutcome outcome;
    Design design;
    loadDesign(designFolder, design, outcome);
    return outcome;
}

AlbumOutcome ExportAlbum(const show::ShowDocument& show, const QString& overviewPath, const AlbumOptions& options,
                         const AlbumProgress& progress)
{
    AlbumOutcome outcome;
    Design design;
    if (!loadDesign(options.DesignFolder, design, outcome))
        return outcome;

    const QString bgColor = HtmlColor(options.BackColor);
    const QString bgColor2 = HtmlColor(options.BackColor2);
    const QStringList overviewKeys{
        QStringLiteral("%%POWERED%%"),  QStringLiteral("%%BGCOLOR%%"),    QStringLiteral("%%BGCOLOR2%%"),
        QStringLiteral("%%CAPTION%%"),  QStringLiteral("%%FREETEXT%%"),   QStringLiteral("%%BORDER%%"),
        QStringLiteral("%%PICWIDTH%%"), QStringLiteral("%%BIGHTMLSRC%%"), QStringLiteral("%%MINIPICSRC%%"),
    };
    QStringList overviewValues{
        powered(options.BackLink),
        bgColor,
        bgColor2,
        HtmlUmlauts(options.Caption),
        HtmlUmlauts(options.FreeText),
        QString::number(options.Border),
        QString::number(options.ThumbWidth),
        QString(),
        QString(),
    };

    // The folder: the overview's own, or the program's for a bare name.
    const QString path = platform::toNativeSeparators(overviewPath);
    const QString overviewName = platform::ExtractFileName(path);
    QString folder = platform::ExtractFilePath(path);
    if (folder.isEmpty())
        folder = options.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options.ProgramFolder;
    if (!QDir().mkpath(folder)) {
        tell(outcome, QStringLiteral("Konnte das Verzeichnis nicht erstellen!"));
        return outcome;
    }
    folder = platform::IncludeTrailingPathDelimiter(folder);
    const QString htmlFolder = folder + QStringLiteral("html/");
    const QString picsFolder = folder + QStringLiteral("pics/");
    const QString miniFolder = folder + QStringLiteral("mini/");
    for (const QString& sub : {miniFolder, picsFolder, htmlFolder})
        QDir().mkpath(sub);

    // First pass: every detail page's name taken (as an empty file), so the
    // pages can link to their neighbours before those are written.
    const int count = int(show.Slides.Count());
    std::vector<SlideFiles> files(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString base = slideBase(*show.slide(uint32_t(i)));
        for (;;) {
            files[size_t(i)].Page = freeName(htmlFolder, base, QStringLiteral(".htm"));
            QFile reserved(htmlFolder + files[size_t(i)].Page);
            // Taken in between by someone else: look again.
            if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !QFileInfo::exists(reserved.fileName()))
                break;
        }
    }

    const QString overviewLink = QStringLiteral("../") + QString::fromLatin1(QUrl::toPercentEncoding(overviewName));
    const QStringList detailKeys{
        QStringLiteral("%%BGCOLOR%%"),     QStringLiteral("%%BGCOLOR2%%"),    QStringLiteral("%%CAPTION2%%"),
        QStringLiteral("%%COMMENT%%"),     QStringLiteral("%%BORDER%%"),      QStringLiteral("%%BIGPICSRC%%"),
        QStringLiteral("%%NEXTPICLINK%%"), QStringLiteral("%%PREVPICLINK%%"), QStringLiteral("%%OVERVIEWLINK%%"),
        QStringLiteral("%%LINKS%%"),
    };

    // Second pass: each slide's picture, detail page and thumbnail.
    for (int i = 0; i < count; ++i) {
        const show::TSlideRecord& slide = *show.slide(uint32_t(i));
        SlideFiles& own = files[size_t(i)];
        const QString base = slideBase(slide);

        AlbumPicture picture;
        if (!picture.take(slide))
            tell(outcome, QStringLiteral("Fehler: Folgende Datei konnte nicht ge\u00f6ffnet werden: ") +
                              show::StringText(slide.FileName));
        if (picture) {
            own.Picture = freeName(picsFolder, base, QStringLiteral(".jpg"));
            if (raster::SaveDib(picture.get(), picsFolder + own.Picture, raster::FormatJPG, nullptr) != 1)
                tell(outcome,
                     QStringLiteral("Fehler: Konnte die Datei %1 nicht speichern!").arg(picsFolder + own.Picture));
        }

        QFile page(htmlFolder + own.Page);
        if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            tell(outcome, cannotCreate(own.Page));
        } else {
            QStringList values{
                bgColor,
                bgColor2,
                HtmlUmlauts(options.Caption2),
                slide.CommentVisible == 1 ? HtmlPlainText(show::StringText(slide.Comment)) : QString(),
                QString::number(options.Border2),
                QStringLiteral("../pics/") + own.Picture,
                i + 1 < count ? files[size_t(i) + 1].Page : QString(),
                i > 0 ? files[size_t(i) - 1].Page : QString(),
                overviewLink,
            };
            QString links;
            if (i > 0)
                links += ReplacePlaceholders(design.text[DetailPrevLink], detailKeys, values);
            if (i + 1 < count)
                links += ReplacePlaceholders(design.text[DetailNextLink], detailKeys, values);
            links += ReplacePlaceholders(design.text[DetailOverviewLink], detailKeys, values);
            values << links;
            const QByteArray bytes =
                design.encode(ReplacePlaceholders(design.text[Detail], detailKeys, values) + kCrLf);
            if (page.write(bytes) != bytes.size())
                tell(outcome, cannotCreate(own.Page));
            page.close();
        }

        if (picture) {
            const QSize size = ThumbnailSize(raster::DibWidth(picture.get()), raster::DibHeight(picture.get()),
                                             options.ThumbWidth, options.ThumbHeight);
            DibGuard thumbnail(Resize(picture.get(), size.width(), size.height()));
            if (thumbnail) {
                own.Thumbnail = freeName(miniFolder, base, QStringLiteral(".jpg"));
                if (raster::SaveDib(thumbnail.get(), miniFolder + own.Thumbnail, raster::FormatJPG, nullptr) != 1)
                    tell(
                        outcome,
                        QStringLiteral("Fehler: Konnte die Datei %1 nicht speichern!").arg(miniFolder + own.Thumbnail));
            }
        }
        if (progress)
            progress(i + 1, count);
    }

    // The overview: the head, the table of thumbnails row by row with the
    // last row filled up by empty cells, the tail.
    const int perRow = std::max(options.PerRow, 1);
    QString text;
    const auto write = [&](Fragment f) {
        text += ReplacePlaceholders(design.text[f], overviewKeys, overviewValues) + kCrLf;
    };
    write(MainFirst);
    for (int i = 0; i < count; ++i) {
        if (i % perRow == 0)
            write(MainLoopFirstCol1);
        overviewValues[7] = QStringLiteral("./html/") + files[size_t(i)].Page;
        overviewValues[8] = QStringLiteral("./mini/") + files[size_t(i)].Thumbnail;
        write(MainLoop);
        if ((i + 1) % perRow == 0)
            write(MainLoopFirstCol2);
    }
    for (int m = count; m % perRow != 0; ++m) {
        write(MainLoopEmpty);
        if ((m + 1) % perRow == 0)
            write(MainLoopFirstCol2);
    }
    write(MainEnd);

    QSaveFile overview(folder + overviewName);
    const QByteArray bytes = design.encode(text);
    if (overviewName.isEmpty() || !overview.open(QIODevice::WriteOnly) || overview.write(bytes) != bytes.size() ||
        !overview.commit()) {
        tell(outcome, cannotCreate(overviewName));
        return outcome;
    }
    outcome.Written = true;
    outcome.OverviewFile = folder + overviewName;
    return outcome;
}

} // namespace exports
