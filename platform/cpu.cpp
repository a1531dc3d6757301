#include "platform/cpu.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

bool plainFromEnvironment()
{
    const char* value = std::getenv("LUMIVOX_PLAIN_PATHS");
    return value && *value && std::strcmp(value, "0") != 0;
}

// -1: as the environment says; 0 or 1: forced by a test.
std::atomic<int> g_forced{-1};

bool processorHasSsse3()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

bool processorHasAvx512()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2");
    return has;
#else
    return false;
#endif
}

std::atomic<bool> g_avx512Allowed{true};

} // namespace

bool PlainPathsOnly()
{
    const int forced = g_forced.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced == 1;
    static const bool fromEnvironment = plainFromEnvironment();
    return fromEnvironment;
}

void SetPlainPathsOnly(bool plain)
{
    g_forced.store(plain ? 1 : 0, std::memory_order_relaxed);
}

void ResetPlainPaths()
{
    g_forced.store(-1, std::memory_order_relaxed);
}

bool UseSse2()
{
#if defined(__SSE2__)
    return !PlainPathsOnly();
#else
    return false;
#endif
}

bool UseSsse3()
{
    return processorHasSsse3() && !PlainPathsOnly();
}

bool UseAvx512()
{
    return processorHasAvx512() && g_avx512Allowed.load(std::memory_order_relaxed) && !PlainPathsOnly();
}

void SetAvx512Allowed(bool allowed)
{
    g_avx512Allowed.store(allowed, std::memory_order_relaxed);
}

void SetBackgroundPriority()
{
#if defined(__linux__)
    // A thread's nice value is its own on Linux; 10 leaves it about a tenth
    // of a core that a thread of the default priority wants too. A program
    // started with less priority keeps it.
    // As a batch thread it also never takes the core from the thread that
    // wakes it: asking for a picture in the middle of a frame would
    // otherwise hand the frame's core to the decoder for a time slice.
    const sched_param batch{};
    if (sched_getscheduler(0) == SCHED_OTHER)
        (void)sched_setscheduler(0, SCHED_BATCH, &batch);
    const id_t thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && now < 10)
        (void)setpriority(PRIO_PROCESS, thread, 10);
#endif
}

} // namespace platform
