/*
 * Runs one named raster filter on a picture file. filter() collects the mask, the two colours and
 * the seed into a CommandContext wherever they appear. It then takes IN, OUT and NAME from the
 * remaining words, finds NAME among allFilterCommands, and hands the rest of the words to that
 * command's report or run function. The argument helpers check those words by position and leave a
 * German message in error when they fail. An empty error counts as success, and the picture is
 * then saved in the format given by OUT's extension, unless OUT is "-".
 */
#include "tools/filtercommand.h"

#include "platform/random.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "tools/commands.h"

#include <algorithm>
#include <cstdio>

namespace tool {

// The groups are appended in a fixed order. If two commands share a name, the lookup in filter
// takes the first one in this order.
std::vector<FilterCommand> allFilterCommands()
{
    std::vector<FilterCommand> all;
    for (auto group : {convolutionCommands, colourCommands, geometryCommands, depthCommands, effectCommands,
                       paletteCommands}) {
        const auto commands = group();
        all.insert(all.end(), commands.begin(), commands.end());
    }
    return all;
}

// index is zero-based, while the message counts from 1, so index 0 is reported as "Argument 1". An
// index past the end leaves value untouched and fails.
bool intArg(const QStringList& args, int index, int& value, QString& error)
{
    bool ok = false;
    if (index < args.size())
        value = args[index].toInt(&ok);
    if (!ok)
        error = QStringLiteral("Fehler: Argument %1 muss eine ganze Zahl sein!").arg(index + 1);
    return ok;
}

bool doubleArg(const QStringList& args, int index, double& value, QString& error)
{
    bool ok = false;
    if (index < args.size())
        value = args[index].toDouble(&ok);
    if (!ok)
        error = QStringLiteral("Fehler: Argument %1 muss eine Zahl sein!").arg(index + 1);
    return ok;
}

// Both bounds are inclusive: with lo 0 and hi 255, 255 passes and 256 fails with the range
// message.
bool rangeArg(const QStringList& args, int index, int lo, int hi, int& value, QString& error)
{
    if (!intArg(args, index, value, error))
        return false;
    if (value < lo || value > hi) {
        error = QStringLiteral("Fehler: Argument %1 muss zwischen %2 und %3 liegen!").arg(index + 1).arg(lo).arg(hi);
        return false;
    }
    return true;
}

bool doubleRangeArg(const QStringList& args, int index, double lo, double hi, double& value, QString& error)
{
    // The && skips the range check when parsing fails, so error keeps the parse message.
    return doubleArg(args, index, value, error) && checkRange(value, index, lo, hi, error);
}

bool checkRange(double value, int index, double lo, double hi, QString& error)
{
    // NaN fails both comparisons and so is always rejected.
    if (value >= lo && value <= hi)
        return true;
    // QString::number prints bounds such as 0.5 as "0.5" rather than as an integer.
    error = QStringLiteral("Fehler: Argument %1 muss zwischen %2 und %3 liegen!")
                .arg(index + 1)
                .arg(QString::number(lo), QString::number(hi));
    return false;
}

// The count is inclusive at both ends. For example, least 1 and most 3 with 4 words gives the "1
// bis 3" message, and least == most gives the exact-count message.
bool countArgs(const QStringList& args, int least, int most, QString& error)
{
    if (args.size() >= least && args.size() <= most)
        return true;
    if (most == 0)
        error = QStringLiteral("Fehler: Keine Argumente erwartet!");
    else if (least == most)
        error = QStringLiteral("Fehler: %1 Argument(e) erwartet!").arg(least);
    else
        error = QStringLiteral("Fehler: %1 bis %2 Argumente erwartet!").arg(least).arg(most);
    return false;
}

// Only messages with the Error icon are kept, joined by newlines. The result is empty when there
// are none.
QString errorText(const filters::Messages& messages)
{
    QStringList texts;
    for (const filters::Message& m : messages) {
        if (m.icon == platform::MsgIcon::Error)
            texts << m.text;
    }
    return texts.join(QLatin1Char('\n'));
}

namespace {

// "0xFF00FF" is read as hex after its prefix, and "255" as decimal. i moves onto the value only
// when a value exists.
bool colourOption(const QStringList& args, int& i, uint32_t& value)
{
    if (i + 1 >= args.size())
        return false;
    bool ok = false;
    const QString text = args[++i];
    value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16)
                                                                      : text.toUInt(&ok);
    return ok;
}

// The selection from a mask picture: its non-black pixels are selected.
bool loadMask(const QString& file, int32_t width, int32_t height, raster::DibGuard& mask,
              filters::Selection& selection, QString& error)
{
    raster::DibGuard picture;
    raster::OpenDib(picture.out(), file, raster::FormatAuto, nullptr);
    if (!picture) {
        error = raster::DibErrorText(picture.get());
        return false;
    }
    if (raster::DibWidth(picture.get()) != width || raster::DibHeight(picture.get()) != height) {
        error = QStringLiteral("Fehler: Die Maske muss so groß sein wie das Bild!");
        return false;
    }
    // The 1-bit mask has the exact size of the image, and its set pixels mark the selected area.
    raster::newdib(mask.out(), width, height, 1, nullptr, 0);
    if (!mask) {
        error = raster::imageErrorText(raster::ImageError::OutOfMemory);
        return false;
    }
    // For pictures of 8 bits or fewer, getpixel returns a palette index, so the colour is looked
    // up in the colour table. OR-ing the three components gives 0 only for pure black.
    const bool palette = raster::DibBitCount(picture.get()) <= 8;
    // The box starts inverted (left = width, right = -1), so a mask with no non-black pixel keeps
    // right at -1 and HasSelection false. If only pixel (3,5) is set, the box becomes 3,5,3,5.
    int32_t left = width, top = height, right = -1, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = raster::getpixel(picture.get(), x, y);
            if (palette) {
                const raster::RGBQUAD q = picture->Info->bmiColors[v];
                v = q.rgbRed | q.rgbGreen | q.rgbBlue;
            }
            if (v == 0)
                continue;
            raster::setpixel(mask.get(), x, y, 1);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    selection.HasSelection = right >= 0;
    // SelMask points into the DIB owned by the caller's mask guard, so that guard has to outlive
    // every use of the selection.
    selection.SelMask = mask.get();
    selection.SelLeft = left;
    selection.SelTop = top;
    selection.SelRight = right;
    selection.SelBottom = bottom;
    return true;
}

} // namespace

int filter(const QStringList& args)
{
    const auto commands = allFilterCommands();
    // The listing only happens when --list is the sole argument. Each line gives a command's name
    // and its argument text.
    if (args.size() == 1 && args[0] == QLatin1String("--list")) {
        for (const auto& c : commands)
            std::printf("%s %s\n", c.name, c.args);
        return 0;
    }
    QStringList words;
    CommandContext context;
    QString maskFile;
    // The options may stand anywhere. Every other word is kept in order, so IN, OUT and NAME come
    // first among them.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--mask")) {
            if (++i >= args.size())
                return usage();
            maskFile = args[i];
        } else if (a == QLatin1String("--col1")) {
            if (!colourOption(args, i, context.Col1))
                return usage();
        } else if (a == QLatin1String("--col2")) {
            if (!colourOption(args, i, context.Col2))
                return usage();
        } else if (a == QLatin1String("--seed")) {
            int seed = 0;
            if (!intOption(args, i, seed))
                return usage();
            // The seed goes both to the global platform::RandSeed and to the context that commands
            // receive.
            platform::RandSeed = uint32_t(seed);
            context.seed = uint32_t(seed);
        } else {
            words << a;
        }
    }
    // IN, OUT and NAME are required. Any further words become the filter's own arguments.
    if (words.size() < 3)
        return usage();
    const QString in = words.takeFirst();
    const QString out = words.takeFirst();
    const QString name = words.takeFirst();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&name](const FilterCommand& c) { return name == QLatin1String(c.name); });
    if (command == commands.end())
        return fail(QStringLiteral("Fehler: Unbekannter Filter %1!").arg(name));
    // OUT "-" writes no picture, for commands that only report or save a palette.
    const bool writeOut = out != QLatin1String("-");
    // The target format is worked out only when a picture will be written, so an OUT of "-" never
    // has its extension checked.
    const int format = writeOut ? raster::FormatFromExtension(out) : -1;
    const raster::Codec* target = writeOut ? raster::codecForFormat(format) : nullptr;
    if (writeOut && (!target || !target->encode)) // unknown, or read only (WebP, HEIC)
        return fail(QStringLiteral("Fehler: Unbekanntes Zielformat für %1!").arg(out));

    raster::DibGuard image;
    raster::OpenDib(image.out(), in, raster::FormatAuto, nullptr);
    if (!image)
        return fail(raster::DibErrorText(image.get()));
    raster::DibGuard mask;
    QString error;
    // The mask is loaded against the size of the input picture, so a mask of another size fails
    // before the filter runs.
    if (!maskFile.isEmpty() &&
        !loadMask(maskFile, raster::DibWidth(image.get()), raster::DibHeight(image.get()), mask, context.selection, error))
        return fail(error);
    QString output;
    // Commands with report also fill output, which is printed. The others only change image. A
    // non-empty error stops the command before anything is saved.
    error = command->report ? command->report(words, image, context, output) : command->run(words, image, context);
    if (!error.isEmpty())
        return fail(error);
    if (!output.isEmpty())
        std::printf("%s\n", output.toUtf8().constData());
    // A command can leave the guard empty; this is reported with the out-of-memory text.
    if (!image)
        return fail(raster::imageErrorText(raster::ImageError::OutOfMemory));
    // SaveDib signals success with 1, and any other value counts as a failure to save.
    if (writeOut && raster::SaveDib(image.get(), out, format, nullptr) != 1)
        return fail(QStringLiteral("Fehler: Das Bild konnte nicht als %1 gespeichert werden!").arg(out));
    return 0;
}

} // namespace tool
