#pragma once
// The picture store: the one way from a slide to its pixels.
//
// A slide holds a StoredPicture, not pixels. A stored picture knows where
// its encoded bytes are (a range of the opened show file, or a file of the
// store in the user's cache folder for pictures added or edited since the
// show was read) and its size and depth from the header. Decoded copies
// are made when somebody asks for them: the full picture for whoever
// changes or prints pixels, a copy at screen size for whoever draws at
// screen size. Copies nobody holds are let go under a memory budget, least
// recently used first; a picture that was changed and has no encoded bytes
// yet is written to the store's folder before its pixels go, so the budget
// never loses an edit.
//
// Every function here may be called from any thread.

#include "raster/dibrecord.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace show {

struct TSlideRecord;
class StoredPicture;

// A file pictures are read from, open for as long as a picture reads from
// it: the pictures of an opened show survive the file being deleted or
// replaced meanwhile.
class SourceFile {
public:
    // Null when the file cannot be opened.
    static std::shared_ptr<SourceFile> open(const QString& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const QString& path() const { return m_path; }
    int handle() const { return m_fd; }
    // Reads size bytes at offset; false when the file has fewer.
    bool read(int64_t offset, uint8_t* data, size_t size) const;

private:
    SourceFile(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    QString m_path;
    int m_fd;
};

// The show file's picture formats.
inline constexpr uint8_t kShowPictureJpeg = 0;
inline constexpr uint8_t kShowPictureGif = 1;

// What a picture's header tells: the size and depth its decoding gives.
struct PictureHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    bool valid() const { return Width > 0 && Height > 0 && BitCount > 0; }
};

// Decoded pixels kept from being let go for as long as the hold lives.
// An empty hold (no pixels) tells that the picture could not be decoded or
// that there was no memory for it.
class PictureHold {
public:
    PictureHold() = default;
    ~PictureHold();
    PictureHold(PictureHold&& other) noexcept;
    PictureHold& operator=(PictureHold&& other) noexcept;
    PictureHold(const PictureHold&) = delete;
    PictureHold& operator=(const PictureHold&) = delete;

    const raster::TDibRecord& dib() const;
    // The held copy for changing in place: only a full picture may be
    // changed, and PictureChanged must follow.
    raster::TDibRecord& editable();
    explicit operator bool() const { return dib().Bits != nullptr; }

private:
    friend struct PictureHoldAccess;
    StoredPicture* m_picture = nullptr;
    void* m_copy = nullptr; // the store's copy record
};

// The store's settings and counters.
class PictureStore {
public:
    static PictureStore& instance();

    // The most bytes of decoded copies kept. A single copy in use may pass
    // it; copies not held are let go until the count is back within it.
    uint64_t budget() const;
    void setBudget(uint64_t bytes);
    // The default: LUMIVOX_PICTURE_BUDGET_MB when set, else the setting
    // "Bildspeicher"/"Budget MB" when above 0, else a quarter of the memory
    // available at start, at most 1 GiB; at least 64 MiB.
    static uint64_t defaultBudget();

    // Bytes of every decoded copy alive, held or not, and the most there
    // were since the last reset.
    uint64_t decodedBytes() const;
    uint64_t peakDecodedBytes() const;
    void resetPeak();
    // Lets go of every copy nobody holds (an edited picture is written to
    // the store's folder first).
    void releaseUnheld();

    // The folder of the store's files: $XDG_CACHE_HOME/lumivox.
    static QString folder();
    // Files of the store made by this program and still referred to.
    int liveFileCount() const;
    // Removes the store's files left behind by programs no longer running
    // (done when the store is first used).
    static void removeLeftovers();

    // Stored pictures alive (for checks that nothing is left).
    int livePictureCount() const;
    // Drops the background work not started yet and waits for what runs.
    void cancelPrefetches();
    // Waits until the background work asked for so far is done.
    void finishPrefetches();
    // The copies asked for in the background since the store was last idle,
    // and how many of them are done: {0, 0} when it is idle.
    struct BackgroundProgress {
        int Asked = 0;
        int Done = 0;
    };
    BackgroundProgress backgroundProgress() const;
    // While held, the background work asked for waits instead of starting.
    void holdPrefetchesForTest(bool held);

    // --- the store's own work, for the stored pictures ---
    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    PictureStore();
    Impl* m_impl;
};

// For a program's main: the store is made at the start (removing the files
// left by programs that ended without cleaning up), and its background work
// is stopped at the end.
class PictureStoreSession {
public:
    PictureStoreSession() { PictureStore::instance(); }
    ~PictureStoreSession() { PictureStore::instance().cancelPrefetches(); }
    PictureStoreSession(const PictureStoreSession&) = delete;
    PictureStoreSession& operator=(const PictureStoreSession&) = delete;
};

// --- making stored pictures -------------------------------------------------
// Each returns a new stored picture with one reference, or null when the
// bytes tell no picture (nothing is kept then).

// A decoded picture, taken over: it counts as changed (saving encodes it).
StoredPicture* StorePicture(const raster::TDibRecord& picture);
// Encoded bytes in a format the show file stores (kShowPictureJpeg or
// kShowPictureGif), written to a file of the store: a save writes them
// unchanged. header may be given when the caller knows it.
StoredPicture* StoreEncoded(uint8_t showFormat, std::span<const uint8_t> bytes, const PictureHeader& header = {});
// A decoded picture (taken over) together with the encoded bytes it was
// decoded from: the bytes serve for saving as long as the picture shows
// what it showed here.
StoredPicture* StoreWithBytes(const raster::TDibRecord& picture, uint8_t showFormat, std::span<const uint8_t> bytes);
// A range of a file in a format the show file stores, read when needed
// (the picture blocks of an opened show).
StoredPicture* StoreFileRange(const std::shared_ptr<SourceFile>& file, int64_t offset, int64_t length,
                              uint8_t showFormat, const PictureHeader& header);
// The size a range's bytes claim in their header; invalid when they do not
// look like a picture of that format. Reads only the header.
PictureHeader ReadPictureSize(std::span<const uint8_t> head, uint8_t showFormat);

void RetainPicture(StoredPicture* picture);
// Drops a reference; the last one releases the copies and the store's file.
void ReleasePicture(StoredPicture* picture);

// --- reading ----------------------------------------------------------------

PictureHeader SizeOf(const StoredPicture* picture);
// The show file's format the picture is saved in: that of its bytes while
// it is unchanged, else by its depth (24 bits JPEG, fewer GIF).
uint8_t ShowFormatOf(const StoredPicture* picture);
// A number that names what the picture shows: equal numbers, equal pixels.
// Changes when the picture is replaced; 0 for none.
uint64_t IdentityOf(const StoredPicture* picture);
// The full picture, decoded when needed.
PictureHold FullPicture(StoredPicture* picture);
// A copy for drawing at width x height: for a big JPEG a copy of exactly
// that size, decoded reduced and averaged down; for every other picture
// (and when the reduced copy cannot be made) the full picture.
PictureHold ScreenPicture(StoredPicture* picture, int32_t width, int32_t height);

// Tells the store that the full picture was changed in place (through a
// hold's editable record): it is now the picture, its encoded bytes are
// dropped and it gets a new identity.
void PictureChanged(StoredPicture* picture);

// A picture of its own for changing pixels in place, made from picture
// without copying them where it can: the full copy moves over to the new
// picture, and picture keeps its encoded bytes (an edited picture that has
// none gets its lossless file first) for whoever still refers to it, to be
// decoded again when asked for. Null when the full picture could not be had
// or the file not written. The caller owns a reference of the new picture;
// picture's references stay as they are.
StoredPicture* DetachForChange(StoredPicture* picture);

// Whether ScreenPicture(picture, width, height) would answer at once: the
// copy is there, or the picture is small enough to decode on the spot
// (about a megapixel), or it has nothing to decode.
bool ScreenPictureReady(StoredPicture* picture, int32_t width, int32_t height);
// Makes the copy ScreenPicture(picture, width, height) gives in the
// background, on the store's own threads, the latest asked first; done
// (may be empty) runs on one of those threads once it is made or could
// not be. A copy that is ready needs no call.
void Prefetch(StoredPicture* picture, int32_t width, int32_t height, std::function<void()> done = {});

// The show file's bytes of an unchanged picture: its format and its
// encoded bytes, read from its source. false when the picture was changed
// (it has to be encoded) or its bytes could not be read.
bool ReadShowBytes(StoredPicture* picture, uint8_t& showFormat, std::vector<uint8_t>& bytes);
// Where an unchanged picture's show file bytes are: false when the picture
// was changed (it has to be encoded).
bool ShowBytesSource(StoredPicture* picture, uint8_t& showFormat, std::shared_ptr<SourceFile>& file, int64_t& offset,
                     int64_t& length);
// After a save wrote the picture's bytes (in showFormat) at offset of file:
// they are read from there from now on, and the store's own file is let go.
void MovedTo(StoredPicture* picture, const std::shared_ptr<SourceFile>& file, int64_t offset, int64_t length,
             uint8_t showFormat);
// Whether the picture's bytes are read from path.
bool ReadsFrom(const StoredPicture* picture, const QString& path);
// Copies the picture's bytes from path into a file of the store, so path
// may be written over.
bool CopyOut(StoredPicture* picture);

// --- referring to a picture's bytes from elsewhere ----------------------------
// For data kept beside the show (the editor's recovery data) that names
// where each picture's bytes are instead of holding them.

// The format of a lossless file the store wrote of a changed picture (not
// bytes a show file stores).
inline constexpr uint8_t kStorePictureLossless = 2;

// Where a picture's encoded bytes are.
struct PictureSource {
    QString Path;
    std::shared_ptr<SourceFile> File; // the open file they are read from, when one is kept open
    int64_t Offset = 0;
    int64_t Length = 0;
    uint8_t Format = 0;     // kShowPictureJpeg, kShowPictureGif or kStorePictureLossless
    bool StoreFile = false; // a file of the store's own, removed with the picture
    PictureHeader Header;
};
// false when the picture exists only as decoded pixels. A picture changed
// in place counts as changed from the PictureChanged that follows.
bool SourceOf(StoredPicture* picture, PictureSource& source);

// A copy of the pixels of a picture that exists only as decoded pixels,
// with the picture's identity; no pixels when it has encoded bytes. Taken
// on the thread that changes pictures in place, so the copy is whole.
raster::TDibRecord CopyUnencodedPixels(StoredPicture* picture, uint64_t& identity);
// Writes pixels (taken over and released) losslessly into a new file of
// the store, as the store does before it lets a changed picture go. When
// the picture still has that identity and no bytes, it reads from the file
// from now on (adopted); otherwise the file is the caller's to remove.
// Returns the file's path, "" when it could not be written.
QString WriteLossless(StoredPicture* picture, uint64_t identity, const raster::TDibRecord& pixels, bool& adopted);
// A picture whose bytes are length bytes at offset of the file at path (a
// format of PictureSource): the file becomes one of the store's, under
// the store's own name (a second name of it, or a copy where it cannot
// have one), removed with the picture. The file at path stays.
StoredPicture* AdoptFile(const QString& path, int64_t offset, int64_t length, uint8_t format,
                         const PictureHeader& header);

// --- the slide's picture ----------------------------------------------------

// Whether the slide has a picture (one whose header could be read).
bool HasPicture(const TSlideRecord& slide);
PictureHeader SlidePictureSize(const TSlideRecord& slide);
uint64_t SlidePictureIdentity(const TSlideRecord& slide);
PictureHold FullPicture(const TSlideRecord& slide);
PictureHold ScreenPicture(const TSlideRecord& slide, int32_t width, int32_t height);
void PictureChanged(TSlideRecord& slide);

} // namespace show
