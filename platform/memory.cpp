#include "platform/memory.h"

#include <cstdlib> // for __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void GiveBackBigBlocks()
{
#if defined(__GLIBC__)
    // A fixed threshold also ends the library's habit of raising it to the
    // size of every mapped block freed.
    (void)mallopt(M_MMAP_THRESHOLD, int(kOwnMappingFrom));
#endif
}

} // namespace platform
