#pragma once
// The picture blocks of a show being saved, made on every core a few ahead
// of the thread that writes the file, which takes them one by one in slide
// order. Encoding the pictures is nearly all the time a save takes; this
// way it runs on all cores while the writing thread stays free to let its
// window paint, and memory holds only the few blocks in flight, however
// long the show.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace show {

class SourceFile;

// One slide's picture as the show file stores it: the format byte and the
// encoded bytes.
struct EncodedPicture {
    uint8_t Format = 0;
    // An unchanged picture's bytes are those it was read or added with:
    // copied from this range of a file, without passing through memory...
    std::shared_ptr<SourceFile> Source;
    int64_t SourceOffset = 0;
    int64_t SourceLength = 0;
    // ...a changed picture's are the picture encoded anew; none when it
    // could not be.
    std::vector<uint8_t> Encoded;

    bool unchanged() const { return Source != nullptr; }
    int64_t size() const { return unchanged() ? SourceLength : int64_t(Encoded.size()); }
};

// Runs work(i) for every slide i of count, on up to as many threads as
// there are cores, claiming the slides in order and never more than
// readAhead() beyond the next one taken. work runs on those threads, so it
// may only read what nobody changes while the encoder lives. Destroying
// the encoder stops it (blocks being made are finished first) and drops
// the blocks not taken.
class PictureEncoder {
public:
    using Work = std::function<EncodedPicture(uint32_t slide)>;

    PictureEncoder(uint32_t count, Work work);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    // The most blocks made or being made ahead of the next one taken: the
    // threads used, plus one.
    uint32_t readAhead() const;
    // Block i, taken once, in slide order (i is the one after the last
    // taken). While it is still being made, idle runs again and again on
    // the calling thread, every few milliseconds. With no thread to spare
    // the block is made here.
    EncodedPicture take(uint32_t i, const std::function<void()>& idle = {});

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace show
