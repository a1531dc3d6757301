// The autosave: when it writes, what it writes, and when the data goes.

#include "editor/autosave.h"
#include "platform/clock.h"
#include "platform/textcodec.h"
#include "show/picturestore.h"
#include "show/recovery.h"
#include "tests/statehome.h"
#include "tests/testutil.h"

#include <QFile>

#include <gtest/gtest.h>

using editor::AutosaveSchedule;
using editor::Autosaver;

namespace {

// One step of a schedule's life: a change, a write started or failed, a
// reset, or the question whether a write is due.
struct Step {
    enum Kind { Change, Started, Failed, Reset, Due, NotDue } kind;
    uint32_t at;
};

struct ScheduleCase {
    const char* name;
    std::vector<Step> steps;
};

// The recovery data as written, or "" when there is none.
QByteArray dataOf(const Autosaver& saver)
{
    QFile file(saver.slot()->folder() + QStringLiteral("/recovery.dat"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool holds(const QByteArray& data, const QString& comment)
{
    return data.contains(platform::encodeFileText(comment));
}

void setComment(show::ShowDocument& show, const QString& text)
{
    show::SetString(show.slide(0)->Comment, text);
}

} // namespace

TEST(AutosaveSchedule, WritesFiveSecondsAfterTheLastChangeAndEveryThirtyWhileChangesGoOn)
{
    using S = Step;
    const uint32_t wrapping = 0xFFFFF000u;
    const std::vector<ScheduleCase> cases = {
        {"nothing changed", {{S::NotDue, 0}, {S::NotDue, 100000}}},
        {"one change", {{S::Change, 1000}, {S::NotDue, 5999}, {S::Due, 6000}, {S::Due, 90000}}},
        {"quiet counts from the last change",
         {{S::Change, 0}, {S::Change, 4000}, {S::NotDue, 8999}, {S::Due, 9000}}},
        {"changes every 4 s: written at 30 s from the first",
         {{S::Change, 0},     {S::Change, 4000},  {S::Change, 8000},  {S::Change, 12000},
          {S::Change, 16000}, {S::Change, 20000}, {S::Change, 24000}, {S::Change, 28000},
          {S::NotDue, 29999}, {S::Due, 30000}}},
        {"a write takes what came before it",
         {{S::Change, 0}, {S::Started, 0}, {S::NotDue, 6000}, {S::Change, 7000}, {S::NotDue, 11999}, {S::Due, 12000}}},
        {"after a write the 30 s count from the next change",
         {{S::Change, 0},      {S::Change, 29000}, {S::Due, 30000},     {S::Started, 0},    {S::Change, 31000},
          {S::Change, 35000},  {S::Change, 39000}, {S::Change, 43000},  {S::Change, 47000}, {S::Change, 51000},
          {S::Change, 55000},  {S::Change, 59000}, {S::NotDue, 60999}, {S::Due, 61000}}},
        {"a failed write is tried 5 s later", {{S::Failed, 2000}, {S::NotDue, 6999}, {S::Due, 7000}}},
        {"saved: nothing is due", {{S::Change, 0}, {S::Reset, 0}, {S::NotDue, 60000}}},
        {"the tick counter wraps",
         {{S::Change, wrapping}, {S::NotDue, wrapping + 4999}, {S::Due, wrapping + 5000}}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        AutosaveSchedule schedule;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.kind) {
            case S::Change: schedule.changed(step.at); break;
            case S::Started: schedule.writeStarted(); break;
            case S::Failed: schedule.writeFailed(step.at); break;
            case S::Reset: schedule.reset(); break;
            case S::Due: EXPECT_TRUE(schedule.due(step.at)) << "step " << i; break;
            case S::NotDue: EXPECT_FALSE(schedule.due(step.at)) << "step " << i; break;
            }
        }
    }
}

// Driven by the clock: the show as it was changed last is written on
// time, and a save makes the data go.
TEST(Autosave, WritesOnTimeAndASaveMakesTheDataGo)
{
    testutil::PrivateStateHome state;
    platform::ManualClock clock(1000);
    show::ShowDocument show;
    show::AddNewSlide(show, testutil::patternImage(16, 12, 24), QStringLiteral("/bilder/a.jpg"));
    Autosaver saver(show, [] { return QStringLiteral("Unbenannt.sli"); });
    ASSERT_TRUE(saver.hasSlot());
    EXPECT_TRUE(saver.enabled());
    const auto tick = [&](uint32_t ms) {
        clock.advance(ms);
        saver.poll();
        saver.waitUntilWritten();
    };

    // A change every 2 s from t = 1 s: the first write at t = 31 s (30 s
    // after the first change), the next 5 s after the last change.
    for (int k = 1; k <= 20; ++k) {
        setComment(show, QStringLiteral("Stand %1").arg(k));
        saver.changed();
        tick(2000);
        if (k < 15)
            EXPECT_EQ(dataOf(saver), QByteArray()) << "change " << k;
        else
            EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("Stand 15"))) << "change " << k;
    }
    tick(2999);
    EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("Stand 15")));
    tick(1);
    EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("Stand 20")));
    EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("Unbenannt.sli")));

    saver.saved();
    EXPECT_FALSE(saver.slot()->hasData());
    EXPECT_EQ(dataOf(saver), QByteArray());
    tick(60000);
    EXPECT_EQ(dataOf(saver), QByteArray());

    // Closed as the user asked: the data goes, and nothing more is written.
    setComment(show, QStringLiteral("Stand 21"));
    saver.changed();
    tick(5000);
    EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("Stand 21")));
    saver.closedNormally();
    EXPECT_EQ(dataOf(saver), QByteArray());
    saver.changed();
    tick(60000);
    EXPECT_EQ(dataOf(saver), QByteArray());
    show::ClearSlides(show.Slides);
}

// The show is taken when the write starts: a change while it runs is
// written by the next one, and a save while it runs still makes the data go.
TEST(Autosave, ChangesAndSavesDuringAWrite)
{
    testutil::PrivateStateHome state;
    platform::ManualClock clock;
    show::ShowDocument show;
    show::AddNewSlide(show, testutil::patternImage(16, 12, 24), QStringLiteral("/bilder/a.jpg"));
    Autosaver saver(show, [] { return QStringLiteral("a.sli"); });

    setComment(show, QStringLiteral("erste"));
    saver.changed();
    saver.writeNow();
    setComment(show, QStringLiteral("zweite"));
    saver.changed();
    saver.waitUntilWritten();
    EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("erste")));
    EXPECT_FALSE(holds(dataOf(saver), QStringLiteral("zweite")));
    clock.advance(5000);
    saver.poll();
    saver.waitUntilWritten();
    EXPECT_TRUE(holds(dataOf(saver), QStringLiteral("zweite")));

    setComment(show, QStringLiteral("dritte"));
    saver.changed();
    saver.writeNow();
    saver.saved();
    saver.waitUntilWritten();
    EXPECT_EQ(dataOf(saver), QByteArray());
    clock.advance(60000);
    saver.poll();
    saver.waitUntilWritten();
    EXPECT_EQ(dataOf(saver), QByteArray());
    show::ClearSlides(show.Slides);
}

// "Automatisch sichern" is on unless switched off; off, nothing is written
// and what was written goes.
TEST(Autosave, TheSettingSwitchesItOff)
{
    testutil::PrivateStateHome state;
    platform::ManualClock clock;
    EXPECT_TRUE(editor::AutosaveEnabled());
    editor::SetAutosaveEnabled(false);
    EXPECT_FALSE(editor::AutosaveEnabled());
    show::ShowDocument show;
    show::AddNewSlide(show, testutil::patternImage(16, 12, 24), QStringLiteral("/bilder/a.jpg"));
    Autosaver saver(show, [] { return QStringLiteral("a.sli"); });
    EXPECT_FALSE(saver.enabled());
    saver.changed();
    clock.advance(60000);
    saver.poll();
    saver.waitUntilWritten();
    EXPECT_EQ(dataOf(saver), QByteArray());

    saver.setEnabled(true);
    saver.changed();
    clock.advance(5000);
    saver.poll();
    saver.waitUntilWritten();
    EXPECT_NE(dataOf(saver), QByteArray());
    saver.setEnabled(false);
    EXPECT_EQ(dataOf(saver), QByteArray());
    show::ClearSlides(show.Slides);
}

// An editor that ends without closing leaves its show for the next start;
// one that closes as asked leaves nothing.
TEST(Autosave, OnlyAnEditorThatDidNotCloseLeavesItsShow)
{
    testutil::PrivateStateHome state;
    platform::ManualClock clock;
    show::ShowDocument show;
    show::AddNewSlide(show, testutil::patternImage(16, 12, 24, 4), QStringLiteral("/bilder/a.jpg"));
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "killed");
        {
            Autosaver saver(show, [] { return QStringLiteral("ferien.sli"); });
            saver.changed();
            saver.writeNow();
            if (closed)
                saver.closedNormally();
        }
        const std::vector<show::RecoveryCandidate> found = show::FindRecoveries();
        ASSERT_EQ(found.size(), closed ? 0u : 1u);
        if (closed)
            continue;
        EXPECT_EQ(found[0].showName, QStringLiteral("ferien.sli"));
        show::ShowDocument restored;
        QString error, missing;
        ASSERT_TRUE(show::LoadRecovery(found[0], restored, &error, &missing));
        ASSERT_EQ(restored.Slides.Count(), 1u);
        EXPECT_TRUE(testutil::identical(show::FullPicture(*restored.slide(0)).dib(),
                                        show::FullPicture(*show.slide(0)).dib()));
        show::ClearSlides(restored.Slides);
        show::DiscardRecovery(found[0]);
    }
    show::ClearSlides(show.Slides);
}
