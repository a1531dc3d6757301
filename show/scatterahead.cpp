#include "show/transitioneffects.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace show {

namespace {

struct Entry {
    transition::Frame frame; // without pictures: all the walk reads
    int32_t effect = 0;
    std::shared_ptr<ScatterAhead::Draws> draws;
    bool begun = false;
    bool taken = false;
};

} // namespace

struct ScatterAhead::State {
    std::mutex mutex;
    std::condition_variable wake; // draws to make, or the end
    std::thread thread;
    bool stop = false;
    // The draws wanted, made, under way or waiting, in the order they are
    // made; a walk nobody wants any more is stopped and left out.
    std::vector<Entry> entries;
    uint64_t taken = 0;

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            Entry* next = nullptr;
            wake.wait(lock, [&] {
                next = nullptr;
                for (Entry& e : entries)
                    if (!e.begun) {
                        next = &e;
                        break;
                    }
                return stop || next;
            });
            if (stop)
                return;
            next->begun = true;
            const transition::Frame f = next->frame;
            const std::shared_ptr<Draws> d = next->draws;
            lock.unlock();
            try {
                d->seedAfter = transition::drawScatter(f, d->seed, d->mask, &d->stop);
                d->complete = true;
            } catch (...) {
                // Stopped, or short of memory: a frame waiting for these
                // draws makes its own.
            }
            d->done.store(true, std::memory_order_release);
            d->done.notify_all();
            lock.lock();
        }
    }

    // Stops the walk under way unless it is keep's or a frame waits for it
    // (under the lock).
    void stopRunning(const Draws* keep)
    {
        for (Entry& e : entries)
            if (e.begun && !e.taken && e.draws.get() != keep && !e.draws->done.load(std::memory_order_acquire))
                e.draws->stop.store(true, std::memory_order_relaxed);
        std::erase_if(entries, [](const Entry& e) { return e.draws->stop.load(std::memory_order_relaxed); });
    }
};

ScatterAhead::ScatterAhead() : m_state(std::make_unique<State>()) {}

ScatterAhead::~ScatterAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
        m_state->stopRunning(nullptr);
    }
    m_state->wake.notify_all();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

void ScatterAhead::prepare(std::span<const ScatterFrame> frames)
{
    std::vector<Entry> wanted;
    for (const ScatterFrame& sf : frames) {
        if (sf.width <= 0 || sf.height <= 0)
            continue;
        Entry e;
        e.frame = transition::frameOfSize(sf.width, sf.height, sf.elapsed, sf.duration);
        e.effect = sf.effect;
        auto d = std::make_shared<Draws>();
        if (!transition::scatterRegion(e.frame, sf.effect, d->region))
            continue;
        d->W = e.frame.W;
        d->H = e.frame.H;
        d->J = e.frame.J;
        d->K = e.frame.K;
        d->seed = sf.seed;
        e.draws = std::move(d);
        wanted.push_back(std::move(e));
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    auto& entries = m_state->entries;
    std::vector<Entry> next;
    for (Entry& e : wanted) {
        auto alike = [&e](const Entry& other) {
            return other.draws && other.draws->serve(e.frame, e.draws->region, e.draws->seed);
        };
        if (std::any_of(next.begin(), next.end(), alike))
            continue;
        const auto have = std::find_if(entries.begin(), entries.end(), alike);
        if (have != entries.end()) {
            next.push_back(std::move(*have));
        } else {
            transition::planScatter(e.frame, e.effect, e.draws->mask);
            next.push_back(std::move(e));
        }
    }
    std::erase_if(entries, [](const Entry& e) { return !e.draws; });
    m_state->stopRunning(nullptr); // what is left is not wanted
    entries = std::move(next);
    if (entries.empty())
        return;
    if (!m_state->thread.joinable())
        m_state->thread = std::thread([state = m_state.get()] { state->work(); });
    lock.unlock();
    m_state->wake.notify_all();
}

void ScatterAhead::clear()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->stopRunning(nullptr);
    m_state->entries.clear();
}

uint64_t ScatterAhead::taken() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->taken;
}

std::shared_ptr<const ScatterAhead::Draws> ScatterAhead::take(const TransitionFrame& f, int32_t effect,
                                                              uint32_t seed)
{
    transition::Region region{};
    if (!transition::scatterRegion(f, effect, region))
        return nullptr;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    auto& entries = m_state->entries;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.draws->serve(f, region, seed); });
    if (it == entries.end()) {
        // The frame walks itself: no other walk takes a core from it.
        m_state->stopRunning(nullptr);
        return nullptr;
    }
    it->taken = true;
    ++m_state->taken;
    const std::shared_ptr<Draws> draws = it->draws;
    if (!it->begun) {
        // Made next, the walk before it stopped: the frame copies by its
        // rows as they come.
        std::rotate(entries.begin(), it, it + 1);
        m_state->stopRunning(draws.get());
        lock.unlock();
        m_state->wake.notify_all();
    }
    return draws;
}

} // namespace show
