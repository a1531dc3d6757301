/*
 * Keeps the editor's undo history as a list of whole-show states, one per recorded step. A
 * position marks the state the show stands at and a saved index marks the state on disk. Each
 * state holds settings and a vector of shared, read-only slide copies; checkpoint() reuses the
 * previous state's copy for every slide that compares equal, so an unchanged slide costs one
 * pointer. undo() and redo() go through moveTo(), which copies a state's slides into a fresh
 * array, swaps it into the show and reports which indexes changed. reset() comes first, or the
 * first checkpoint() calls it.
 */
#include "editor/showhistory.h"

#include "show/picturestore.h"
#include "show/showsnapshot.h"

#include <cstring>
#include <unordered_map>

namespace editor {

using show::ShowDocument;
using show::TSlideRecord;

// An owned copy of one slide record, kept with the picture identity the slide had when copied, so
// that a later slide can be compared to it.
struct ShowHistory::SlideCopy {
    TSlideRecord Record;
    uint64_t Identity;
    // The copy is made with a null second argument to CopySlide; moveTo passes the address of the
    // show's CurrentNode instead when it copies back.
    SlideCopy(const TSlideRecord& slide) : Record(show::CopySlide(slide, nullptr)), Identity(show::SlidePictureIdentity(slide)) {}
    ~SlideCopy() { show::ReleaseSlide(Record); }
    // Copying is deleted because the destructor releases Record, and two owners would release it
    // twice.
    SlideCopy(const SlideCopy&) = delete;
    SlideCopy& operator=(const SlideCopy&) = delete;
    // Equal only when both the slide fields and the picture identity match, so a slide whose
    // fields match but whose identity changed counts as different.
    bool sameAs(const TSlideRecord& slide) const
    {
        return show::SameSlideFields(Record, slide) && Identity == show::SlidePictureIdentity(slide);
    }
};

struct ShowHistory::State {
    show::TShowSettings Settings;
    // Shared pointers, so consecutive states can hold the same copy of an unchanged slide.
    std::vector<std::shared_ptr<const SlideCopy>> Slides;
    QString Name; // of the step that led here
};

namespace {

// Only these four settings are compared, so differs() and the step naming react to changes in them
// alone.
bool sameSettings(const show::TShowSettings& a, const show::TShowSettings& b)
{
    return a.MusicFile == b.MusicFile && a.EndMode == b.EndMode && a.FullScreen == b.FullScreen &&
           a.PlayBar == b.PlayBar;
}

// The name of the first difference between two slides at the same place.
QString fieldChange(const TSlideRecord& a, uint64_t aIdentity, const TSlideRecord& b)
{
    const auto text = [](const char* s) { return show::StringText(s); };
    // The checks run in a fixed order and the first one that differs names the step: a slide with
    // a new picture and a new effect is named by its picture.
    if (a.Picture != b.Picture || aIdentity != show::SlidePictureIdentity(b))
        return QStringLiteral("Bild bearbeiten");
    if (a.Effect != b.Effect)
        return QStringLiteral("Effekt \u00e4ndern");
    if (a.TransTime != b.TransTime)
        return QStringLiteral("\u00dcbergangszeit \u00e4ndern");
    if (a.PauseTime != b.PauseTime)
        return QStringLiteral("Anzeigedauer \u00e4ndern");
    // Frame is compared byte by byte.
    if (std::memcmp(&a.Frame, &b.Frame, sizeof a.Frame) != 0)
        return QStringLiteral("Rahmen \u00e4ndern");
    const bool sameNodes = [&] {
        // A missing node list counts as zero nodes, so a null list and an empty one compare equal.
        const uint32_t n = a.Nodes ? a.Nodes->Count() : 0;
        if (n != (b.Nodes ? b.Nodes->Count() : 0))
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            const auto* p = show::ElementAt<show::TNodePoint>(*a.Nodes, i);
            const auto* q = show::ElementAt<show::TNodePoint>(*b.Nodes, i);
            if (p->X != q->X || p->Y != q->Y)
                return false;
        }
        return true;
    }();
    if (!sameNodes)
        return QStringLiteral("Bewegungspfad \u00e4ndern");
    if (text(a.Comment) != text(b.Comment))
        return QStringLiteral("Kommentar \u00e4ndern");
    if (!(*a.Font == *b.Font))
        return QStringLiteral("Schrift \u00e4ndern");
    if (a.TextPosition != b.TextPosition || a.UserTextX != b.UserTextX || a.UserTextY != b.UserTextY ||
        a.TextBorder != b.TextBorder || a.CommentVisible != b.CommentVisible)
        return QStringLiteral("Kommentar \u00e4ndern");
    if (a.BackColor != b.BackColor || a.BorderColor != b.BorderColor)
        return QStringLiteral("Farbe \u00e4ndern");
    if (a.Placement != b.Placement || a.SizeMode != b.SizeMode || a.UserSize != b.UserSize ||
        a.UserPicX != b.UserPicX || a.UserPicY != b.UserPicY || a.KeepAspect != b.KeepAspect ||
        a.PictureVisible != b.PictureVisible)
        return QStringLiteral("Bildposition \u00e4ndern");
    if (text(a.SoundFile) != text(b.SoundFile) || a.SoundMode != b.SoundMode)
        return QStringLiteral("Klang \u00e4ndern");
    if (a.CollageMember != b.CollageMember)
        return QStringLiteral("Collage \u00e4ndern");
    // Reached when none of the listed fields differ although the slides are not the same.
    return QStringLiteral("Dia \u00e4ndern");
}

} // namespace

ShowHistory::ShowHistory() = default;
ShowHistory::~ShowHistory() = default;

// Drops every earlier state and copies each slide; position and saved index both become 0, so
// modified() is false afterwards.
void ShowHistory::reset(const ShowDocument& show)
{
    m_states.clear();
    auto state = std::make_unique<State>();
    state->Settings = show.Settings;
    state->Slides.reserve(show.Slides.Count());
    for (uint32_t i = 0; i < show.Slides.Count(); ++i)
        state->Slides.push_back(std::make_shared<const SlideCopy>(*show.slide(i)));
    m_states.push_back(std::move(state));
    m_position = 0;
    m_saved = 0;
}

bool ShowHistory::differs(const ShowDocument& show) const
{
    // With no state yet there is nothing to compare against.
    if (m_states.empty())
        return false;
    const State& current = *m_states[m_position];
    const uint32_t n = show.Slides.Count();
    // A different slide count ends the comparison before any slide is looked at; otherwise the
    // loop stops at the first unequal slide.
    bool same = sameSettings(current.Settings, show.Settings) && current.Slides.size() == n;
    for (uint32_t i = 0; same && i < n; ++i)
        same = current.Slides[i]->sameAs(*show.slide(i));
    return !same;
}

bool ShowHistory::checkpoint(const ShowDocument& show, const QString& name)
{
    // The first checkpoint only sets up the history from show and records no step.
    if (m_states.empty()) {
        reset(show);
        return false;
    }
    if (!differs(show))
        return false;
    const State& current = *m_states[m_position];
    const uint32_t n = show.Slides.Count();

    // The new state shares every slide that is as it was, wherever it moved.
    std::unordered_multimap<const void*, const std::shared_ptr<const SlideCopy>*> byPicture;
    // Several copies may share one picture pointer, hence the multimap; the stored pointers into
    // current.Slides stay valid because current stays in m_states.
    for (const auto& copy : current.Slides)
        byPicture.emplace(copy->Record.Picture, &copy);
    auto state = std::make_unique<State>();
    state->Settings = show.Settings;
    state->Slides.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const TSlideRecord& slide = *show.slide(i);
        std::shared_ptr<const SlideCopy> shared;
        // Fast path: the slide at the same index is unchanged.
        if (i < current.Slides.size() && current.Slides[i]->sameAs(slide)) {
            shared = current.Slides[i];
        } else {
            // Otherwise an equal copy is searched among those with the same picture pointer, so a
            // slide that only moved is still shared.
            const auto [from, to] = byPicture.equal_range(slide.Picture);
            for (auto it = from; it != to && !shared; ++it) {
                if ((*it->second)->sameAs(slide))
                    shared = *it->second;
            }
        }
        // A slide with no equal copy anywhere gets a new one.
        state->Slides.push_back(shared ? std::move(shared) : std::make_shared<const SlideCopy>(slide));
    }

    // What changed names the step.
    QString described = name;
    // Example: 5 slides before and 4 now gives Dia entfernen, 3 now gives Dias entfernen; any
    // growth gives Bilder hinzufügen.
    if (described.isEmpty()) {
        const size_t before = current.Slides.size();
        if (n > before) {
            described = QStringLiteral("Bilder hinzuf\u00fcgen");
        } else if (n < before) {
            described = n + 1 == before ? QStringLiteral("Dia entfernen") : QStringLiteral("Dias entfernen");
        } else if (!sameSettings(current.Settings, show.Settings)) {
            described = current.Settings.MusicFile != show.Settings.MusicFile
                            ? QStringLiteral("Musik \u00e4ndern")
                            : QStringLiteral("Show-Einstellungen \u00e4ndern");
        } else {
            // The same slides in another order are a move.
            bool moved = true;
            // Keyed by copy address: moved stays true only if every copy of the new state is found
            // and erased among the current state's copies, that is, no slide was copied anew.
            std::unordered_multimap<const void*, const SlideCopy*> left;
            for (const auto& copy : current.Slides)
                left.emplace(copy.get(), copy.get());
            for (const auto& copy : state->Slides)
                moved = moved && left.erase(copy.get()) > 0;
            // The first index whose copy differs names the step: a move when every copy was
            // reused, otherwise the first differing field of the old slide against the show's
            // slide there.
            for (uint32_t i = 0; i < n && described.isEmpty(); ++i) {
                if (current.Slides[i] != state->Slides[i])
                    described = moved ? QStringLiteral("Dias verschieben")
                                      : fieldChange(current.Slides[i]->Record, current.Slides[i]->Identity,
                                                    *show.slide(i));
            }
        }
    }
    state->Name = described;

    // A new step drops the steps that were undone.
    m_states.resize(m_position + 1);
    // Example: saved at 3, undone to 1, then a new step: state 3 is gone, so the saved index
    // becomes none and modified() stays true until markSaved(); otherwise a later, different state
    // 3 would read as saved.
    if (m_saved != kNone && m_saved > m_position)
        m_saved = kNone;
    m_states.push_back(std::move(state));
    ++m_position;
    return true;
}

QString ShowHistory::undoName() const
{
    // A state's Name is that of the step that led to it, so the undo step is named by the current
    // state and the redo step by the next one.
    return canUndo() ? m_states[m_position]->Name : QString();
}

QString ShowHistory::redoName() const
{
    return canRedo() ? m_states[m_position + 1]->Name : QString();
}

bool ShowHistory::undo(ShowDocument& show, std::vector<int32_t>* touched)
{
    return canUndo() && moveTo(m_position - 1, show, touched);
}

bool ShowHistory::redo(ShowDocument& show, std::vector<int32_t>* touched)
{
    return canRedo() && moveTo(m_position + 1, show, touched);
}

// position must be a valid index; undo and redo check this through canUndo and canRedo.
bool ShowHistory::moveTo(size_t position, ShowDocument& show, std::vector<int32_t>* touched)
{
    const State& from = *m_states[m_position];
    const State& to = *m_states[position];
    // The list is made whole first, so a failure leaves the show as it was.
    show::TDynaArray slides(sizeof(TSlideRecord), nullptr);
    slides.SetGrowBy(show.Slides.GrowBy());
    void** currentNode = reinterpret_cast<void**>(&show.CurrentNode);
    // Each slide is copied again from the state's copy, which stays in the history for later
    // moves.
    for (const auto& copy : to.Slides) {
        auto* slot = static_cast<TSlideRecord*>(slides.Add());
        // On a failed Add the slides copied so far are cleared and the position is left unchanged.
        if (!slot) {
            show::ClearSlides(slides);
            return false;
        }
        *slot = show::CopySlide(copy->Record, currentNode);
    }
    show::ReplaceShowContent(show, slides, to.Settings);
    // Set only after the content was replaced, so a failure leaves both show and position as they
    // were.
    m_position = position;

    if (touched) {
        touched->clear();
        const size_t a = from.Slides.size(), b = to.Slides.size();
        // Same count: every index whose shared copy differs is touched; a swap of slides 2 and 3
        // touches both.
        if (a == b) {
            for (size_t i = 0; i < b; ++i) {
                if (from.Slides[i] != to.Slides[i])
                    touched->push_back(int32_t(i));
            }
        } else {
            // Different counts: the common prefix and suffix of identical copies are trimmed and
            // the rest of the new list is touched. Example: [A,B] to [A,B,C,D] gives start 2, end
            // 0 and touches 2 and 3.
            size_t start = 0;
            while (start < a && start < b && from.Slides[start] == to.Slides[start])
                ++start;
            size_t end = 0;
            // end is bounded by both remaining lengths, so prefix and suffix never overlap.
            while (end < a - start && end < b - start && from.Slides[a - 1 - end] == to.Slides[b - 1 - end])
                ++end;
            // Example of a removal: [A,B,C,D,E] to [A,B,D,E] gives start 2 and end 2, an empty
            // range, so the fallback below touches index 2.
            for (size_t i = start; i < b - end; ++i)
                touched->push_back(int32_t(i));
            // A removal brought back or done again touches the slide at its
            // place.
            if (touched->empty() && b > 0)
                touched->push_back(int32_t(std::min(start, b - 1)));
        }
    }
    return true;
}

} // namespace editor
