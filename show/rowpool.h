#pragma once
// A few threads kept for the life of the program to split pixel work that
// comes in many small pieces (a transition frame every screen refresh)
// among the cores: starting threads for every piece would cost more than
// the piece.
//
// A job is a number of parts, each done exactly once by one of the threads
// or by the calling thread, which takes parts itself and returns when all
// are done. Which thread does which part is left to chance; parts are taken
// in the order of their numbers, though, so a part may wait for a lower
// numbered one to get on (it has begun by then), never for a higher one.

#include <functional>
#include <memory>

namespace show {

class RowPool {
public:
    // The program's pool: one thread for every core beyond the caller's,
    // at most 7 (8 with the caller), started at the first call.
    static RowPool& shared();

    // A pool of `workers` threads beside the caller's (0: the caller alone).
    explicit RowPool(int workers);
    // Waits for the threads to end; a job must not be running.
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // The threads that share a job, the caller's included.
    int threads() const;

    // Calls part(i) for every i in 0..count-1 and returns when all calls
    // have returned. A call made from inside a part, or while another
    // thread's job runs, does all its parts on the calling thread. When a
    // part throws, the exception is thrown here, once no thread is in the
    // job any more.
    void run(int count, const std::function<void(int)>& part);
    // Rows [0, rows) as one job: parts of minRows rows or more, at most
    // partsPerThread of them for each thread; part(first, last) does rows
    // [first, last).
    void runRows(int rows, int minRows, int partsPerThread, const std::function<void(int, int)>& part);

    // While one lives, the jobs of the thread that made it are done on
    // that thread alone: work in the background (a screen composed ahead)
    // leaves the pool's threads to the window's frames.
    class OnThisThread {
    public:
        OnThisThread();
        ~OnThisThread();
        OnThisThread(const OnThisThread&) = delete;
        OnThisThread& operator=(const OnThisThread&) = delete;

    private:
        bool m_before;
    };

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace show
