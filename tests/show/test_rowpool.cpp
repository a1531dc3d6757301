#include "show/rowpool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

// Work in the background does its jobs on its own thread and leaves the
// pool's threads free; once it is done, the thread's jobs are shared again.
TEST(RowPool, AThreadOnItsOwnDoesItsJobsAlone)
{
    show::RowPool pool(3);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const auto job = [&](int) {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    };
    {
        const show::RowPool::OnThisThread alone;
        {
            const show::RowPool::OnThisThread again; // nested: still alone after it
        }
        pool.run(200, job);
    }
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});

    // Shared again: the first part waits until another thread has taken one
    // (generous margin; it comes as soon as a pool thread wakes).
    std::atomic<int> others{0};
    const std::thread::id caller = std::this_thread::get_id();
    pool.run(8, [&](int part) {
        if (std::this_thread::get_id() != caller)
            ++others;
        if (part == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (others.load() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    });
    EXPECT_GT(others.load(), 0);
}
