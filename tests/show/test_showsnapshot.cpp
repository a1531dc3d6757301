/*
 * Checks ShowSnapshot against a live ShowDocument. A snapshot must see every kind of edit and put
 * the show back, so that the saved file matches the bytes saved before. It must also name the
 * slide indices that differ, and keep its own copy of the slides after a move. The helpers build
 * slides from a seed and save the show to a temporary file, returning the file's bytes.
 */
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/showsnapshot.h"
#include "tests/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace show;

namespace {

// Each seed gives its own picture, a name bildN.jpg and three nodes (seed*10 + k, -k) for k from 0
// to 2.
void addSlide(ShowDocument& show, uint32_t seed, const char* comment)
{
    TSlideRecord* s = AddNewSlide(show, testutil::patternImage(40, 30, 24, seed), QStringLiteral("bild%1.jpg").arg(seed));
    SetString(s->Comment, QString::fromUtf8(comment));
    for (int k = 0; k < 3; ++k) {
        auto* node = static_cast<TNodePoint*>(s->Nodes->Add());
        *node = {int32_t(seed) * 10 + k, -k};
    }
}

// ShowFileName is put back after the save, so writing to a temporary path leaves the show's own
// name as it was.
QByteArray saved(ShowDocument& show, const QString& path)
{
    const QString name = show.ShowFileName;
    EXPECT_TRUE(SaveFile(show, path, false));
    show.ShowFileName = name;
    return testutil::readFile(path);
}

} // namespace

// Every kind of change is seen, and putting the snapshot back gives the
// show that was, byte for byte in its file.
TEST(ShowSnapshot, SeesEveryChangeAndPutsTheShowBack)
{
    QTemporaryDir dir;
    ShowDocument show;
    addSlide(show, 1, "eins");
    addSlide(show, 2, "zwei");
    addSlide(show, 3, "drei");
    show.Settings.MusicFile = QStringLiteral("musik.mid");
    const QByteArray before = saved(show, dir.filePath("a.sli"));
    const ShowSnapshot snapshot(show);
    ASSERT_TRUE(snapshot.sameContentAs(show));

    // Each change is made to the show as the previous round restored it, so every one starts from
    // the snapshot's three slides.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"effect", [&] { show.slide(1)->Effect = 7; }},
        {"comment", [&] { SetString(show.slide(0)->Comment, QStringLiteral("anders")); }},
        {"node", [&] { ElementAt<TNodePoint>(*show.slide(2)->Nodes, 1)->X = 999; }},
        {"node added", [&] { *static_cast<TNodePoint*>(show.slide(2)->Nodes->Add()) = {1, 1}; }},
        {"font", [&] { show.slide(0)->Font->Size = 30; }},
        {"frame", [&] { show.slide(1)->Frame.Right = 500; }},
        {"music", [&] { show.Settings.MusicFile.clear(); }},
        {"end mode", [&] { show.Settings.EndMode = emQuit; }},
        {"slide removed", [&] { RemoveSlide(show, 1); }},
        {"slides swapped", [&] { show.Slides.Exchange(0, 2); }},
        {"picture replaced", [&] { SetSlidePicture(*show.slide(0), testutil::solidImage(8, 8, 0xFF)); }},
        {"picture changed in place", [&] {
             // The hold is dropped before PictureChanged, so the slide is told of the edit only
             // once the edit is finished.
             PictureHold hold = FullPicture(*show.slide(2));
             raster::DibRow(hold.editable(), 0)[0] ^= 0xFF;
             hold = {};
             PictureChanged(*show.slide(2));
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_FALSE(snapshot.sameContentAs(show));
        // The in-place edit is last in the list, because after it the restored show keeps the
        // changed pixels of slide 2.
        const bool inPlace = std::string(name) == "picture changed in place";
        ASSERT_TRUE(snapshot.restoreInto(show));
        if (inPlace) {
            // Pixels changed in place are not the snapshot's to bring back:
            // whoever changes them keeps the earlier picture another way.
            EXPECT_FALSE(snapshot.sameContentAs(show));
            EXPECT_EQ(snapshot.changedSlides(show), std::vector<int32_t>{2});
            continue;
        }
        EXPECT_TRUE(snapshot.sameContentAs(show));
        // Comparing this saved file with the first one checks the restore by the file's bytes, not
        // only through sameContentAs.
        EXPECT_EQ(saved(show, dir.filePath("b.sli")), before);
    }
}

TEST(ShowSnapshot, ChangedSlidesNamesTheSlidesThatDiffer)
{
    ShowDocument show;
    for (uint32_t i = 1; i <= 4; ++i)
        addSlide(show, i, "x");
    ShowSnapshot snapshot(show);
    show.slide(1)->PauseTime = 1;
    show.slide(3)->KeepAspect = 0;
    EXPECT_EQ(snapshot.changedSlides(show), (std::vector<int32_t>{1, 3}));
    // With slide 0 removed, indices 0 to 2 hold the slides that were at 1 to 3, so each differs.
    // The show has no index 3 left to list.
    RemoveSlide(show, 0);
    EXPECT_EQ(snapshot.changedSlides(show), (std::vector<int32_t>{0, 1, 2}));
    // A snapshot lives on its own: the show's end takes nothing of it.
    ShowSnapshot moved = std::move(snapshot);
    ClearSlides(show.Slides);
    EXPECT_EQ(moved.slideCount(), 4);
    EXPECT_EQ(StringText(moved.slide(2).Comment), QStringLiteral("x"));
    // Slide 3 is seed 4's slide, so its node 2 has X 4*10 + 2 = 42.
    EXPECT_EQ(ElementAt<TNodePoint>(*moved.slide(3).Nodes, 2)->X, 42);
}
