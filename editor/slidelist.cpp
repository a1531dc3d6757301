/*
 * Turns the show's slide array into what the slide list displays, per-slide start times and row
 * texts, and applies moves and removals to the show's slides by index, passing over indexes
 * outside the array.
 */
#include "editor/slidelist.h"

#include "platform/paths.h"

#include <algorithm>

namespace editor {

using show::TSlideRecord;

std::vector<int32_t> SlideStartTimes(const show::TDynaArray& slides)
{
    std::vector<int32_t> times;
    times.reserve(slides.Count());
    // total is the show time so far; group is the time since the current collage group began,
    // reset by each slide that is not a member.
    int64_t total = 0;
    int64_t group = 0;
    for (uint32_t i = 0; i < slides.Count(); ++i) {
        const TSlideRecord& s = *show::ElementAt<TSlideRecord>(slides, i);
        int64_t d = int64_t(s.TransTime) + s.PauseTime;
        // Example with (TransTime, PauseTime): (1000,3000), then member (2000,5000), then member
        // (1000,1000) gives starts 0, 0, 0; the first member adds 3000 beyond the group's 4000,
        // the second adds nothing, so total ends at 7000.
        if (s.CollageMember == 1) {
            times.push_back(int32_t(total - group));
            d = std::max<int64_t>(0, d - group);
        } else {
            times.push_back(int32_t(total));
            group = 0;
        }
        total += d;
        group += d;
    }
    return times;
}

QString SecondsText(int32_t ms, const QLocale& locale)
{
    // Tenths rounded half away from zero, in whole numbers so that 4050
    // reads 4,1 and not whatever its binary fraction gives.
    const int64_t tenths = ms >= 0 ? (int64_t(ms) + 50) / 100 : -((-int64_t(ms) + 50) / 100);
    const int64_t whole = (tenths < 0 ? -tenths : tenths) / 10;
    const int64_t tenth = (tenths < 0 ? -tenths : tenths) % 10;
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole) + locale.decimalPoint() + QString::number(tenth) + QChar('s');
    return text;
}

std::vector<SlideRow> SlideRows(const show::TDynaArray& slides, const QLocale& locale)
{
    const std::vector<int32_t> starts = SlideStartTimes(slides);
    std::vector<SlideRow> rows;
    rows.reserve(starts.size());
    for (uint32_t i = 0; i < slides.Count(); ++i) {
        const TSlideRecord& s = *show::ElementAt<TSlideRecord>(slides, i);
        rows.push_back({platform::ExtractFileName(show::StringText(s.FileName)), QString::number(s.TransTime),
                        QString::number(s.PauseTime), SecondsText(starts[i], locale)});
    }
    return rows;
}

void ForEachSlide(show::ShowDocument& show, const std::vector<int>& rows,
                  const std::function<void(TSlideRecord&)>& write)
{
    for (const int row : rows) {
        // Negative rows and rows at or past the end are skipped without error.
        if (row < 0 || uint32_t(row) >= show.Slides.Count())
            continue;
        write(*static_cast<TSlideRecord*>(show.Slides.Select(row)));
    }
}

bool MoveSlideUp(show::ShowDocument& show, int row)
{
    if (row < 1 || uint32_t(row) >= show.Slides.Count())
        return false;
    show.Slides.Exchange(row - 1, row);
    return true;
}

bool MoveSlideDown(show::ShowDocument& show, int row)
{
    // Counted in int64 so that with zero or one slide Count() - 2 is negative instead of wrapping,
    // and every row is refused.
    if (row < 0 || int64_t(row) > int64_t(show.Slides.Count()) - 2)
        return false;
    show.Slides.Exchange(row, row + 1);
    return true;
}

void RemoveSlides(show::ShowDocument& show, std::vector<int> rows)
{
    // Sorted and deduplicated so that removing from the highest row down keeps lower indexes valid
    // and no row is removed twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && uint32_t(*it) < show.Slides.Count())
            show::RemoveSlide(show, *it);
}

} // namespace editor
