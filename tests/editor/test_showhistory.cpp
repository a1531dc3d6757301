/*
 * Tests an undo history of a slide show by saving the show to a file before and after each kind of
 * edit and comparing the bytes. A ShowHistory is reset on a show, and each edit to the show is
 * followed by checkpoint, which records a step. Undo and redo are then checked to give back the
 * same file bytes, the same step names and the same modified flag.
 */
#include "editor/showhistory.h"
#include "platform/random.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace show;
using editor::ShowHistory;

namespace {

void addSlide(ShowDocument& show, uint32_t seed)
{
    // Each seed gives its own pattern image and file name, and a node at (seed, 0), so no two
    // added slides are alike.
    TSlideRecord* s = AddNewSlide(show, testutil::patternImage(24, 16, 24, seed), QStringLiteral("b%1.jpg").arg(seed));
    *static_cast<TNodePoint*>(s->Nodes->Add()) = {int32_t(seed), 0};
}

QByteArray fileOf(ShowDocument& show, const QString& path)
{
    // The name is put back after SaveFile, so writing to a scratch path leaves the show as it was
    // and the next checkpoint sees no change.
    const QString name = show.ShowFileName;
    EXPECT_TRUE(SaveFile(show, path, false));
    show.ShowFileName = name;
    return testutil::readFile(path);
}

// One kind of edit: its label for test traces, the step name the history must report for it, and
// the change it makes to a show.
struct Action {
    const char* name;
    const char* expected; // the step's name
    std::function<void(ShowDocument&)> run;
};

const std::vector<Action>& actions()
{
    // The actions use slides 0 to 2, so the show they run on needs at least three slides.
    static const std::vector<Action> list = {
        {"effect", "Effekt \u00e4ndern", [](ShowDocument& s) { s.slide(1)->Effect = 9; }},
        {"pause", "Anzeigedauer \u00e4ndern", [](ShowDocument& s) { s.slide(0)->PauseTime += 500; }},
        {"frame", "Rahmen \u00e4ndern", [](ShowDocument& s) { s.slide(2)->Frame = {100, 100, 600, 700}; }},
        {"node", "Bewegungspfad \u00e4ndern", [](ShowDocument& s) { *static_cast<TNodePoint*>(s.slide(0)->Nodes->Add()) = {5, 5}; }},
        {"comment", "Kommentar \u00e4ndern", [](ShowDocument& s) { SetString(s.slide(1)->Comment, QStringLiteral("Hallo")); }},
        {"font", "Schrift \u00e4ndern", [](ShowDocument& s) { s.slide(1)->Font->Color = 0xFF; }},
        {"music", "Musik \u00e4ndern", [](ShowDocument& s) { s.Settings.MusicFile = QStringLiteral("a.mid"); }},
        {"end mode", "Show-Einstellungen \u00e4ndern", [](ShowDocument& s) { s.Settings.EndMode = emWaitKey; }},
        {"picture", "Bild bearbeiten", [](ShowDocument& s) { SetSlidePicture(*s.slide(2), testutil::solidImage(9, 9, 0xFF00)); }},
        {"added", "Bilder hinzuf\u00fcgen", [](ShowDocument& s) { addSlide(s, 77); addSlide(s, 78); }},
        {"removed", "Dia entfernen", [](ShowDocument& s) { RemoveSlide(s, 1); }},
        {"moved", "Dias verschieben", [](ShowDocument& s) { s.Slides.Exchange(0, 2); }},
    };
    return list;
}

} // namespace

// Every kind of change is one step: undone, the show's file is the file
// before it; redone, the file after it.
TEST(ShowHistory, EachStepUndoesAndRedoesToTheSameFile)
{
    QTemporaryDir dir;
    for (const Action& action : actions()) {
        SCOPED_TRACE(action.name);
        ShowDocument show;
        for (uint32_t i = 1; i <= 4; ++i)
            addSlide(show, i);
        ShowHistory history;
        history.reset(show);
        EXPECT_FALSE(history.modified());
        // The file from before the edit is the target that undo must reproduce byte for byte.
        const QByteArray before = fileOf(show, dir.filePath("a.sli"));
        action.run(show);
        ASSERT_TRUE(history.checkpoint(show));
        // A second checkpoint with no edit in between must add no step.
        EXPECT_FALSE(history.checkpoint(show)); // nothing new
        EXPECT_TRUE(history.modified());
        EXPECT_EQ(history.undoName(), QString::fromUtf8(action.expected));
        const QByteArray after = fileOf(show, dir.filePath("b.sli"));
        ASSERT_NE(before, after);

        std::vector<int32_t> touched;
        ASSERT_TRUE(history.undo(show, &touched));
        EXPECT_EQ(fileOf(show, dir.filePath("c.sli")), before);
        EXPECT_FALSE(history.modified());
        EXPECT_EQ(history.redoName(), QString::fromUtf8(action.expected));
        // After undo, the show matches a state already in the history, so it adds no new step.
        EXPECT_FALSE(history.checkpoint(show)); // the state undone to is no new step
        // Music and end mode change only show settings, so undo lists no touched slides for them;
        // every other action must report at least one slide.
        const bool settingsOnly = std::string(action.name) == "music" || std::string(action.name) == "end mode";
        EXPECT_EQ(touched.empty(), settingsOnly);
        ASSERT_TRUE(history.redo(show));
        EXPECT_EQ(fileOf(show, dir.filePath("d.sli")), after);
        // Redo has gone back to the newest step, so nothing is left to redo.
        EXPECT_FALSE(history.canRedo());
    }
}

// Two hundred random changes, undone to the start, give the show as it was
// opened, byte for byte; redone to the end, the show as it was then.
TEST(ShowHistory, TwoHundredRandomStepsUndoToTheOpenedShow)
{
    QTemporaryDir dir;
    ShowDocument show;
    for (uint32_t i = 1; i <= 4; ++i)
        addSlide(show, i);
    const QByteArray opened = fileOf(show, dir.filePath("a.sli"));
    ShowHistory history;
    history.reset(show);
    uint32_t seed = 12345;
    int steps = 0;
    for (int k = 0; k < 200; ++k) {
        // Picks an action index below the number of actions, drawing on seed, which starts at a
        // fixed value.
        const Action& action = actions()[size_t(platform::Random(seed, int(actions().size())))];
        // Keep enough slides for the actions that need three.
        if (show.Slides.Count() < 4)
            addSlide(show, 100 + uint32_t(k));
        action.run(show);
        steps += history.checkpoint(show) ? 1 : 0;
        // Now and then an undo in between, which the next step cuts off.
        if (k % 17 == 5) {
            ASSERT_TRUE(history.undo(show));
            --steps;
        }
    }
    const QByteArray last = fileOf(show, dir.filePath("b.sli"));
    // The count is one state from reset plus each step still kept.
    EXPECT_EQ(history.stateCount(), size_t(steps) + 1 + 0);
    while (history.canUndo())
        ASSERT_TRUE(history.undo(show));
    EXPECT_EQ(fileOf(show, dir.filePath("c.sli")), opened);
    while (history.canRedo())
        ASSERT_TRUE(history.redo(show));
    EXPECT_EQ(fileOf(show, dir.filePath("d.sli")), last);
}

TEST(ShowHistory, SavingMarksTheStateAndAStepAfterAnUndoDropsTheRest)
{
    ShowDocument show;
    addSlide(show, 1);
    addSlide(show, 2);
    ShowHistory history;
    history.reset(show);
    show.slide(0)->Effect = 3;
    history.checkpoint(show);
    show.slide(0)->Effect = 4;
    history.checkpoint(show);
    history.markSaved();
    EXPECT_FALSE(history.modified());
    history.undo(show);
    // Undo leaves the saved state, so the show counts as changed again.
    EXPECT_TRUE(history.modified()); // back before the save
    EXPECT_EQ(show.slide(0)->Effect, 3);
    show.slide(1)->PauseTime = 1;
    history.checkpoint(show);
    EXPECT_FALSE(history.canRedo());
    // The new step drops the saved state from the history, so no undo or redo can reach it and the
    // show stays modified.
    EXPECT_TRUE(history.modified()); // the saved state is gone for good
    history.undo(show);
    history.undo(show);
    // Two undos pass the new step and the Effect 3 step and reach the state from reset; the Effect
    // 4 step is gone.
    EXPECT_EQ(show.slide(0)->Effect, 0);
    EXPECT_EQ(show.slide(1)->PauseTime, 3000);
}
