#pragma once
// The web photo album: a show's pictures as a folder of static pages ready
// to be uploaded. An overview page with a table of thumbnails, one detail
// page per slide linked to its neighbours and back to the overview, each
// picture as a full-size JPEG and a JPEG thumbnail:
//
//   D/index.htm        the overview (any name the user chose)
//   D/html/BASE.htm    detail page of a slide
//   D/pics/BASE.jpg    the slide's picture
//   D/mini/BASE.jpg    its thumbnail
//
// The look comes from a design: a folder of ten HTML fragments with
// placeholders (%%CAPTION%% and so on) that the export fills in and strings
// together. The designs shipped with the program sit in the folder
// "template" beside it.
//
// The export never shows anything itself: it hands back what it has to tell
// the user, and the caller shows it.

#include "platform/msgbox.h"
#include "platform/wintypes.h"
#include "raster/dibrecord.h"
#include "show/slide.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace exports {

// What the album looks like; the defaults are those of the editor's page.
struct AlbumOptions {
    QString DesignFolder;   // the design's ten files
    // The overview page.
    QString Caption = QStringLiteral("Web FotoAlbum");
    QString FreeText = QStringLiteral("Klicken Sie auf die Bilder, um sie in Originalgr\u00f6\u00dfe zu sehen.");
    int PerRow = 5;         // thumbnails per table row, 1..50
    int Border = 3;         // 0..10
    int ThumbWidth = 90;    // the thumbnails fit into this box, 1..1000
    int ThumbHeight = 90;
    bool BackLink = true;   // the "Powered by" link to our home page
    platform::COLORREF BackColor = 0xC0C0C0;  // silver
    platform::COLORREF BackColor2 = 0xFFFFFF; // white
    // The detail pages.
    QString Caption2 = QStringLiteral("Web FotoAlbum");
    int Border2 = 3;        // 0..10
    // Where an overview named without a folder goes; "" for the program's
    // own folder.
    QString ProgramFolder;
};

// The home page the "Powered by" link of an album leads to.
inline constexpr char kHomePage[] = "https://lumivox.example.org/";

// One message for the user, in the order it arose.
struct AlbumMessage {
    QString Text;
    QString Caption;
    platform::MsgIcon Icon;
};

struct AlbumOutcome {
    // True when the overview page was written; OverviewFile is then its
    // full path, for the preview ("file://" + OverviewFile).
    bool Written = false;
    QString OverviewFile;
    std::vector<AlbumMessage> Messages;
};

// Called after each slide's files are written: slides done, slide count.
using AlbumProgress = std::function<void(int done, int total)>;

// Writes the album of show into the folder of overviewPath (made with its
// parents when missing), the overview page under overviewPath's name. An
// existing overview page is replaced; every other file gets a name not yet
// taken, so a second export into the same folder writes a second set
// beside the first. Each slide's picture is the one the show holds for it,
// as the show shows it, edits included; a slide that holds none takes its
// picture file, and one with neither a plain grey picture, so every page
// and every link of the album works. Nothing is written when a design file
// is missing or the folder cannot be made.
AlbumOutcome ExportAlbum(const show::ShowDocument& show, const QString& overviewPath, const AlbumOptions& options,
                         const AlbumProgress& progress = {});

// The message ExportAlbum would give for the design in designFolder when
// one of its files cannot be read, before anything is asked or written;
// no messages when the design is whole.
AlbumOutcome CheckDesign(const QString& designFolder);

// Replaces, for each key in list order, every occurrence of the key in text
// by the value at the same position, searching from the start of the text
// after each replacement, so a value may bring in later keys, which are
// then replaced as well. Text a key has just put in is not searched for
// that same key again, so a value holding its own key ends.
QString ReplacePlaceholders(const QString& text, const QStringList& keys, const QStringList& values);

// Ä Ö Ü ß ä ö ü as HTML entities ("&Auml;" ...); every other character,
// markup included, unchanged. For the captions and the free text, where
// markup is the user's to write.
QString HtmlUmlauts(const QString& text);
// Plain text for a page: "&", "<", ">" and '"' as entities, then the
// umlauts as HtmlUmlauts. For the slides' comments, which are shown as
// they were typed.
QString HtmlPlainText(const QString& text);
// Only the letters A-Z, a-z and the digits 0-9 of text.
QString FileBaseChars(const QString& text);
// "#RRGGBB" in upper-case hexadecimal.
QString HtmlColor(platform::COLORREF color);

// The thumbnail size of a width x height picture in a box of maxWidth x
// maxHeight: the box's width when the aspect ratio allows, else its
// height, never less than one pixel.
QSize ThumbnailSize(int width, int height, int maxWidth, int maxHeight);
// A new 24-bit image of width x height from the 24-bit picture, by nearest
// neighbour: target pixel (x, y) takes source pixel (x * sx / 1024,
// y * sy / 1024) with sx = W * 1024 / width, sy = H * 1024 / height, rows
// counted bottom-up as they are stored. No image when it cannot be made.
raster::TDibRecord Resize(const raster::TDibRecord& picture, int width, int height);

// The designs' folder beside the program, or in share/lumivox of an
// installed one ("" for the running program's folder), with a trailing
// separator.
QString TemplateFolder(const QString& programFolder = QString());
// The designs in templateFolder: every subfolder, sorted by name.
QStringList DesignNames(const QString& templateFolder);

// The ten files of a design, in the order they are listed for the user.
const QStringList& DesignFiles();

} // namespace exports
