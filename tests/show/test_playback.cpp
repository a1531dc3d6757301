#include "platform/clock.h"
#include "platform/random.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/playback.h"
#include "show/transitions.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <cstring>
#include <deque>

using namespace show;
using platform::COLORREF;

namespace {

// A window for the engine that records what it is asked to do.
class FakeHost : public ShowHost {
public:
    bool closed = false;
    QSize size{64, 48};
    std::vector<QImage> frames;  // every frame presented, in order
    QStringList mci;             // media control strings sent
    std::deque<QString> status;  // answers to "status musik mode" (the last one repeats)
    QStringList sounds;          // "play FILE" and "stop", in order
    bool playing = false;
    std::vector<bool> cursorHidden;

    void closeShow() override { closed = true; }
    QSize surfaceSize() const override { return size; }
    void present(const platform::GdiBitmap& frame) override { frames.push_back(frame.image().copy()); }
    int sendMci(const QString& command, char* buffer, int length) override
    {
        mci << command;
        if (buffer && length > 0) {
            QByteArray answer = status.empty() ? QByteArray() : status.front().toLatin1();
            if (status.size() > 1)
                status.pop_front();
            answer.truncate(length - 1);
            std::memcpy(buffer, answer.constData(), size_t(answer.size()) + 1);
        }
        return 0;
    }
    bool soundPlaying() override { return playing; }
    void stopSound() override
    {
        sounds << "stop";
        playing = false;
    }
    void playSound(const QString& file) override
    {
        sounds << "play " + file;
        playing = true;
    }
    void setCursorHidden(bool hidden) override { cursorHidden.push_back(hidden); }
};

// A slide of one colour filling the screen, shown 1000 + 3000 ms, with
// the alpha blend.
TSlideRecord* addSlide(ShowDocument& show, COLORREF colour, int trans = 1000, int pause = 3000)
{
    TSlideRecord* s = AddNewSlide(show, testutil::solidImage(8, 6, colour), QStringLiteral("bild.jpg"));
    s->Effect = 1;
    s->KeepAspect = 0;
    s->TransTime = trans;
    s->PauseTime = pause;
    return s;
}

QRgb centre(const QImage& frame)
{
    return frame.pixel(frame.width() / 2, frame.height() / 2) & 0xFFFFFF;
}

QRgb rgb(COLORREF c)
{
    return qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)) & 0xFFFFFF;
}

struct ShowRun {
    ShowDocument show;
    FakeHost host;
    platform::ManualClock clock{1000};
    std::unique_ptr<ShowPlayback> playback;

    void start(bool smooth = false, bool exporting = false, std::optional<uint32_t> seed = std::nullopt)
    {
        playback = std::make_unique<ShowPlayback>(show.Slides, show.Settings, host);
        playback->Smooth = smooth;
        playback->ExportMode = exporting;
        playback->ExportWidth = host.size.width();
        playback->ExportHeight = host.size.height();
        ASSERT_TRUE(playback->StartShow(seed));
    }
    // Ticks every 50 ms for ms milliseconds; records the slide index at
    // every tick after a change. Played smoothly, a frame follows each tick.
    std::vector<std::pair<uint32_t, int>> ticks(uint32_t ms)
    {
        std::vector<std::pair<uint32_t, int>> changes;
        for (uint32_t t = 0; t < ms && !host.closed; t += 50) {
            clock.advance(50);
            const int before = playback->CurrentIndex;
            playback->Timer1Timer();
            if (playback->Smooth)
                playback->PaintCycle(0.5);
            if (playback->CurrentIndex != before)
                changes.push_back({clock.now() - 1000, playback->CurrentIndex});
        }
        return changes;
    }
};

} // namespace

TEST(Playback, SlidesChangeAfterTransitionAndPause)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    addSlide(r.show, 0x00FF00);
    addSlide(r.show, 0xFF0000);
    r.start();
    const auto changes = r.ticks(12000);
    const std::vector<std::pair<uint32_t, int>> expected = {{4000, 1}, {8000, 2}, {12000, 0}};
    EXPECT_EQ(changes, expected);
}

TEST(Playback, ABigFirstPictureIsDecodedInTheBackgroundAndTheShowBeginsWhenItIsThere)
{
  for (const bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "by ticks");
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    addSlide(r.show, 0x00FF00);
    // A photo too big to decode on the window's thread: red, 2000 x 1500.
    const raster::DibGuard big(testutil::solidImage(2000, 1500, 0x0000FF));
    std::vector<uint8_t> jpeg;
    raster::EncodeOptions options;
    options.format = raster::FormatJIF;
    ASSERT_EQ(raster::encodeImage(big.get(), raster::FormatJIF, jpeg, options), raster::ImageError::None);
    SetSlidePicture(*r.show.slide(0), StoreEncoded(kShowPictureJpeg, jpeg));
    ASSERT_FALSE(ScreenPictureReady(r.show.slide(0)->Picture, 64, 48));

    PictureStore& store = PictureStore::instance();
    store.holdPrefetchesForTest(true);
    r.start(smooth);
    // Until the picture is there the screen stays black and the first
    // slide's time has not begun.
    EXPECT_TRUE(r.ticks(5000).empty());
    for (const QImage& frame : r.host.frames)
        EXPECT_EQ(centre(frame), 0u);
    EXPECT_FALSE(ScreenPictureReady(r.show.slide(0)->Picture, 64, 48));

    store.holdPrefetchesForTest(false);
    store.finishPrefetches();
    // The tick that finds it (at 5050) begins the slide: it fades in from
    // black and changes after its 1000 + 3000 ms.
    const auto changes = r.ticks(5000);
    const std::vector<std::pair<uint32_t, int>> expected = {{9050, 1}};
    EXPECT_EQ(changes, expected);
  }
}

TEST(Playback, TheFirstSlideFadesInFromBlackAndTheNextFromTheLastScreen)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF); // red
    addSlide(r.show, 0x00FF00); // green
    r.start();
    r.ticks(500);
    // Half way through the blend from black: about half red.
    const QRgb half = centre(r.host.frames.back());
    EXPECT_NEAR(qRed(half), 0x80, 8);
    EXPECT_EQ(qGreen(half), 0);
    r.ticks(600);
    EXPECT_EQ(centre(r.host.frames.back()), rgb(0x0000FF));

    // Into slide 1: its transition starts from the red screen.
    r.ticks(2900); // 4000: the change
    const QRgb start = centre(r.host.frames.back());
    EXPECT_GE(qRed(start), 0xF0);
    r.ticks(500);
    const QRgb mid = centre(r.host.frames.back());
    EXPECT_NEAR(qRed(mid), 0x80, 10);
    EXPECT_NEAR(qGreen(mid), 0x80, 10);
}

TEST(Playback, ACollageGroupLastsAsLongAsItsLongestMember)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF, 1000, 3000);
    TSlideRecord* member = addSlide(r.show, 0x00FF00, 2000, 4000);
    member->CollageMember = 1;
    addSlide(r.show, 0xFF0000);
    r.start();
    EXPECT_EQ(r.playback->GroupDuration(0), 6000);
    EXPECT_EQ(r.playback->GroupDuration(1), 6000);
    const auto changes = r.ticks(10000);
    const std::vector<std::pair<uint32_t, int>> expected = {{6000, 2}, {10000, 0}};
    EXPECT_EQ(changes, expected);
}

TEST(Playback, EverySlideIsShownOncePerPassWhateverTheLayout)
{
    // A layout is one letter per slide: h a picture that starts a group, m a
    // picture that joins the slides before it, V a video slide, v a video
    // slide marked as joining. groups: the slides every group shows, heads
    // first, in show order.
    struct Layout {
        const char* slides;
        std::vector<std::vector<int>> groups;
    };
    const Layout layouts[] = {
        {"hmmh", {{0, 1, 2}, {3}}},
        {"mmh", {{0, 1}, {2}}},                    // a first slide that joins starts the first group
        {"vmmh", {{0, 1, 2}, {3}}},                // a video at the start heads its members
        {"hmVmmh", {{0, 1}, {2, 3, 4}, {5}}},      // a video in the middle never joins, but heads
        {"hmv", {{0, 1}, {2}}},                    // a video at the end
        {"hVvmh", {{0}, {1}, {2, 3}, {4}}},        // two videos in a row
        {"hmVm", {{0, 1}, {2, 3}}},                // members after a video end the show
        {"V", {{0}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.slides);
        const int n = int(std::strlen(layout.slides));
        ShowRun r;
        r.host.size = QSize(8 * n, 8);
        std::vector<int> duration(static_cast<size_t>(n), 0);
        std::vector<COLORREF> colour(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            const char kind = layout.slides[i];
            // Slide i in the i-th column of the screen, in a colour of its own.
            colour[size_t(i)] = COLORREF(0x20 + 0x18 * i) << 8 | 0x40;
            TSlideRecord* s = addSlide(r.show, colour[size_t(i)], 50, 100 + 50 * ((i * 7) % 5));
            SetString(s->FileName, kind == 'V' || kind == 'v' ? "film.mpg" : "bild.jpg");
            s->CollageMember = kind == 'm' || kind == 'v' ? 1 : 0;
            s->Frame = {i * 1000 / n, 0, (i + 1) * 1000 / n, 1000};
            duration[size_t(i)] = s->TransTime + s->PauseTime;
        }
        std::vector<int> heads;
        for (const auto& members : layout.groups) {
            heads.push_back(members.front());
            for (int m : members) {
                EXPECT_EQ(CollageGroup(r.show.Slides, m).First, members.front()) << "slide " << m;
                EXPECT_EQ(CollageGroup(r.show.Slides, m).End, members.back() + 1) << "slide " << m;
            }
        }
        r.start();

        // Forward by the clock, one whole pass and into the next: each group
        // for its longest member's time, showing exactly its members.
        std::vector<int> visited{r.playback->CurrentIndex};
        std::vector<uint32_t> changedAt;
        int sinceChange = 0;
        for (int t = 0; t < 20000 && visited.size() <= heads.size(); t += 50) {
            r.clock.advance(50);
            const uint32_t slideStart = r.playback->SlideStart;
            r.playback->Timer1Timer();
            if (r.playback->SlideStart != slideStart) { // a slide change, even to the same slide
                visited.push_back(r.playback->CurrentIndex);
                changedAt.push_back(r.clock.now() - 1000);
                sinceChange = 0;
                continue;
            }
            if (++sinceChange < 2)
                continue; // the transition is still running
            const QImage& frame = r.host.frames.back();
            const SlideGroup group = CollageGroup(r.show.Slides, r.playback->CurrentIndex);
            for (int i = 0; i < n; ++i) {
                const bool member = i >= group.First && i < group.End;
                const QRgb expected = member ? rgb(colour[size_t(i)]) : 0;
                ASSERT_EQ(frame.pixel(8 * i + 4, 4) & 0xFFFFFF, expected)
                    << "slide " << i << " on the screen of " << r.playback->CurrentIndex;
            }
        }
        std::vector<int> forward = heads;
        forward.push_back(0); // and round again
        EXPECT_EQ(visited, forward);
        uint32_t at = 0;
        std::vector<uint32_t> expectedTimes;
        for (const auto& members : layout.groups) {
            int longest = 0;
            for (int m : members)
                longest = std::max(longest, duration[size_t(m)]);
            EXPECT_EQ(r.playback->GroupDuration(members.front()), longest);
            at += uint32_t(longest);
            expectedTimes.push_back(at);
        }
        EXPECT_EQ(changedAt, expectedTimes);

        // Back from the last group to the first, head by head.
        while (r.playback->CurrentIndex != heads.back())
            r.playback->ForwardBtnClick();
        std::vector<int> backward{r.playback->CurrentIndex};
        while (r.playback->CurrentIndex != 0) {
            r.playback->BackBtnClick();
            backward.push_back(r.playback->CurrentIndex);
            ASSERT_LE(backward.size(), heads.size());
        }
        EXPECT_EQ(backward, std::vector<int>(heads.rbegin(), heads.rend()));
    }
}

TEST(Playback, EndModes)
{
    {   // Quit: the window closes once the last group's time is over.
        ShowRun r;
        r.show.Settings.EndMode = emQuit;
        addSlide(r.show, 0x0000FF);
        addSlide(r.show, 0x00FF00);
        r.start();
        r.ticks(7950);
        EXPECT_FALSE(r.host.closed);
        r.ticks(50);
        EXPECT_TRUE(r.host.closed);
    }
    {   // Wait for a key: the last screen stays; forward changes nothing; a key closes.
        ShowRun r;
        r.show.Settings.EndMode = emWaitKey;
        addSlide(r.show, 0x0000FF);
        addSlide(r.show, 0x00FF00);
        r.start();
        r.ticks(8000);
        EXPECT_TRUE(r.playback->WaitingForKey);
        EXPECT_EQ(r.playback->CurrentIndex, 1);
        const size_t shown = r.host.frames.size();
        const QImage last = r.host.frames.back();
        r.playback->ForwardBtnClick();
        r.ticks(3000);
        EXPECT_EQ(r.host.frames.size(), shown);
        EXPECT_EQ(r.host.frames.back(), last);
        EXPECT_FALSE(r.host.closed);
        r.playback->FormKeyPress('x');
        EXPECT_TRUE(r.host.closed);
    }
    {   // Escape closes at any time; other keys do nothing while playing.
        ShowRun r;
        addSlide(r.show, 0x0000FF);
        r.start();
        r.playback->FormKeyPress('x');
        EXPECT_FALSE(r.host.closed);
        r.playback->FormKeyPress(27);
        EXPECT_TRUE(r.host.closed);
    }
}

// The keys of a running show do what the play bar's buttons do. The show:
// slide 0, a group of slides 1 and 2, slide 3; 4000 ms a group.
TEST(Playback, KeysStepPauseAndCloseAsTheButtonsDo)
{
    struct Key {
        int key;
        int ch;
        bool repeat;
    };
    const Key space{Qt::Key_Space, ' ', false}, spaceHeld{Qt::Key_Space, ' ', true};
    const Key right{Qt::Key_Right, 0, false}, rightHeld{Qt::Key_Right, 0, true};
    const Key left{Qt::Key_Left, 0, false}, pageDown{Qt::Key_PageDown, 0, false};
    const Key pageUp{Qt::Key_PageUp, 0, false}, escape{Qt::Key_Escape, 27, false};
    const Key letter{Qt::Key_X, 'x', false}, up{Qt::Key_Up, 0, false}, shift{Qt::Key_Shift, 0, false};
    struct Case {
        const char* name;
        int32_t endMode;
        uint32_t playedBefore; // ms the show runs before the keys
        std::vector<Key> keys;
        int index;
        bool paused;
        bool closed;
    };
    const Case cases[] = {
        {"Space pauses", emRepeat, 1500, {space}, 0, true, false},
        {"Space again resumes", emRepeat, 1500, {space, space}, 0, false, false},
        {"a held Space pauses once", emRepeat, 1500, {space, spaceHeld, spaceHeld, spaceHeld}, 0, true, false},
        {"Right steps forward", emRepeat, 1500, {right}, 1, false, false},
        {"Page Down steps forward", emRepeat, 1500, {pageDown}, 1, false, false},
        {"Right skips the group's member", emRepeat, 1500, {right, right}, 3, false, false},
        {"each repeat of a held Right steps", emRepeat, 1500, {right, rightHeld, rightHeld}, 0, false, false},
        {"Left on the first slide stays", emRepeat, 1500, {left}, 0, false, false},
        {"Page Up lands on the group's head", emRepeat, 1500, {right, right, pageUp}, 1, false, false},
        {"Left steps back", emRepeat, 5500, {left}, 0, false, false},
        {"Right resumes a pause", emRepeat, 1500, {space, right}, 1, false, false},
        {"Left resumes a pause", emRepeat, 1500, {space, left}, 0, false, false},
        {"Escape closes", emRepeat, 1500, {escape}, 0, false, true},
        {"other keys do nothing", emRepeat, 1500, {letter, up, shift}, 0, false, false},
        {"at the end Right closes", emWaitKey, 12000, {right}, 3, false, true},
        {"at the end Left closes", emWaitKey, 12000, {left}, 3, false, true},
        {"at the end Space closes", emWaitKey, 12000, {space}, 3, false, true},
        {"at the end a letter closes", emWaitKey, 12000, {letter}, 3, false, true},
        {"at the end Shift alone does not close", emWaitKey, 12000, {shift}, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowRun r;
        r.show.Settings.EndMode = c.endMode;
        addSlide(r.show, 0x0000FF);
        addSlide(r.show, 0x00FF00);
        addSlide(r.show, 0x00FF00)->CollageMember = 1;
        addSlide(r.show, 0xFF0000);
        r.start();
        r.ticks(c.playedBefore);
        for (const Key& k : c.keys)
            r.playback->KeyDown(k.key, k.ch, k.repeat);
        EXPECT_EQ(r.playback->CurrentIndex, c.index);
        EXPECT_EQ(r.playback->Paused, c.paused);
        EXPECT_EQ(r.playback->StopEnabled, !c.paused);
        EXPECT_EQ(r.playback->PlayEnabled, c.paused);
        EXPECT_EQ(r.host.closed, c.closed);
        // A step starts the new slide's time, as the buttons do.
        if (c.endMode == emRepeat) {
            const bool stepped = std::any_of(c.keys.begin(), c.keys.end(), [](const Key& k) {
                return k.key == Qt::Key_Left || k.key == Qt::Key_Right || k.key == Qt::Key_PageUp ||
                       k.key == Qt::Key_PageDown;
            });
            EXPECT_EQ(r.playback->SlideStart == r.clock.now(), stepped);
        }
    }
}

// Space holds the slide's time: the change comes the length of the pause later.
TEST(Playback, SpaceDelaysTheNextSlideByThePause)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    addSlide(r.show, 0x00FF00);
    r.start();
    r.ticks(1500);
    r.playback->KeyDown(Qt::Key_Space, ' ');
    EXPECT_TRUE(r.ticks(10000).empty());
    r.playback->KeyDown(Qt::Key_Space, ' ');
    const auto changes = r.ticks(3000);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, 1500u + 10000u + 2500u);
}

TEST(Playback, PauseFreezesTheSlidesTime)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    addSlide(r.show, 0x00FF00);
    r.start();
    r.ticks(1500);
    r.playback->StopBtnClick();
    EXPECT_FALSE(r.playback->StopEnabled);
    EXPECT_TRUE(r.playback->PlayEnabled);
    const size_t shown = r.host.frames.size();
    EXPECT_TRUE(r.ticks(10000).empty());
    EXPECT_EQ(r.host.frames.size(), shown); // the screen keeps the last frame
    r.playback->PlayBtnClick();
    const auto changes = r.ticks(3000);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, 1500u + 10000u + 2500u);
}

TEST(Playback, BackAndForward)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    addSlide(r.show, 0x00FF00);
    addSlide(r.show, 0x00FF00)->CollageMember = 1;
    addSlide(r.show, 0xFF0000);
    r.start();
    r.ticks(1000);
    r.playback->BackBtnClick(); // on slide 0: stays, its time starts again
    EXPECT_EQ(r.playback->CurrentIndex, 0);
    EXPECT_EQ(r.playback->SlideStart, r.clock.now());
    r.playback->ForwardBtnClick();
    EXPECT_EQ(r.playback->CurrentIndex, 1);
    r.playback->ForwardBtnClick(); // the group's member is skipped
    EXPECT_EQ(r.playback->CurrentIndex, 3);
    r.playback->BackBtnClick(); // lands on the group's head
    EXPECT_EQ(r.playback->CurrentIndex, 1);
    r.playback->StopBtnClick();
    r.playback->ForwardBtnClick(); // also resumes
    EXPECT_FALSE(r.playback->Paused);
    EXPECT_TRUE(r.playback->StopEnabled);
}

TEST(Playback, SlideSounds)
{
    ShowRun r;
    TSlideRecord* a = addSlide(r.show, 0x0000FF);
    SetString(a->SoundFile, "/ton/a.wav");
    a->SoundMode = 0; // stops when the next picture comes
    TSlideRecord* b = addSlide(r.show, 0x00FF00);
    SetString(b->SoundFile, "/ton/b.wav");
    b->SoundMode = 1; // runs on
    TSlideRecord* member = addSlide(r.show, 0x00FF00);
    member->CollageMember = 1;
    SetString(member->SoundFile, "/ton/nie.wav"); // a member's sound never plays
    addSlide(r.show, 0xFF0000);
    r.start();
    EXPECT_EQ(r.host.sounds, QStringList{"play /ton/a.wav"});
    r.ticks(4000);
    EXPECT_EQ(r.host.sounds, (QStringList{"play /ton/a.wav", "stop", "play /ton/b.wav"}));
    r.ticks(4000); // to slide 3: b runs on
    EXPECT_EQ(r.host.sounds.size(), 3);
    EXPECT_TRUE(r.host.playing);
    r.playback->EndShow();
    EXPECT_EQ(r.host.sounds.back(), "stop");
    EXPECT_FALSE(r.host.sounds.contains("play /ton/nie.wav"));
}

TEST(Playback, TheMusicLoopRestartsOnEveryChangeOfItsMode)
{
    ShowRun r;
    r.show.Settings.MusicFile = "/musik/lied.mid";
    r.show.Settings.PlayBar = false;
    addSlide(r.show, 0x0000FF);
    r.host.status = {"playing", "playing", "playing", "stopped", "playing", "playing"};
    r.start();
    EXPECT_EQ(r.host.mci, (QStringList{"open /musik/lied.mid alias musik", "play musik from 0", "status musik mode"}));
    EXPECT_EQ(r.playback->MusicStatus, "playing");
    EXPECT_EQ(r.host.cursorHidden, std::vector<bool>{true});
    r.host.mci.clear();
    r.ticks(250); // five ticks: playing, playing, stopped, playing, playing
    EXPECT_EQ(r.host.mci, (QStringList{"status musik mode", "status musik mode", "status musik mode",
                                       "play musik from 0", "status musik mode", "play musik from 0",
                                       "status musik mode"}));
    r.playback->EndShow();
    EXPECT_EQ(r.host.mci.back(), "close musik");
    EXPECT_EQ(r.host.cursorHidden, (std::vector<bool>{true, false}));
}

TEST(Playback, ACounterWrapDuringASlide)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    addSlide(r.show, 0x00FF00);
    r.clock.set(0xFFFFFFFFu - 1000);
    r.start();
    int changedAt = -1;
    for (int t = 50; t <= 5000 && changedAt < 0; t += 50) {
        r.clock.advance(50);
        r.playback->Timer1Timer();
        if (r.playback->CurrentIndex == 1)
            changedAt = t;
    }
    EXPECT_EQ(changedAt, 4000);
}

TEST(Playback, AShowWithoutVisiblePicturesDoesNotStart)
{
    ShowDocument show;
    addSlide(show, 0)->PictureVisible = 0;
    FakeHost host;
    ShowPlayback playback(show.Slides, show.Settings, host);
    EXPECT_FALSE(playback.StartShow());
    EXPECT_FALSE(playback.Running);
    ShowDocument empty;
    ShowPlayback none(empty.Slides, empty.Settings, host);
    EXPECT_FALSE(none.StartShow());
}

TEST(Playback, ExportModeKeepsEveryFrame)
{
    ShowRun r;
    addSlide(r.show, 0x0000FF);
    r.start();
    r.playback->ExportMode = true;
    r.playback->ExportWidth = 32;
    r.playback->ExportHeight = 20;
    r.ticks(2000);
    ASSERT_NE(r.playback->ExportFrame.Bits, nullptr);
    EXPECT_EQ(raster::DibWidth(r.playback->ExportFrame), 32);
    EXPECT_EQ(raster::getpixel(r.playback->ExportFrame, 16, 10), 0x0000FFu);
    r.ticks(2000); // the end of the show closes an export
    EXPECT_TRUE(r.host.closed);
}

// A slide standing still is composed once and shown again, and the show
// window composes the next slide ahead meanwhile; every frame must still be
// exactly what composing it at its time gives: the picture moving along its
// path, the target of a transition whose pattern draws random numbers after
// a random placement, the export frame after the transition.
TEST(Playback, FramesShownAgainAreTheFramesComposedAtTheirTime)
{
    for (const bool exporting : {true, false}) {
        SCOPED_TRACE(exporting ? "export" : "show window");
        ShowRun r;
        // Transition times off the 50 ms ticks: the last transition frame
        // is not yet the slide.
        TSlideRecord* still = addSlide(r.show, 0x0000FF, 420, 600);
        // A short transition: its first frame already shows random pixels.
        TSlideRecord* moving = addSlide(r.show, 0x00FF00, 120, 1000);
        r.host.size = QSize(160, 120);
        for (TSlideRecord* s : {still, moving}) {
            // A pattern, bigger than the screen, drawn shrunk.
            show::SetSlidePicture(*s, testutil::patternImage(200, 75, 24, s == still ? 1 : 2));
            s->KeepAspect = 1;
            s->Placement = 9; // a random place, drawn before the pattern
            s->Effect = 21;   // a scatter: the pattern draws random numbers too
        }
        *static_cast<TNodePoint*>(moving->Nodes->Add()) = {200, 100};
        *static_cast<TNodePoint*>(moving->Nodes->Add()) = {-100, 300};
        r.start();
        r.playback->ExportMode = exporting;
        r.playback->ExportWidth = r.host.size.width();
        r.playback->ExportHeight = r.host.size.height();

        platform::GdiBitmap composed;
        raster::TDibRecord start{}, target{}, out{};
        const int w = r.host.size.width(), h = r.host.size.height();
        for (raster::TDibRecord* d : {&start, &target, &out})
            raster::newdib(d, w, h, 24, nullptr, 0);
        std::memset(start.Bits, 0, raster::DibSizeImage(start));
        int index = 0, moved = 0, repeated = 0, changes = 0;
        uint64_t serial = r.playback->ExportSerial;
        const int listIndex = r.show.Slides.Index();
        QImage last;
        bool lastInTransition = true;
        uint32_t slideStart = r.playback->SlideStart;
        for (int tick = 0; tick < 70 && !r.host.closed; ++tick) {
            // The show window's user goes back (at the first slide: it
            // starts again) and forward while slides stand still.
            if (!exporting && tick == 16)
                r.playback->BackBtnClick();
            if (!exporting && tick == 27)
                r.playback->ForwardBtnClick();
            r.ticks(50);
            if (r.host.closed)
                break;
            if (r.playback->SlideStart != slideStart) {
                // The next transition starts from the last composition.
                composed.readDibRows24(0, h, start.Bits);
                slideStart = r.playback->SlideStart;
                changes += r.playback->CurrentIndex != index;
                index = r.playback->CurrentIndex;
            }
            // Playing leaves the list's current slide where it was.
            EXPECT_EQ(r.show.Slides.Index(), listIndex) << "tick " << tick;
            const uint32_t elapsed = r.clock.now() - r.playback->SlideStart;
            const Composition c =
                ComposeSlide(r.show.Slides, index, w, h, int32_t(elapsed), r.playback->ShowSeed, composed, 0);
            QImage expected = composed.image().convertToFormat(QImage::Format_RGB32);
            if (c.TransitionRunning) {
                composed.readDibRows24(0, h, target.Bits);
                platform::RandSeed = c.SeedAfter;
                dofx(out, start, target, int32_t(elapsed), c.TransTime, c.EffectInUse);
                platform::GdiBitmap fx;
                fx.resize(w, h);
                fx.writeDibRows(0, h, out.Bits, out.Info);
                expected = fx.image().convertToFormat(QImage::Format_RGB32);
            }
            const QImage shown = r.host.frames.back().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown, expected) << "tick " << tick << " slide " << index << " at " << elapsed;
            if (exporting) {
                const QImage exported = QImage(r.playback->ExportFrame.Bits, w, h,
                                               int(r.playback->ExportFrame.BytesPerRow), QImage::Format_BGR888)
                                            .mirrored()
                                            .convertToFormat(QImage::Format_RGB32);
                ASSERT_EQ(exported, expected) << "tick " << tick;
                // A still frame after a still frame leaves the export frame
                // as it was, and says so.
                if (shown == last && !c.TransitionRunning && !lastInTransition) {
                    EXPECT_EQ(r.playback->ExportSerial, serial) << "tick " << tick;
                } else if (shown != last) {
                    EXPECT_NE(r.playback->ExportSerial, serial) << "tick " << tick;
                }
            }
            if (shown == last && !c.TransitionRunning && !lastInTransition)
                ++repeated;
            else if (shown != last)
                ++moved;
            serial = r.playback->ExportSerial;
            last = shown;
            lastInTransition = c.TransitionRunning;
        }
        for (raster::TDibRecord* d : {&start, &target, &out})
            raster::deldib(*d);
        EXPECT_GT(moved, 20);
        EXPECT_GT(repeated, 5);
        // The show window goes round again: the first slide follows the last.
        EXPECT_GE(changes, exporting ? 1 : 2);
    }
}

namespace {

// What a show does over its run, apart from its frames: slide changes,
// sounds, the end, in show time.
struct SmoothRun {
    QStringList events;
    std::vector<std::pair<double, QImage>> frames; // show time, frame
};

// Plays r's show for ms milliseconds as the window does: the show's tick
// every 50 ms and, played smoothly, a frame for every refresh of a 60 Hz
// screen at its exact show time in between (a tick first when both fall
// on one moment). keys go down at their show times, before that moment's
// tick. An exporting run keeps ExportFrame at every frame's time.
SmoothRun playTimeline(ShowRun& r, bool smooth, bool exporting, uint32_t ms,
                       const std::vector<std::pair<uint32_t, int>>& keys)
{
    SmoothRun run;
    r.start(smooth, exporting, 4711);
    const uint32_t origin = r.clock.now();
    int index = r.playback->CurrentIndex;
    uint32_t slideStart = r.playback->SlideStart;
    qsizetype sounds = 0;
    const auto note = [&](double at) {
        if (r.playback->CurrentIndex != index || r.playback->SlideStart != slideStart) {
            index = r.playback->CurrentIndex;
            slideStart = r.playback->SlideStart;
            run.events << QStringLiteral("%1 slide %2").arg(at).arg(index);
        }
        for (; sounds < r.host.sounds.size(); ++sounds)
            run.events << QStringLiteral("%1 %2").arg(at).arg(r.host.sounds[sounds]);
        if (r.host.closed)
            run.events << QStringLiteral("%1 closed").arg(at);
    };
    const auto frame = [&](double at) {
        if (exporting && r.playback->ExportFrame.Bits)
            run.frames.push_back({at, QImage(r.playback->ExportFrame.Bits, r.host.size.width(), r.host.size.height(),
                                             int(r.playback->ExportFrame.BytesPerRow), QImage::Format_BGR888)
                                          .mirrored()
                                          .convertToFormat(QImage::Format_RGB32)});
        else if (!exporting && !r.host.frames.empty())
            run.frames.push_back({at, r.host.frames.back().convertToFormat(QImage::Format_RGB32)});
    };
    size_t key = 0;
    int64_t nextFrame = 1;
    for (uint32_t tick = 50; tick <= ms && !r.host.closed; tick += 50) {
        // The refreshes before this tick.
        for (double at = nextFrame * 1000.0 / 60.0; smooth && at < tick && !r.host.closed;
             at = ++nextFrame * 1000.0 / 60.0) {
            r.clock.set(origin + uint32_t(at));
            const size_t before = r.host.frames.size();
            const uint64_t serial = r.playback->ExportSerial;
            r.playback->PaintCycle(at - std::floor(at));
            if (r.host.frames.size() != before || r.playback->ExportSerial != serial)
                frame(at);
        }
        r.clock.set(origin + tick);
        for (; key < keys.size() && keys[key].first <= tick; ++key) {
            r.playback->KeyDown(keys[key].second, keys[key].second == Qt::Key_Space ? ' ' : 0);
            note(tick);
        }
        const size_t before = r.host.frames.size();
        r.playback->Timer1Timer();
        note(tick);
        if (!smooth && r.host.frames.size() != before)
            frame(tick);
    }
    r.playback->EndShow();
    return run;
}

// Shows of every kind, for the same timeline with smooth playback on and off.
struct TimelineCase {
    const char* name;
    std::function<void(ShowDocument&)> make;
};

void pathOn(TSlideRecord* s, std::initializer_list<TNodePoint> nodes)
{
    for (const TNodePoint& n : nodes)
        *static_cast<TNodePoint*>(s->Nodes->Add()) = n;
}

std::vector<TimelineCase> timelineCases()
{
    return {
        {"still slides",
         [](ShowDocument& show) {
             for (COLORREF c : {0x0000FFu, 0x00FF00u, 0xFF0000u})
                 addSlide(show, c, 0, 700);
             show.Settings.EndMode = emQuit;
         }},
        {"every transition",
         [](ShowDocument& show) {
             for (int effect = 1; effect <= 36; ++effect) {
                 TSlideRecord* s = addSlide(show, effect % 2 ? 0x2080F0u : 0xF08020u, 230, 40);
                 s->Effect = effect;
             }
             addSlide(show, 0x808080, 0, 100)->Effect = 0; // a random choice
             show.Settings.EndMode = emQuit;
         }},
        {"paths and sounds",
         [](ShowDocument& show) {
             TSlideRecord* a = addSlide(show, 0x0000FF, 300, 2000);
             a->Frame = {200, 200, 600, 600};
             pathOn(a, {{150, 40}, {-90, 230}});
             SetString(a->SoundFile, "/ton/a.wav");
             TSlideRecord* b = addSlide(show, 0x00FF00, 400, 1500);
             b->Frame = {100, 100, 500, 400};
             b->Placement = 9;
             pathOn(b, {{7, 3}});
             SetString(b->SoundFile, "/ton/b.wav");
             show.Settings.EndMode = emRepeat;
         }},
        {"collage",
         [](ShowDocument& show) {
             TSlideRecord* head = addSlide(show, 0x0000FF, 500, 1500);
             head->Frame = {0, 0, 500, 1000};
             TSlideRecord* member = addSlide(show, 0x00FFFF, 500, 1800);
             member->CollageMember = 1;
             member->Frame = {500, 200, 900, 600};
             pathOn(member, {{-300, 100}});
             addSlide(show, 0xFF00FF, 300, 800);
             show.Settings.EndMode = emWaitKey;
         }},
        {"a video slide",
         [](ShowDocument& show) {
             addSlide(show, 0x0000FF, 300, 900);
             TSlideRecord* film = addSlide(show, 0x00FF00, 400, 1200);
             SetString(film->FileName, "film.mpg");
             TSlideRecord* member = addSlide(show, 0xFF0000, 200, 600);
             member->CollageMember = 1;
             member->Frame = {500, 500, 1000, 1000};
             pathOn(member, {{-200, -100}});
             addSlide(show, 0x808080, 300, 700);
             show.Settings.EndMode = emRepeat;
         }},
    };
}

} // namespace

// Played smoothly, a show changes slides, plays sounds, takes keys and ends
// at the very show times it does with one frame per tick; only the frames in
// between are more. Each smooth frame is the frame a video export of the same
// show makes for that show time.
TEST(Playback, SmoothPlaybackKeepsTheShowsTimelineAndAddsFramesBetweenTicks)
{
    const std::vector<std::pair<uint32_t, int>> keys = {
        {1200, Qt::Key_Space}, {1750, Qt::Key_Space}, {2600, Qt::Key_Right}, {3400, Qt::Key_Left},
        {5200, Qt::Key_PageDown}, {9800, Qt::Key_Right}, {11000, Qt::Key_Escape}};
    for (const TimelineCase& c : timelineCases()) {
        SCOPED_TRACE(c.name);
        SmoothRun byTicks, smooth, exported;
        {
            ShowRun r;
            r.host.size = QSize(96, 72);
            c.make(r.show);
            byTicks = playTimeline(r, false, false, 12000, keys);
        }
        {
            ShowRun r;
            r.host.size = QSize(96, 72);
            c.make(r.show);
            smooth = playTimeline(r, true, false, 12000, keys);
        }
        {
            // The export takes no keys and ends after its last group.
            ShowRun r;
            r.host.size = QSize(96, 72);
            c.make(r.show);
            exported = playTimeline(r, true, true, 12000, {});
        }
        EXPECT_EQ(smooth.events, byTicks.events);
        EXPECT_GE(byTicks.events.size(), 4);
        // Paused (Space at 1200 until Space at 1750), the screen stands.
        for (const auto& [at, image] : smooth.frames)
            EXPECT_FALSE(at > 1200 && at < 1750) << "a frame while paused, at " << at;
        // About 60 frames a second where the picture changes, against 20.
        EXPECT_GT(smooth.frames.size(), byTicks.frames.size() * 2) << smooth.frames.size();

        // Up to the first key the window and the export play alike: each
        // frame of the window is the export's frame at that time.
        size_t compared = 0;
        for (const auto& [at, image] : smooth.frames) {
            if (at >= keys.front().first)
                break;
            const auto same = std::find_if(exported.frames.begin(), exported.frames.end(),
                                           [&](const auto& f) { return f.first == at; });
            ASSERT_NE(same, exported.frames.end()) << at;
            ASSERT_EQ(image, same->second) << "show time " << at;
            ++compared;
        }
        EXPECT_GT(compared, 30u);
    }
}

// A slide on a path never stands still, so the next group's first screen
// is composed on another thread while it moves: every slide change shows a
// screen composed ahead, and it is the very frame the export makes then.
TEST(Playback, TheScreenAfterAMovingSlideIsComposedAhead)
{
    const auto make = [](ShowDocument& show) {
        TSlideRecord* a = addSlide(show, 0x0000FF, 300, 1200);
        SetSlidePicture(*a, testutil::patternImage(120, 90, 24, 1));
        a->Frame = {100, 100, 700, 700};
        pathOn(a, {{150, 40}, {-90, 230}});
        TSlideRecord* b = addSlide(show, 0x00FF00, 250, 900);
        SetSlidePicture(*b, testutil::patternImage(90, 120, 24, 2));
        b->Effect = 21;
        b->Placement = 9;
        pathOn(b, {{40, -30}});
        show.Settings.EndMode = emRepeat;
    };
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "by ticks");
        ShowRun r;
        r.host.size = QSize(96, 72);
        make(r.show);
        const SmoothRun shown = playTimeline(r, smooth, false, 5400, {});
        // Changes at 1500, 2650, 4150, 5300; and the first screen.
        const qsizetype changes = shown.events.filter(QStringLiteral(" slide ")).size();
        EXPECT_EQ(changes, 4) << shown.events.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(r.playback->aheadFramesShown(), uint64_t(changes) + 1);
        // The export of the same show goes through the same times without
        // composing ahead (it ends after its last group).
        ShowRun e;
        e.host.size = QSize(96, 72);
        make(e.show);
        const SmoothRun exported = playTimeline(e, smooth, true, 2650, {});
        size_t compared = 0;
        for (const auto& [at, image] : shown.frames) {
            const auto same = std::find_if(exported.frames.begin(), exported.frames.end(),
                                           [&](const auto& f) { return f.first == at; });
            if (same == exported.frames.end())
                continue;
            ASSERT_EQ(image, same->second) << "show time " << at;
            ++compared;
        }
        EXPECT_GT(compared, smooth ? 120u : 40u);
    }
}

// A picture moving by less than a pixel per frame moves smoothly: the centre
// of its light, frame by frame, follows the exact path within a tenth of a
// pixel, and so does a comment on a picture on the path. With one frame per
// tick they move in whole pixels.
TEST(Playback, APictureOnASlowPathMovesToTheSubPixel)
{
    for (const bool comment : {false, true})
        for (const bool smooth : {true, false}) {
            SCOPED_TRACE(std::string(comment ? "comment" : "picture") + (smooth ? ", smooth" : ", by ticks"));
            ShowRun r;
            r.host.size = QSize(200, 100);
            // A white square of 20 x 20 on black, or white text on a black
            // picture of 100 x 60, moved 3 pixels to the right (15
            // thousandths of 200) over its 4 s pause: 0.0125 pixels a frame.
            TSlideRecord* s = AddNewSlide(r.show, testutil::solidImage(20, 20, comment ? 0 : 0xFFFFFF),
                                          QStringLiteral("bild.png"));
            s->KeepAspect = 0;
            s->Frame = comment ? TFrameRect{200, 200, 700, 800} : TFrameRect{400, 400, 500, 600};
            s->BackColor = 0;
            s->TransTime = 0;
            s->PauseTime = 4000;
            s->CommentVisible = comment ? 1 : 0;
            if (comment) {
                SetString(s->Comment, "Hg");
                s->TextPosition = 4; // the picture's middle
                s->TextBorder = 0;
                *s->Font = TSlideFont{"Arial", 20, 96, TSlideFont::Bold, 0xFFFFFF, 0, 0};
            }
            pathOn(s, {{15, 0}});
            const SmoothRun run = playTimeline(r, smooth, false, 3900, {});
            ASSERT_GT(run.frames.size(), smooth ? 200u : 60u);
            double worst = 0, start = 0;
            for (const auto& [at, image] : run.frames) {
                double sum = 0, moment = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const double v = qRed(image.pixel(x, y));
                        sum += v;
                        moment += v * (x + 0.5);
                    }
                ASSERT_GT(sum, 0) << at;
                // The square's centre: 80 + 10 pixels; the comment's where it
                // stood in the first frame; plus the path's share.
                if (&image == &run.frames.front().second)
                    start = comment ? moment / sum - 3.0 * at / 4000.0 : 90.0;
                const double exact = start + 3.0 * std::min(at, 4000.0) / 4000.0;
                worst = std::max(worst, std::abs(moment / sum - exact));
            }
            if (smooth)
                EXPECT_LT(worst, 0.1);
            else
                EXPECT_GT(worst, 0.5); // whole pixels
        }
}
