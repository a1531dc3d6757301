#include "platform/memory.h"

#include <cstdlib>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <gtest/gtest.h>

#if defined(__GLIBC__)
// A screen-sized picture freed is given back to the system, also after one
// of its size was freed before (which by default raises the library's
// threshold, so the next one is kept in the arena).
TEST(Memory, ABigBlockFreedGoesBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps the memory itself";
#endif
    platform::GiveBackBigBlocks();
    constexpr size_t size = 16u << 20;
    for (int round = 0; round < 2; ++round) {
        const size_t mappedBefore = mallinfo2().hblkhd;
        const size_t freeBefore = mallinfo2().fordblks;
        void* block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        // Touched through volatile, so the block is really made.
        auto* bytes = static_cast<volatile unsigned char*>(block);
        for (size_t at = 0; at < size; at += 4096)
            bytes[at] = uint8_t(round + 1);
        EXPECT_GE(mallinfo2().hblkhd, mappedBefore + size) << round;
        std::free(block);
        EXPECT_LT(mallinfo2().hblkhd, mappedBefore + size) << round;
        EXPECT_LT(mallinfo2().fordblks, freeBefore + size) << round;
    }
}
#endif
