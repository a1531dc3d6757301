#pragma once
// One slide of a show, the show-level settings, and what a show document
// holds: its slide list, its current-slide variable and its file name.
//
// TSlideRecord is a plain record kept by value in a TDynaArray, so it stays
// trivially copyable: everything a slide owns (its strings, its font, its
// node list, its reference to its picture in the picture store) is reached
// through pointers, and ReleaseSlide releases all of it.

#include "platform/wintypes.h"
#include "raster/dibrecord.h"
#include "show/dynaarray.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace show {

using platform::COLORREF;
using raster::TDibRecord;

// A point of a slide's movement path: an offset from the picture's placed
// position in thousandths of the screen's width (X) and height (Y).
struct TNodePoint {
    int32_t X;
    int32_t Y;
};
static_assert(sizeof(TNodePoint) == 8);

// A slide's frame: Left, Top, Right, Bottom in thousandths of the screen.
// The corners may come in either order.
struct TFrameRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

// A view of a slide's picture for its zoom: a rectangle in thousandths of
// the picture's width (Left, Right) and height (Top, Bottom).
struct TZoomRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    bool operator==(const TZoomRect&) const = default;
};

// The easings of a zoom.
enum ZoomEasings : uint8_t { zeLinear = 0, zeSmooth = 1 }; // "Gleichmäßig", "Weich"

// The comment font of a slide, as a value.
struct TSlideFont {
    enum Style : uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    QString Name = QStringLiteral("Arial");
    int32_t Size = 11;          // points, signed as the font reports it
    int32_t PixelsPerInch = 96;
    uint8_t Style = Bold;       // the Style bits
    COLORREF Color = 0xFFFFFF;  // white
    uint8_t Charset = 0;        // 0 ANSI, 1 default, 2 symbol, ...
    uint8_t Pitch = 0;          // 0 default, 1 variable, 2 fixed

    // The height in pixels that size and pixels per inch give (15 for 11
    // points at 96 pixels per inch), as a positive number.
    int32_t PixelHeight() const;
    // For drawing: the face, pixel size and style.
    QFont toQFont() const;

    bool operator==(const TSlideFont&) const = default;
};

class StoredPicture;

struct TSlideRecord {
    StoredPicture* Picture;      // a reference of the picture store, or null: no picture
    char* FileName;              // owned, UTF-8, zero-terminated; may be null
    uint8_t CollageMember;
    uint8_t CommentVisible;
    uint8_t PictureVisible;
    int32_t EffectInUse;         // run-time only: the transition used for this run
    int32_t Placement;
    int32_t Effect;
    int32_t SizeMode;
    int32_t TransTime;
    int32_t PauseTime;
    int32_t TextPosition;
    TFrameRect Frame;
    char* Comment;               // owned or null; lines separated by CR LF
    char* SoundFile;             // owned or null
    TSlideFont* Font;            // owned
    COLORREF BackColor;
    COLORREF BorderColor;
    uint8_t KeepAspect;
    uint8_t TextBorder;
    int32_t SoundMode;
    int32_t UserSize;
    int32_t UserPicX;
    int32_t UserPicY;
    int32_t UserTextX;
    int32_t UserTextY;
    TDynaArray* Nodes;           // owned, elements TNodePoint
    // The zoom: with ZoomOn 1 the slide's frame shows the ZoomStart view of
    // its picture during the transition and moves on to the ZoomEnd view
    // over the pause (ZoomEasing: how), together with its path. Kept in the
    // show file's extension block; a slide without it reads as ZoomOn 0.
    uint8_t ZoomOn;
    uint8_t ZoomEasing;          // a ZoomEasings value
    TZoomRect ZoomStart;
    TZoomRect ZoomEnd;
};
static_assert(std::is_trivially_copyable_v<TSlideRecord>);

// The show-level settings.
enum EndModes : int32_t { emRepeat = 0, emWaitKey = 1, emQuit = 2 };

struct TShowSettings {
    QString MusicFile;
    int32_t EndMode = emRepeat;
    bool FullScreen = true;
    bool PlayBar = true;
};

// A show in memory: what the editor's and the player's main windows own.
struct ShowDocument {
    ShowDocument();
    ~ShowDocument();
    ShowDocument(const ShowDocument&) = delete;
    ShowDocument& operator=(const ShowDocument&) = delete;

    TSlideRecord* CurrentSlide = nullptr; // the list's CursorVar
    TNodePoint* CurrentNode = nullptr;    // shared by every slide's node list
    TDynaArray Slides;
    TShowSettings Settings;
    QString ShowFileName;                 // the current show file, "" for none

    TSlideRecord* slide(uint32_t i) const { return ElementAt<TSlideRecord>(Slides, i); }
};

// Owned strings: a zero-terminated UTF-8 copy of text (allocated with its
// length plus one), and the text of such a string (null reads as "").
char* NewString(const QString& text);
QString StringText(const char* s);
// Replaces an owned string.
void SetString(char*& field, const QString& text);

// Appends a slide with every field zero, its empty node list and a default
// font; null (and the list unchanged) when there was no memory.
TSlideRecord* AddBlankSlide(ShowDocument& show);
TSlideRecord* AddBlankSlide(TDynaArray& slides, void** currentNode);
// Appends a slide for picture (which the slide takes over) made from
// fileName, with the values a newly added picture gets.
TSlideRecord* AddNewSlide(ShowDocument& show, const TDibRecord& picture, const QString& fileName);
// The values a newly added picture gets, for every field but Dib and FileName.
void SetNewSlideValues(TSlideRecord& slide);

// Releases everything the slide owns; its fields are left zero.
void ReleaseSlide(TSlideRecord& slide);
// Releases slide i and deletes it from the list.
void RemoveSlide(ShowDocument& show, int32_t i);
void RemoveSlide(TDynaArray& slides, int32_t i);
// Releases every slide and empties the list.
void ClearSlides(TDynaArray& slides);
// The show's content becomes slides (taken over; slides is left empty) and
// settings; its slides before are released. The node lists move to the
// show's cursor, which points nowhere yet.
void ReplaceShowContent(ShowDocument& show, TDynaArray& slides, const TShowSettings& settings);

// Replaces the slide's picture by picture (taken over, stored as a changed
// picture); the old one is released. A picture without pixels leaves the
// slide without one.
void SetSlidePicture(TSlideRecord& slide, const TDibRecord& picture);
// Replaces the slide's picture by a stored one (the slide takes over the
// reference; null: no picture).
void SetSlidePicture(TSlideRecord& slide, StoredPicture* picture);

// Whether the show has something to show: a slide whose PictureVisible is
// 1. Only 1 draws the picture, so any other value counts as hidden. The show
// window, the exports and the editor's start all ask this before they begin.
bool HasVisiblePicture(const TDynaArray& slides);

// A slide made from a video file (".AVI", ".MPE", ".MPA", ".MPG", ".MPEG").
bool IsVideoSlide(const TSlideRecord& slide);

// The collage group of slide i: its first slide and one past its last. A
// group starts at a slide that does not join the slides before it (or at the
// first slide, or at a video slide) and takes in every following slide with
// CollageMember 1 up to the next video slide. Composition, the show's timing
// and stepping forward and back all go by this one rule, so every slide is
// shown exactly once per pass.
struct SlideGroup {
    int32_t First;
    int32_t End;
};
SlideGroup CollageGroup(const TDynaArray& slides, int32_t i);

// The transition a slide with this Effect runs with. Effect is an entry of
// the effect list: 1..36 name their effect; 0 "Zufällig" stands for one
// drawn at random, and so does any number the list has no entry for (the
// editor shows such a slide as "Zufällig"). The draw is 1 + Random(36) from
// the generator state seed, which it advances; a named effect leaves seed
// as it is. The show, its exports and the editor's preview all choose
// through this one rule, each with a generator of its own.
int32_t EffectToRun(int32_t effect, uint32_t& seed);
// Whether EffectToRun draws for this Effect.
bool EffectIsRandom(int32_t effect);
// Sets the slide's EffectInUse by EffectToRun.
void ChooseEffect(TSlideRecord& slide, uint32_t& seed);
// An Effect as a show file holds it, as the slide takes it: a number the
// effect list has no entry for becomes 0 "Zufällig", what the editor shows
// for it; the entries 0..36 stay as they are.
int32_t EffectFromFile(int32_t stored);
// Placement and TextPosition as a show file holds them: a number their
// lists have no entry for becomes the new slide's value (0 "Zentriert",
// 1 "Oben zentriert"), so the editor shows what the show draws.
int32_t PlacementFromFile(int32_t stored);
int32_t TextPositionFromFile(int32_t stored);

} // namespace show
