#include "show/pictureencoder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace show {

namespace {
// How long take waits for a block before it lets idle run again.
constexpr auto kIdleSlice = std::chrono::milliseconds(10);

uint32_t cores()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// A block that runs out of memory is stored as a picture that could not be
// written, like one the encoder refused.
EncodedPicture run(const PictureEncoder::Work& work, uint32_t i)
{
    try {
        return work(i);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
} // namespace

// The workers claim the slides in order, never more than readAhead beyond
// the next one the caller takes; each puts its block into the slide's slot.
// Everything below is guarded by mutex.
struct PictureEncoder::State {
    State(uint32_t n, Work w) : count(n), work(std::move(w)) {}

    const uint32_t count;
    const Work work;
    uint32_t readAhead = 1;
    std::vector<EncodedPicture> blocks; // slot i holds block i once it is made
    std::vector<char> ready;            // slot i is filled and not yet taken
    uint32_t nextMake = 0;              // the next slide a worker claims
    uint32_t nextTake = 0;              // the next block the caller takes
    bool stopping = false;

    std::mutex mutex;
    std::condition_variable room;   // a worker may claim another slide, or stop
    std::condition_variable filled; // a slot was filled
    std::vector<std::thread> workers;

    void make()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            room.wait(lock, [&] { return stopping || nextMake >= count || nextMake < nextTake + readAhead; });
            if (stopping || nextMake >= count)
                return;
            const uint32_t i = nextMake++;
            lock.unlock();
            EncodedPicture block = run(work, i);
            lock.lock();
            blocks[i] = std::move(block);
            ready[i] = 1;
            filled.notify_all();
        }
    }
};

PictureEncoder::PictureEncoder(uint32_t count, Work work)
    : m_state(std::make_unique<State>(count, std::move(work)))
{
    State& s = *m_state;
    const uint32_t threads = std::min(cores(), count);
    s.readAhead = threads + 1;
    s.blocks.resize(count);
    s.ready.assign(count, 0);
    for (uint32_t k = 0; k < threads; ++k) {
        try {
            s.workers.emplace_back([&s] { s.make(); });
        } catch (const std::system_error&) {
            break; // fewer threads; with none, take makes each block itself
        }
    }
}

PictureEncoder::~PictureEncoder()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->room.notify_all();
    for (std::thread& t : m_state->workers)
        t.join();
}

uint32_t PictureEncoder::readAhead() const
{
    return m_state->readAhead;
}

EncodedPicture PictureEncoder::take(uint32_t i, const std::function<void()>& idle)
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (i != s.nextTake || i >= s.count)
        return {};
    if (s.workers.empty()) {
        s.nextMake = s.nextTake = i + 1;
        lock.unlock();
        return run(s.work, i);
    }
    const auto isReady = [&] { return s.ready[i] != 0; };
    while (!isReady()) {
        if (!idle) {
            s.filled.wait(lock, isReady);
        } else if (!s.filled.wait_for(lock, kIdleSlice, isReady)) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
    EncodedPicture taken = std::move(s.blocks[i]);
    s.ready[i] = 0;
    s.nextTake = i + 1;
    lock.unlock();
    s.room.notify_all();
    return taken;
}

} // namespace show
