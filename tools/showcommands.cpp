// lumivox-tool's show commands: what a show file holds, and reading and
// writing one again.

#include "tools/commands.h"

#include "raster/dibrecord.h"
#include "show/picturestore.h"
#include "show/showfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tool {

namespace {

// Color goes through qint64, so it is stored as a JSON integer.
QJsonObject fontJson(const show::TSlideFont& font)
{
    return {
        {"Charset", font.Charset},   {"Color", qint64(font.Color)},        {"Name", font.Name},
        {"Pitch", font.Pitch},       {"PixelsPerInch", font.PixelsPerInch}, {"Size", font.Size},
        {"Style", font.Style},
    };
}

// Gives null for a slide without a picture. Otherwise it gives the picture's format and its header
// size.
QJsonValue pictureJson(const show::TSlideRecord& slide)
{
    if (!show::HasPicture(slide))
        return QJsonValue::Null;
    const show::PictureHeader size = show::SlidePictureSize(slide);
    return QJsonObject{
        {"Format", show::ShowFormatOf(slide.Picture)},
        {"Width", size.Width},
        {"Height", size.Height},
        {"BitCount", size.BitCount},
    };
}

QJsonObject zoomJson(const show::TSlideRecord& slide)
{
    // Each zoom rectangle becomes an array in the order Left, Top, Right, Bottom.
    const auto view = [](const show::TZoomRect& r) { return QJsonArray{r.Left, r.Top, r.Right, r.Bottom}; };
    return {
        {"On", slide.ZoomOn},
        {"Easing", slide.ZoomEasing},
        {"Start", view(slide.ZoomStart)},
        {"End", view(slide.ZoomEnd)},
    };
}

QJsonObject slideJson(const show::TSlideRecord& slide)
{
    QJsonArray nodes;
    // The slide.Nodes test makes a slide without a node list give an empty array.
    for (uint32_t k = 0; slide.Nodes && k < slide.Nodes->Count(); ++k) {
        const auto* node = show::ElementAt<show::TNodePoint>(*slide.Nodes, k);
        nodes.append(QJsonArray{node->X, node->Y});
    }
    return {
        {"FileName", show::StringText(slide.FileName)},
        {"Comment", show::StringText(slide.Comment)},
        {"SoundFile", show::StringText(slide.SoundFile)},
        {"CommentVisible", slide.CommentVisible},
        {"PictureVisible", slide.PictureVisible},
        {"Effect", slide.Effect},
        {"SizeMode", slide.SizeMode},
        {"TransTime", slide.TransTime},
        {"PauseTime", slide.PauseTime},
        {"TextPosition", slide.TextPosition},
        {"Placement", slide.Placement},
        {"BackColor", qint64(slide.BackColor)},
        {"BorderColor", qint64(slide.BorderColor)},
        {"KeepAspect", slide.KeepAspect},
        {"TextBorder", slide.TextBorder},
        {"SoundMode", slide.SoundMode},
        {"CollageMember", slide.CollageMember},
        {"Frame", QJsonArray{slide.Frame.Left, slide.Frame.Top, slide.Frame.Right, slide.Frame.Bottom}},
        {"UserSize", slide.UserSize},
        {"UserPicX", slide.UserPicX},
        {"UserPicY", slide.UserPicY},
        {"UserTextX", slide.UserTextX},
        {"UserTextY", slide.UserTextY},
        {"Nodes", nodes},
        {"Zoom", zoomJson(slide)},
        {"Picture", pictureJson(slide)},
        {"Font", slide.Font ? fontJson(*slide.Font) : QJsonObject()},
    };
}

} // namespace

// QFileInfo resolves a relative name against the current working directory.
QString fromCommandLine(const QString& name)
{
    return QFileInfo(name).absoluteFilePath();
}

// Prints the show as indented JSON on stdout. FullScreen and PlayBar appear as 0 or 1.
int showInfo(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    show::ShowDocument document;
    if (!show::OpenFile(document, fromCommandLine(args[0])))
        return 1; // the message is on stderr already
    QJsonArray slides;
    // The slides appear in the order of the file.
    for (uint32_t i = 0; i < document.Slides.Count(); ++i)
        slides.append(slideJson(*document.slide(i)));
    const QJsonObject json{
        {"MusicFile", document.Settings.MusicFile},
        {"EndMode", document.Settings.EndMode},
        {"FullScreen", document.Settings.FullScreen ? 1 : 0},
        {"PlayBar", document.Settings.PlayBar ? 1 : 0},
        {"Slides", slides},
    };
    std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

int resave(const QStringList& args)
{
    if (args.size() != 2)
        return usage();
    show::ShowDocument document;
    if (!show::OpenFile(document, fromCommandLine(args[0])))
        return 1;
    // Exit status 0 when the copy was saved, 1 otherwise.
    return show::SaveFile(document, fromCommandLine(args[1]), false) ? 0 : 1;
}

} // namespace tool
