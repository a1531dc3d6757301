/*
 * Takes deep copies of a show's slides and settings, compares them with a live show and writes
 * them back. CopySlide gives each copy its own strings, font and node list and one more reference
 * of the stored picture, and ReleaseSlide later frees all of it; a snapshot releases its copies in
 * release(), and moves empty the source's vectors so only one object releases them. Beside each
 * copy the snapshot keeps the picture identity read at the same moment, and both comparisons check
 * fields and identity. restoreInto builds a complete new list before ReplaceShowContent swaps it
 * in.
 */
#include "show/showsnapshot.h"

#include "show/picturestore.h"

#include <cstring>

namespace show {

namespace {

char* copyString(const char* s)
{
    // A null string stays null rather than becoming an empty copy; the text passes through QString
    // and back as UTF-8.
    return s ? NewString(StringText(s)) : nullptr;
}

bool sameString(const char* a, const char* b)
{
    // Null and empty compare equal, so a slide whose comment was never set matches one whose
    // comment is "".
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool sameNodes(const TDynaArray* a, const TDynaArray* b)
{
    // A missing node list counts as zero nodes; only each point's X and Y are compared, in order.
    const uint32_t n = a ? a->Count() : 0;
    if (n != (b ? b->Count() : 0))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const TNodePoint* p = ElementAt<TNodePoint>(*a, i);
        const TNodePoint* q = ElementAt<TNodePoint>(*b, i);
        if (p->X != q->X || p->Y != q->Y)
            return false;
    }
    return true;
}

bool sameSettings(const TShowSettings& a, const TShowSettings& b)
{
    // Only these four settings take part in the comparison.
    return a.MusicFile == b.MusicFile && a.EndMode == b.EndMode && a.FullScreen == b.FullScreen &&
           a.PlayBar == b.PlayBar;
}

} // namespace

TSlideRecord CopySlide(const TSlideRecord& slide, void** currentNode)
{
    // The plain copy brings every scalar field across, EffectInUse included; the owned pointers
    // are replaced below so the copy shares no heap memory with slide except the picture.
    TSlideRecord copy = slide;
    RetainPicture(slide.Picture);
    copy.FileName = copyString(slide.FileName);
    copy.Comment = copyString(slide.Comment);
    copy.SoundFile = copyString(slide.SoundFile);
    // A slide without a font gets a default one, so every copy owns a font.
    copy.Font = new TSlideFont(slide.Font ? *slide.Font : TSlideFont());
    copy.Nodes = new TDynaArray(sizeof(TNodePoint), currentNode);
    const uint32_t n = slide.Nodes ? slide.Nodes->Count() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        auto* node = static_cast<TNodePoint*>(copy.Nodes->Add());
        // If Add fails, the copy keeps the nodes added so far instead of failing as a whole.
        if (!node)
            break;
        *node = *ElementAt<TNodePoint>(*slide.Nodes, i);
    }
    // The selected node is carried over only if it exists in the copy: source index 5 with 3 nodes
    // copied leaves the copy's selection as the new list set it.
    if (slide.Nodes && slide.Nodes->Index() >= 0 && uint32_t(slide.Nodes->Index()) < copy.Nodes->Count())
        copy.Nodes->Select(slide.Nodes->Index());
    return copy;
}

bool SameSlideFields(const TSlideRecord& a, const TSlideRecord& b)
{
    // A missing font compares as a default one, matching CopySlide, so a copy of a font-less slide
    // equals its source.
    const TSlideFont none;
    return a.Picture == b.Picture && sameString(a.FileName, b.FileName) && a.CollageMember == b.CollageMember &&
           a.CommentVisible == b.CommentVisible && a.PictureVisible == b.PictureVisible &&
           a.Placement == b.Placement && a.Effect == b.Effect && a.SizeMode == b.SizeMode &&
           a.TransTime == b.TransTime && a.PauseTime == b.PauseTime && a.TextPosition == b.TextPosition &&
           std::memcmp(&a.Frame, &b.Frame, sizeof a.Frame) == 0 && sameString(a.Comment, b.Comment) &&
           sameString(a.SoundFile, b.SoundFile) && (a.Font ? *a.Font : none) == (b.Font ? *b.Font : none) &&
           a.BackColor == b.BackColor && a.BorderColor == b.BorderColor && a.KeepAspect == b.KeepAspect &&
           a.TextBorder == b.TextBorder && a.SoundMode == b.SoundMode && a.UserSize == b.UserSize &&
           a.UserPicX == b.UserPicX && a.UserPicY == b.UserPicY && a.UserTextX == b.UserTextX &&
           a.UserTextY == b.UserTextY && sameNodes(a.Nodes, b.Nodes) && a.ZoomOn == b.ZoomOn &&
           a.ZoomEasing == b.ZoomEasing && a.ZoomStart == b.ZoomStart && a.ZoomEnd == b.ZoomEnd;
}

ShowSnapshot::ShowSnapshot(const ShowDocument& show)
    : m_settings(show.Settings), m_showFileName(show.ShowFileName)
{
    const uint32_t n = show.Slides.Count();
    m_slides.reserve(n);
    m_identities.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const TSlideRecord& s = *show.slide(i);
        // The copies' node lists point at no cursor: nobody walks them.
        m_slides.push_back(CopySlide(s, nullptr));
        // Read from the live slide now, so a later in-place edit of the picture shows up as a
        // different identity.
        m_identities.push_back(SlidePictureIdentity(s));
    }
}

ShowSnapshot::~ShowSnapshot()
{
    release();
}

ShowSnapshot::ShowSnapshot(ShowSnapshot&& other) noexcept
    : m_settings(std::move(other.m_settings)), m_showFileName(std::move(other.m_showFileName)),
      m_slides(std::move(other.m_slides)), m_identities(std::move(other.m_identities))
{
    // Emptied so the moved-from object's destructor releases none of the copies now owned here.
    other.m_slides.clear();
    other.m_identities.clear();
}

ShowSnapshot& ShowSnapshot::operator=(ShowSnapshot&& other) noexcept
{
    if (this != &other) {
        // The copies held so far are released first, or their strings and picture references would
        // be lost.
        release();
        m_settings = std::move(other.m_settings);
        m_showFileName = std::move(other.m_showFileName);
        m_slides = std::move(other.m_slides);
        m_identities = std::move(other.m_identities);
        other.m_slides.clear();
        other.m_identities.clear();
    }
    return *this;
}

void ShowSnapshot::release()
{
    for (TSlideRecord& s : m_slides)
        ReleaseSlide(s);
    m_slides.clear();
    m_identities.clear();
}

bool ShowSnapshot::sameContentAs(const ShowDocument& show) const
{
    // Counts are checked first so the loop can index m_slides by the show's index.
    if (!sameSettings(m_settings, show.Settings) || show.Slides.Count() != m_slides.size())
        return false;
    for (uint32_t i = 0; i < show.Slides.Count(); ++i) {
        const TSlideRecord& s = *show.slide(i);
        if (!SameSlideFields(m_slides[i], s) || SlidePictureIdentity(s) != m_identities[i])
            return false;
    }
    return true;
}

std::vector<int32_t> ShowSnapshot::changedSlides(const ShowDocument& show) const
{
    std::vector<int32_t> changed;
    const uint32_t n = show.Slides.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const TSlideRecord& s = *show.slide(i);
        // The bounds check comes first: snapshot of 3 slides, show of 5 whose first three are
        // unchanged gives {3, 4}; slides only the snapshot has are not listed.
        if (i >= m_slides.size() || !SameSlideFields(m_slides[i], s) || SlidePictureIdentity(s) != m_identities[i])
            changed.push_back(int32_t(i));
    }
    return changed;
}

bool ShowSnapshot::restoreInto(ShowDocument& show) const
{
    // The new list is made whole first, so a failure leaves the show as it
    // was.
    TDynaArray slides(sizeof(TSlideRecord), nullptr);
    // The list that replaces the show's keeps the show's grow step.
    slides.SetGrowBy(show.Slides.GrowBy());
    // The copies' node lists are tied to the show's CurrentNode from the start; ReplaceShowContent
    // sets it again after adopting them.
    void** currentNode = reinterpret_cast<void**>(&show.CurrentNode);
    for (const TSlideRecord& s : m_slides) {
        auto* slot = static_cast<TSlideRecord*>(slides.Add());
        if (!slot) {
            // The copies made so far are released, and the show has not been touched yet.
            ClearSlides(slides);
            return false;
        }
        *slot = CopySlide(s, currentNode);
    }
    ReplaceShowContent(show, slides, m_settings);
    return true;
}

} // namespace show
