#include "platform/cpu.h"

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
    int background = before;
    std::thread worker([&] {
        platform::SetBackgroundPriority();
        background = own();
    });
    worker.join();
    EXPECT_EQ(background, std::max(before, 10));
    EXPECT_EQ(own(), before);
}
