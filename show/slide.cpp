/*
 * Helpers for slide records: owned memory, new-slide defaults, collage grouping and transition
 * choice. A slide owns malloc'd UTF-8 strings, a heap font and a heap node list, and holds one
 * reference of a stored picture; AddBlankSlide and AddNewSlide create these, ReleaseSlide frees
 * them and zeroes the record, and RemoveSlide, ClearSlides and ReplaceShowContent go through
 * ReleaseSlide. Every node list of a show shares one cursor variable, the show's CurrentNode. The
 * FromFile functions clamp values read from a file into their ranges.
 */
#include "show/slide.h"

#include "platform/paths.h"
#include "platform/random.h"
#include "show/picturestore.h"
#include "show/transitions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace show {

int32_t TSlideFont::PixelHeight() const
{
    // Without a resolution, Size is taken as pixels; otherwise points are converted: Size 12 at 96
    // pixels per inch gives 12 * 96 / 72 = 16 pixels. A negative Size counts by its magnitude.
    if (PixelsPerInch <= 0)
        return std::abs(Size);
    // Size * PixelsPerInch / 72, rounded to the nearest pixel.
    return int32_t(std::llround(std::abs(double(Size)) * PixelsPerInch / 72.0));
}

QFont TSlideFont::toQFont() const
{
    QFont font(Name);
    // A Size of 0 still gives a 1-pixel font.
    font.setPixelSize(std::max(1, PixelHeight()));
    font.setBold(Style & Bold);
    font.setItalic(Style & Italic);
    font.setUnderline(Style & Underline);
    font.setStrikeOut(Style & StrikeOut);
    // Pitch 2 is the only value that asks for a fixed-pitch font; others leave the font's default.
    if (Pitch == 2)
        font.setFixedPitch(true);
    return font;
}

ShowDocument::ShowDocument()
    : Slides(sizeof(TSlideRecord), reinterpret_cast<void**>(&CurrentSlide))
{
}

ShowDocument::~ShowDocument()
{
    // Each slide's strings, font, nodes and picture reference are released with the document.
    ClearSlides(Slides);
}

char* NewString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // One extra byte for the terminating NUL; null is returned when allocation fails.
    char* s = static_cast<char*>(std::malloc(size_t(bytes.size()) + 1));
    if (!s)
        return nullptr;
    std::memcpy(s, bytes.constData(), size_t(bytes.size()));
    s[bytes.size()] = '\0';
    return s;
}

QString StringText(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

void SetString(char*& field, const QString& text)
{
    // The old text is freed first; a field never set is null, and free of null does nothing.
    std::free(field);
    field = NewString(text);
}

TSlideRecord* AddBlankSlide(TDynaArray& slides, void** currentNode)
{
    // The node list is made before the element, so a failed Add needs only the list deleted.
    auto* nodes = new TDynaArray(sizeof(TNodePoint), currentNode);
    auto* slide = static_cast<TSlideRecord*>(slides.Add());
    if (!slide) {
        delete nodes;
        return nullptr;
    }
    slide->Nodes = nodes;
    slide->Font = new TSlideFont;
    return slide;
}

TSlideRecord* AddBlankSlide(ShowDocument& show)
{
    return AddBlankSlide(show.Slides, reinterpret_cast<void**>(&show.CurrentNode));
}

void SetNewSlideValues(TSlideRecord& slide)
{
    // A new slide: 1000 ms transition, 3000 ms pause, frame 0 to 1000. Picture, strings and nodes
    // are left as they are, and the font is reset only if there is one.
    slide.CollageMember = 0;
    slide.CommentVisible = 1;
    slide.PictureVisible = 1;
    slide.Placement = 0;
    slide.Effect = 0;
    slide.TransTime = 1000;
    slide.PauseTime = 3000;
    slide.TextPosition = 1;
    slide.Frame = {0, 0, 1000, 1000};
    slide.BackColor = 0;
    slide.BorderColor = 0;
    slide.KeepAspect = 1;
    slide.TextBorder = 1;
    slide.SoundMode = 1;
    slide.UserSize = 100;
    slide.UserPicX = 0;
    slide.UserPicY = 0;
    slide.UserTextX = 0;
    slide.UserTextY = 0;
    if (slide.Font)
        *slide.Font = TSlideFont();
}

TSlideRecord* AddNewSlide(ShowDocument& show, const TDibRecord& picture, const QString& fileName)
{
    TSlideRecord* slide = AddBlankSlide(show);
    if (!slide)
        return nullptr;
    // The slide holds the reference StorePicture returns until ReleaseSlide.
    slide->Picture = StorePicture(picture);
    slide->FileName = NewString(fileName);
    SetNewSlideValues(*slide);
    return slide;
}

void ReleaseSlide(TSlideRecord& slide)
{
    ReleasePicture(slide.Picture);
    std::free(slide.FileName);
    std::free(slide.Comment);
    std::free(slide.SoundFile);
    delete slide.Font;
    delete slide.Nodes;
    // The record's pointers are null afterwards, so no freed memory stays reachable through it.
    std::memset(static_cast<void*>(&slide), 0, sizeof slide);
}

void RemoveSlide(TDynaArray& slides, int32_t i)
{
    if (i < 0 || uint32_t(i) >= slides.Count())
        return;
    // Released only once the element is really gone, so a failed delete
    // leaves a whole slide behind.
    TSlideRecord removed = *ElementAt<TSlideRecord>(slides, uint32_t(i));
    const uint32_t before = slides.Count();
    slides.Delete(i);
    // Delete may leave the list unchanged; the count shows whether the element went.
    if (slides.Count() < before)
        ReleaseSlide(removed);
}

void RemoveSlide(ShowDocument& show, int32_t i)
{
    RemoveSlide(show.Slides, i);
}

void ClearSlides(TDynaArray& slides)
{
    for (uint32_t i = 0; i < slides.Count(); ++i)
        ReleaseSlide(*ElementAt<TSlideRecord>(slides, i));
    // The list holds only raw records, so each slide's memory is released before the records are
    // cleared.
    slides.Clear();
}

void ReplaceShowContent(ShowDocument& show, TDynaArray& slides, const TShowSettings& settings)
{
    ClearSlides(show.Slides);
    show.Slides.Adopt(slides);
    // Adopted node lists are pointed at this show's cursor, which is reset because it may have
    // pointed into the lists just freed.
    for (uint32_t i = 0; i < show.Slides.Count(); ++i)
        show.slide(i)->Nodes->SetCursorVar(reinterpret_cast<void**>(&show.CurrentNode));
    show.CurrentNode = nullptr;
    show.Settings = settings;
}

void SetSlidePicture(TSlideRecord& slide, const TDibRecord& picture)
{
    SetSlidePicture(slide, StorePicture(picture));
}

void SetSlidePicture(TSlideRecord& slide, StoredPicture* picture)
{
    // The old reference is dropped before the slide takes the one passed in.
    ReleasePicture(slide.Picture);
    slide.Picture = picture;
}

bool IsVideoSlide(const TSlideRecord& slide)
{
    // Upper-casing makes the extension test case-insensitive.
    const QString ext = platform::ExtractFileExt(StringText(slide.FileName)).toUpper();
    return ext == QLatin1String(".AVI") || ext == QLatin1String(".MPE") || ext == QLatin1String(".MPA") ||
           ext == QLatin1String(".MPG") || ext == QLatin1String(".MPEG");
}

bool HasVisiblePicture(const TDynaArray& slides)
{
    for (uint32_t i = 0; i < slides.Count(); ++i)
        if (ElementAt<TSlideRecord>(slides, i)->PictureVisible == 1)
            return true;
    return false;
}

SlideGroup CollageGroup(const TDynaArray& slides, int32_t i)
{
    const int32_t count = int32_t(slides.Count());
    auto at = [&slides](int32_t k) -> const TSlideRecord& { return *ElementAt<TSlideRecord>(slides, uint32_t(k)); };
    // An index out of range gives the empty group {i, i}.
    if (i < 0 || i >= count)
        return {i, i};
    // A video slide never joins the slides before it, so the walk back ends
    // on the first video slide it meets: that slide heads the group.
    int32_t j = i;
    // Slides 0 plain, 1 and 2 members, 3 plain: from i = 2 the walk back stops at j = 0, the walk
    // forward at 3, so the group is [0, 3), end excluded.
    while (j > 0 && !IsVideoSlide(at(j)) && at(j).CollageMember == 1)
        --j;
    // The group takes in every following slide that joins it; a video slide
    // starts a group of its own.
    int32_t end = j + 1;
    while (end < count && !IsVideoSlide(at(end)) && at(end).CollageMember == 1)
        ++end;
    return {j, end};
}

bool EffectIsRandom(int32_t effect)
{
    // Zero, negative and too-large effect numbers all mean a random choice.
    return effect < 1 || effect > kTransitionEffectCount;
}

int32_t EffectToRun(int32_t effect, uint32_t& seed)
{
    // The caller's seed is passed by reference to Random, and one is added to its result.
    return EffectIsRandom(effect) ? 1 + platform::Random(seed, kTransitionEffectCount) : effect;
}

void ChooseEffect(TSlideRecord& slide, uint32_t& seed)
{
    // The choice goes to EffectInUse, so Effect stays random for the next run.
    slide.EffectInUse = EffectToRun(slide.Effect, seed);
}

int32_t EffectFromFile(int32_t stored)
{
    // An out-of-range effect becomes 0, which EffectIsRandom treats as random; placements outside
    // 0 to 9 become 0, text positions outside 0 to 18 become 1.
    return stored >= 0 && stored <= kTransitionEffectCount ? stored : 0;
}

int32_t PlacementFromFile(int32_t stored)
{
    return stored >= 0 && stored <= 9 ? stored : 0;
}

int32_t TextPositionFromFile(int32_t stored)
{
    return stored >= 0 && stored <= 18 ? stored : 1;
}

} // namespace show
