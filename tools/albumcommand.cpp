// lumivox-tool album: a show's pictures as a web photo album, written as
// the editor writes it, in one of the designs beside the program.

#include "tools/commands.h"

#include "export/webalbum.h"
#include "platform/paths.h"
#include "show/showfile.h"

#include <QFileInfo>

#include <cstdio>

namespace tool {

namespace {

// Reads the integer after args[i] into value when it lies in lo..hi.
bool rangeOption(const QStringList& args, int& i, int& value, int lo, int hi)
{
    int v = 0;
    if (!intOption(args, i, v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

} // namespace

int album(const QStringList& args)
{
    if (args.size() < 2)
        return usage();
    exports::AlbumOptions options;
    QString design;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--design") && i + 1 < args.size()) {
            design = args[++i];
        } else if (a == QLatin1String("--caption") && i + 1 < args.size()) {
            options.Caption = options.Caption2 = args[++i];
        } else if (a == QLatin1String("--per-row")) {
            if (!rangeOption(args, i, options.PerRow, 1, 50))
                return fail(QStringLiteral("Fehler: Die Anzahl pro Zeile muss zwischen 1 und 50 liegen!"));
        } else if (a == QLatin1String("--border")) {
            if (!rangeOption(args, i, options.Border, 0, 10))
                return fail(QStringLiteral("Fehler: Die Rahmenbreite muss zwischen 0 und 10 liegen!"));
            options.Border2 = options.Border;
        } else if (a == QLatin1String("--thumb") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QChar('x'));
            bool okW = false, okH = false;
            if (parts.size() == 2) {
                options.ThumbWidth = parts[0].toInt(&okW);
                options.ThumbHeight = parts[1].toInt(&okH);
            }
            if (!okW || !okH || options.ThumbWidth < 1 || options.ThumbWidth > 1000 || options.ThumbHeight < 1 ||
                options.ThumbHeight > 1000)
                return fail(QStringLiteral("Fehler: Die Vorschaubilder m\u00fcssen zwischen 1x1 und 1000x1000 "
                                           "Pixel gro\u00df sein!"));
        } else {
            return usage();
        }
    }

    // A design by name from the program's designs (the first when none is
    // named), or a design folder given as a path.
    if (design.contains(QChar('/'))) {
        options.DesignFolder = fromCommandLine(design);
    } else {
        const QString templates = exports::TemplateFolder();
        const QStringList designs = exports::DesignNames(templates);
        if (design.isEmpty()) {
            if (designs.isEmpty())
                return fail(QStringLiteral("Fehler: Im Verzeichnis %1 gibt es keine Design-Vorlage!").arg(templates));
            design = designs.first();
        } else if (!designs.contains(design)) {
            return fail(QStringLiteral("Fehler: Die Design-Vorlage %1 gibt es nicht! Vorhanden sind: %2")
                            .arg(design, designs.join(QStringLiteral(", "))));
        }
        options.DesignFolder = templates + design;
    }

    show::ShowDocument document;
    if (!show::OpenFile(document, fromCommandLine(args[0])))
        return 1; // the message is on stderr already
    const exports::AlbumOutcome outcome = exports::ExportAlbum(document, fromCommandLine(args[1]), options);
    show::ClearSlides(document.Slides);
    for (const exports::AlbumMessage& m : outcome.Messages)
        fail(m.Text);
    if (!outcome.Written)
        return 1;
    std::printf("%s\n", outcome.OverviewFile.toUtf8().constData());
    return outcome.Messages.empty() ? 0 : 2;
}

} // namespace tool
