#include "platform/cpu.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

// A thread that does work ahead gives way to the others; the thread that
// started it keeps its priority.
TEST(Cpu, ABackgroundThreadGivesWayAndTheOthersKeepTheirPriority)
{
    const auto own = [] { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); };
    const int before = own();
    const int policy = sched_getscheduler(0);
    int background = before, backgroundPolicy = policy;
    std::thread worker([&] {
        platform::SetBackgroundPriority();
        background = own();
        backgroundPolicy = sched_getscheduler(0);
    });
    worker.join();
    EXPECT_EQ(background, std::max(before, 10));
    EXPECT_EQ(own(), before);
    // A batch thread does not take the core from the thread that wakes it.
    if (policy == SCHED_OTHER) {
        EXPECT_EQ(backgroundPolicy, SCHED_BATCH);
    }
    EXPECT_EQ(sched_getscheduler(0), policy);
}
