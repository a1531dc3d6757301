/*
 * Checks the rules of single slides: the values and font AddNewSlide gives, and how CollageGroup
 * bounds collage groups around video slides. It also checks which PictureVisible values let a show
 * start, how ChooseEffect picks the effect in use, and that kept picture bytes are served only
 * until the picture changes. Every test builds its own ShowDocument; the effect test sets
 * platform::RandSeed itself to see whether the global generator is touched.
 */
#include "platform/random.h"
#include "show/playback.h"
#include "show/slide.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

using namespace show;

TEST(Slide, ANewSlideHasTheValuesOfAnAddedPicture)
{
    ShowDocument show;
    TSlideRecord* slide = AddNewSlide(show, testutil::patternImage(4, 3, 24), QStringLiteral("/a/b.jpg"));
    ASSERT_TRUE(slide);
    // Adding a slide also makes it the current one.
    EXPECT_EQ(show.CurrentSlide, slide);
    EXPECT_EQ(StringText(slide->FileName), "/a/b.jpg");
    EXPECT_EQ(slide->Effect, 0);
    EXPECT_EQ(slide->Placement, 0);
    EXPECT_EQ(slide->TextPosition, 1);
    EXPECT_EQ(slide->TransTime, 1000);
    EXPECT_EQ(slide->PauseTime, 3000);
    EXPECT_EQ(slide->Frame.Left, 0);
    EXPECT_EQ(slide->Frame.Top, 0);
    EXPECT_EQ(slide->Frame.Right, 1000);
    EXPECT_EQ(slide->Frame.Bottom, 1000);
    EXPECT_EQ(slide->UserSize, 100);
    EXPECT_EQ(slide->SoundMode, 1);
    EXPECT_EQ(slide->CommentVisible + slide->PictureVisible + slide->KeepAspect + slide->TextBorder, 4);
    EXPECT_EQ(slide->CollageMember, 0);
    EXPECT_EQ(slide->BackColor, 0u);
    EXPECT_EQ(slide->BorderColor, 0u);
    EXPECT_EQ(slide->Comment, nullptr);
    EXPECT_EQ(slide->SoundFile, nullptr);
    EXPECT_EQ(slide->Nodes->Count(), 0u);

    const TSlideFont& font = *slide->Font;
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_EQ(font.Style, TSlideFont::Bold);
    EXPECT_EQ(font.Color, 0xFFFFFFu);
    EXPECT_EQ(font.Charset, 0);
    // PixelHeight and the QFont made from the font agree on 15 pixels, so the conversion keeps the
    // height.
    EXPECT_EQ(font.PixelHeight(), 15);
    EXPECT_EQ(font.toQFont().pixelSize(), 15);
    EXPECT_TRUE(font.toQFont().bold());
}

TEST(Slide, CollageGroupsEndBeforeVideoSlides)
{
    // name, CollageMember; expected group [first, end) of every slide.
    struct Entry {
        const char* name;
        uint8_t member;
        int first, end;
    };
    // d.jpg is no member and stands alone as [3, 4). The group headed by film.mpeg runs up to
    // index 7, where clip.AVI, a video slide, stands alone as [7, 8).
    const Entry entries[] = {
        {"a.jpg", 1, 0, 3}, // a first slide that is a member starts a group
        {"b.jpg", 1, 0, 3},
        {"c.jpg", 1, 0, 3},
        {"d.jpg", 0, 3, 4},
        {"film.mpeg", 1, 4, 7}, // a video slide never joins, but heads a group
        {"e.jpg", 1, 4, 7},     // the walk back ends on the video slide
        {"f.JPG", 1, 4, 7},
        {"clip.AVI", 0, 7, 8},
    };
    ShowDocument show;
    for (const Entry& e : entries) {
        // Blank slides need no picture; only the file name and the member flag are set.
        TSlideRecord* slide = AddBlankSlide(show);
        slide->FileName = NewString(QString::fromLatin1(e.name));
        slide->CollageMember = e.member;
    }
    for (int i = 0; i < int(std::size(entries)); ++i) {
        SCOPED_TRACE(entries[i].name);
        const SlideGroup g = CollageGroup(show.Slides, i);
        EXPECT_EQ(g.First, entries[i].first);
        EXPECT_EQ(g.End, entries[i].end);
    }
    // clip.AVI counts as a video though written in capitals, while f.JPG is still a picture.
    EXPECT_TRUE(IsVideoSlide(*show.slide(4)));
    EXPECT_TRUE(IsVideoSlide(*show.slide(7)));
    EXPECT_FALSE(IsVideoSlide(*show.slide(6)));
}

// Only PictureVisible 1 draws a picture, so only 1 makes a show worth
// starting; the show's engine asks the same question.
TEST(Slide, AShowHasAVisiblePictureOnlyWhenASlidesPictureVisibleIsOne)
{
    struct Case {
        std::vector<uint8_t> visible;
        bool expected;
    };
    // Only the value 1 counts, and 2 and 255 do not. So {2, 1} is true, while {255, 2} and an
    // empty show are false.
    const Case cases[] = {
        {{}, false},     {{0}, false},       {{1}, true},      {{0, 0, 1}, true},
        {{2}, false},    {{255, 2}, false},  {{2, 1}, true},   {{0, 255, 0}, false},
    };
    for (const Case& c : cases) {
        ShowDocument show;
        for (uint8_t v : c.visible)
            AddNewSlide(show, testutil::solidImage(4, 3, 0x0000FF), QStringLiteral("a.jpg"))->PictureVisible = v;
        SCOPED_TRACE(::testing::PrintToString(c.visible));
        EXPECT_EQ(HasVisiblePicture(show.Slides), c.expected);
        // StartShow on a small silent host must give the same answer as HasVisiblePicture, and
        // EndShow is called only after a start that succeeded.
        SilentShowHost host(QSize(16, 12));
        ShowPlayback playback(show.Slides, show.Settings, host);
        EXPECT_EQ(playback.StartShow(), c.expected);
        if (c.expected)
            playback.EndShow();
    }
}

TEST(Slide, TheEffectInUseIsTheSlidesOrOneDrawnFromTheGeneratorHandedIn)
{
    ShowDocument show;
    TSlideRecord* slide = AddBlankSlide(show);
    // A named effect is run as it is and leaves the generator alone.
    uint32_t seed = 12345;
    for (int32_t effect = 1; effect <= 36; ++effect) {
        slide->Effect = effect;
        ChooseEffect(*slide, seed);
        EXPECT_EQ(slide->EffectInUse, effect);
    }
    EXPECT_EQ(seed, 12345u);

    // "Zufällig", and every number the effect list has no entry for, is a
    // draw from the generator handed in; the program's own one is not
    // touched.
    for (int32_t effect : {0, 37, 38, 1000, INT32_MAX, -1, INT32_MIN}) {
        SCOPED_TRACE(effect);
        slide->Effect = effect;
        // RandSeed is set to a known value so that any draw from the global generator would show
        // at the check below.
        platform::RandSeed = 99;
        seed = 4711;
        ChooseEffect(*slide, seed);
        // Replaying one draw of 36 from 4711 on a copy gives both the expected effect, 1 plus the
        // draw, and the state the handed-in seed must reach.
        uint32_t expected = 4711;
        EXPECT_EQ(slide->EffectInUse, 1 + platform::Random(expected, 36));
        EXPECT_EQ(seed, expected);
        EXPECT_EQ(platform::RandSeed, 99u);
    }
    slide->Effect = 0;
    // Slot 0 stays unused, so an effect number indexes its own count.
    std::vector<int> seen(37, 0);
    for (int i = 0; i < 2000; ++i) {
        ChooseEffect(*slide, seed);
        ASSERT_GE(slide->EffectInUse, 1);
        ASSERT_LE(slide->EffectInUse, 36);
        ++seen[size_t(slide->EffectInUse)];
    }
    // The 2000 draws, made from the seed as the previous loop left it, must reach each of the 36
    // effects at least once.
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 0), 0);
}

TEST(Slide, KeptPictureBytesServeOnlyTheUnchangedPicture)
{
    ShowDocument show;
    TSlideRecord* slide = AddNewSlide(show, testutil::patternImage(4, 4, 24), QStringLiteral("x.jpg"));
    // Kept bytes are served while the slide's picture is the one they were kept with.
    testutil::keepBytes(*slide, 0, {1, 2, 3});
    ASSERT_NE(testutil::unchangedBytes(*slide), nullptr);
    EXPECT_EQ(testutil::unchangedBytes(*slide)->Bytes, (std::vector<uint8_t>{1, 2, 3}));

    // Replacing the picture drops the kept bytes.
    SetSlidePicture(*slide, testutil::patternImage(4, 4, 24, 2));
    EXPECT_EQ(testutil::unchangedBytes(*slide), nullptr);

    // Bytes kept again are dropped as well when PictureChanged reports an edit in place.
    testutil::keepBytes(*slide, 0, {4});
    PictureChanged(*slide);
    EXPECT_EQ(testutil::unchangedBytes(*slide), nullptr);
}
