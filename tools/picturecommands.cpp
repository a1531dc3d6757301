// lumivox-tool's picture commands (convert, info) and what every command
// shares: failing with a text, the usage text, integer options.

#include "tools/commands.h"

#include "raster/codec.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <cstdio>

namespace tool {

// Writes the text as one UTF-8 line to stderr and returns 1, so "return fail(...)" ends a command
// with status 1.
int fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

// Exit status 1 comes from fail, so a wrong call always ends with status 1.
int usage()
{
    return fail(QStringLiteral("Aufruf:\n"
                               "  lumivox-tool convert EIN AUS [--format N] [--quality Q]\n"
                               "  lumivox-tool info DATEI\n"
                               "  lumivox-tool filter EIN AUS NAME [ARG...] [--mask MASKE] [--col1 F] [--col2 F] [--seed S]\n"
                               "  lumivox-tool filter --list\n"
                               "  lumivox-tool info SHOW.sli\n"
                               "  lumivox-tool resave EIN.sli AUS.sli\n"
                               "  lumivox-tool add SHOW.sli BILD...\n"
                               "      f\u00fcgt jedes Bild als neues Dia an (SHOW.sli wird angelegt, wenn es fehlt) und speichert;\n"
                               "      Status 0: alle hinzugef\u00fcgt, 2: gespeichert ohne die nicht lesbaren Bilder,\n"
                               "      1: nicht gespeichert\n"
                               "  lumivox-tool export-avi SHOW.sli AUS.avi [--size BxH] [--fps N] [--wav DATEI] [--seed S]\n"
                               "      nimmt die Show ohne Zeitdruck als AVI-Video auf und gibt die Zahl der Bilder aus\n"
                               "  lumivox-tool export-video SHOW.sli AUS.mp4 [--size BxH] [--fps N] [--crf Q] [--audio DATEI] [--seed S] [--smooth]\n"
                               "      nimmt die Show ohne Zeitdruck als MP4-Video (H.264/AAC) mit ihrer Musik und ihren Sounds\n"
                               "      auf (oder mit DATEI als Ton) und gibt die Zahl der Bilder aus; BxH bis 3840x2160,\n"
                               "      N bis 60 (Vorgabe 1920x1080, 30), Q 0..51 (Vorgabe 20); --smooth: jedes Bild zu seiner\n"
                               "      genauen Zeit, Bewegungen auf Bruchteile eines Pixels (Fl\u00fcssige Wiedergabe)\n"
                               "  lumivox-tool distribute SHOW.sli ORDNER\n"
                               "      kopiert die Show mit ihren Videos, Sounds und der Musik in ORDNER\n"
                               "  lumivox-tool album SHOW.sli AUS/index.htm [--design NAME|ORDNER] [--caption T] [--per-row N] [--thumb BxH] [--border N]\n"
                               "      schreibt die Bilder der Show als Web FotoAlbum; Status 0: geschrieben,\n"
                               "      2: geschrieben, aber mit Fehlern bei einzelnen Dias, 1: nicht geschrieben\n"
                               "  lumivox-tool fx A.bmp B.bmp AUS.bmp --effect K --elapsed E --duration T [--seed S] [--repeat N]\n"
                               "  lumivox-tool render SHOW.sli AUS.bmp --slide N --at MS --size BxH [--desktop-width D] [--seed S] [--effect K] [--repeat N]"));
}

// i points at the option's name. When a value exists, i moves onto it, even if the value is not a
// number. In that case toInt leaves 0 in value and the result is false.
bool intOption(const QStringList& args, int& i, int& value)
{
    if (i + 1 >= args.size())
        return false;
    bool ok = false;
    value = args[++i].toInt(&ok);
    return ok;
}

// The options may appear anywhere, and exactly two other words, the input and the output, must
// remain.
int convert(const QStringList& args)
{
    QStringList files;
    // -1 stands for an option that was not given.
    int format = -1;
    int quality = -1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--format")) {
            if (!intOption(args, i, format))
                return usage();
        } else if (args[i] == QLatin1String("--quality")) {
            if (!intOption(args, i, quality))
                return usage();
        } else {
            files << args[i];
        }
    }
    if (files.size() != 2)
        return usage();
    // Without --format, the target format follows the output's extension.
    if (format < 0)
        format = raster::FormatFromExtension(files[1]);
    // Formats that are only read (WebP, HEIC) are no target either.
    if (format == 0 || !raster::codecForFormat(format) || !raster::codecForFormat(format)->encode)
        return fail(QStringLiteral("Fehler: Unbekanntes Zielformat für %1!").arg(files[1]));
    // The JPEG quality is set only when --quality was given, and before the picture is saved.
    if (quality >= 0)
        raster::SetJPEGQual(quality);

    raster::DibGuard image;
    raster::OpenDib(image.out(), files[0], raster::FormatAuto, nullptr);
    if (!image)
        return fail(raster::DibErrorText(image.get()));
    // SaveDib signals success with 1. The explicit format is passed on, so it wins over the
    // extension.
    if (raster::SaveDib(image.get(), files[1], format, nullptr) != 1)
        return fail(QStringLiteral("Fehler: Das Bild konnte nicht als %1 gespeichert werden!").arg(files[1]));
    return 0;
}

int pictureInfo(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    raster::DibGuard image;
    raster::OpenDib(image.out(), args[0], raster::FormatAuto, nullptr);
    if (!image)
        return fail(raster::DibErrorText(image.get()));
    // A single-line JSON object with the picture's width, height and bits per pixel.
    std::printf("{\"Width\": %d, \"Height\": %d, \"BitCount\": %d}\n", raster::DibWidth(image.get()),
                raster::DibHeight(image.get()), raster::DibBitCount(image.get()));
    return 0;
}

} // namespace tool
