#include "show/rowpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace show {

namespace {

// Set on the pool's threads, and on a caller while its job runs: a job
// started from there runs on the spot.
thread_local bool t_inJob = false;

} // namespace

struct RowPool::State {
    std::mutex mutex;
    std::condition_variable wake; // a new job, or the end
    std::condition_variable done; // the last thread has left the job
    std::vector<std::thread> threads;
    bool stop = false;
    uint64_t generation = 0; // counts jobs; a thread takes part once in each
    const std::function<void(int)>* part = nullptr;
    int count = 0;
    std::atomic<int> next{0}; // the next part to take
    int busy = 0;             // threads not yet done with the job
    std::exception_ptr failure;
    std::mutex callers; // one job at a time

    // Takes parts of the running job until none is left.
    void takeParts(const std::function<void(int)>& job, int parts)
    {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
            try {
                job(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }

    void work()
    {
        t_inJob = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || generation != seen; });
            if (stop)
                return;
            seen = generation;
            const std::function<void(int)>* job = part;
            const int parts = count;
            lock.unlock();
            takeParts(*job, parts);
            lock.lock();
            if (--busy == 0)
                done.notify_one();
        }
    }
};

RowPool& RowPool::shared()
{
    static RowPool pool(int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1);
    return pool;
}

RowPool::RowPool(int workers) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    for (int k = 0; k < workers; ++k) {
        try {
            s.threads.emplace_back([&s] { s.work(); });
        } catch (const std::system_error&) {
            break; // fewer threads; with none, the caller does every part
        }
    }
}

RowPool::~RowPool()
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stop = true;
    }
    s.wake.notify_all();
    for (std::thread& t : s.threads)
        t.join();
}

void RowPool::runRows(int rows, int minRows, int partsPerThread, const std::function<void(int, int)>& part)
{
    if (rows <= 0)
        return;
    const int parts = std::clamp(rows / std::max(minRows, 1), 1, std::max(partsPerThread, 1) * threads());
    run(parts, [&](int k) { part(int(int64_t(rows) * k / parts), int(int64_t(rows) * (k + 1) / parts)); });
}

RowPool::OnThisThread::OnThisThread() : m_before(std::exchange(t_inJob, true)) {}

RowPool::OnThisThread::~OnThisThread()
{
    t_inJob = m_before;
}

int RowPool::threads() const
{
    return int(m_state->threads.size()) + 1;
}

void RowPool::run(int count, const std::function<void(int)>& part)
{
    if (count <= 0)
        return;
    State& s = *m_state;
    std::unique_lock<std::mutex> caller(s.callers, std::defer_lock);
    if (t_inJob || s.threads.empty() || count == 1 || !caller.try_lock()) {
        for (int i = 0; i < count; ++i)
            part(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.part = &part;
        s.count = count;
        s.next.store(0, std::memory_order_relaxed);
        s.busy = int(s.threads.size());
        s.failure = nullptr;
        ++s.generation;
    }
    s.wake.notify_all();
    t_inJob = true;
    s.takeParts(part, count);
    t_inJob = false;
    std::exception_ptr failure;
    {
        // Every thread leaves the job before it ends, so none can reach
        // for the part after run has returned.
        std::unique_lock<std::mutex> lock(s.mutex);
        s.done.wait(lock, [&] { return s.busy == 0; });
        s.part = nullptr;
        failure = std::exchange(s.failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace show
