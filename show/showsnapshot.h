#pragma once
// A copy of a show's content that stays as it was while the show goes on
// changing: what undo steps and autosaves are made from.
//
// The slides are whole copies (their own strings, font and movement path);
// their pictures are references of the picture store, so a snapshot holds
// no pixels of its own. A picture changed in place after the snapshot was
// taken is told by its identity: the snapshot keeps the identity each
// picture had.

#include "show/slide.h"

#include <cstdint>
#include <vector>

namespace show {

// A copy of slide with its own strings, font and node list (whose cursor
// variable is currentNode) and one more reference of its picture.
TSlideRecord CopySlide(const TSlideRecord& slide, void** currentNode);

// Whether two slides have the same content: every field a show file stores,
// the picture by its reference. EffectInUse, the run's own choice, does not
// count.
bool SameSlideFields(const TSlideRecord& a, const TSlideRecord& b);

class ShowSnapshot {
public:
    ShowSnapshot() = default;
    explicit ShowSnapshot(const ShowDocument& show);
    ~ShowSnapshot();
    ShowSnapshot(ShowSnapshot&& other) noexcept;
    ShowSnapshot& operator=(ShowSnapshot&& other) noexcept;
    ShowSnapshot(const ShowSnapshot&) = delete;
    ShowSnapshot& operator=(const ShowSnapshot&) = delete;

    const TShowSettings& settings() const { return m_settings; }
    const QString& showFileName() const { return m_showFileName; }
    int32_t slideCount() const { return int32_t(m_slides.size()); }
    const TSlideRecord& slide(int32_t i) const { return m_slides[size_t(i)]; }
    // The identity the slide's picture had when the snapshot was taken.
    uint64_t pictureIdentity(int32_t i) const { return m_identities[size_t(i)]; }

    // Whether the show's content is what the snapshot holds (the settings,
    // every slide's fields and picture, pictures changed in place included;
    // the file name does not count).
    bool sameContentAs(const ShowDocument& show) const;
    // The slides of show that differ from the snapshot's slide at the same
    // place; any slide at all when the counts differ.
    std::vector<int32_t> changedSlides(const ShowDocument& show) const;

    // Puts the content back: show's slides are replaced by copies of the
    // snapshot's and its settings by the snapshot's. The file name and the
    // list's current slide stay; the current slide is set by the caller.
    // False (and the show as it was) when there was no memory for the list.
    bool restoreInto(ShowDocument& show) const;

private:
    void release();
    TShowSettings m_settings;
    QString m_showFileName;
    std::vector<TSlideRecord> m_slides;
    std::vector<uint64_t> m_identities;
};

} // namespace show
