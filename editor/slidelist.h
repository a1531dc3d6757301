#pragma once
// What the list of slides on "Bild Einstellungen" shows and does, apart
// from any widget: the texts of its rows, the start times of the slides,
// and moving and removing slides.

#include "show/slide.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <vector>

namespace editor {

// When each slide appears in the show, in milliseconds from its start. A
// collage member shows the start of its group, and adds to the show only
// what it lasts beyond the group so far.
std::vector<int32_t> SlideStartTimes(const show::TDynaArray& slides);

// Milliseconds as seconds with one decimal place, the locale's decimal
// separator and an "s": 4000 reads "4,0s" in German.
QString SecondsText(int32_t ms, const QLocale& locale = QLocale());

// One row of the list: file name part, transition and pause in
// milliseconds, start time.
struct SlideRow {
    QString Name;
    QString Effect;
    QString Pause;
    QString Total;
};
std::vector<SlideRow> SlideRows(const show::TDynaArray& slides, const QLocale& locale = QLocale());

// Makes each row of rows (in the order given) the list's current slide and
// hands it to write. Rows that are not slides are passed over.
void ForEachSlide(show::ShowDocument& show, const std::vector<int>& rows,
                  const std::function<void(show::TSlideRecord&)>& write);

// Exchanges slide row with the one above (below); false when there is none.
bool MoveSlideUp(show::ShowDocument& show, int row);
bool MoveSlideDown(show::ShowDocument& show, int row);
// Releases and removes the slides of rows, from the last to the first.
void RemoveSlides(show::ShowDocument& show, std::vector<int> rows);

} // namespace editor
