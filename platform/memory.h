#pragma once
// How the program's memory is kept.

namespace platform {

// Called once at the start of a program, before its threads: every block
// of kOwnMappingFrom bytes or more is mapped on its own and given back to
// the system as soon as it is freed. By default the C library keeps a big
// block that was freed (a screen-sized picture, 8 MB in Full HD and 33 MB
// in 4K) in the free memory of the thread's arena for the next one, and
// with a few threads making pictures the process keeps hundreds of MB
// nothing uses.
void GiveBackBigBlocks();

constexpr long kOwnMappingFrom = 2L << 20;

} // namespace platform
