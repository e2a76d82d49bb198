#pragma once
// How the C library's allocator hands out large blocks. Call once, at the start of the
// program, before its threads start.
#include <cstddef>

namespace platform {

// Blocks of `bytes` or more are mapped apart and unmapped when freed. By default glibc
// raises that size each time such a block is freed (up to 32 MB): after the first
// pictures come and go, the later ones of a few hundred KB are carved from the arenas,
// and what they leave when freed stays resident. False when the allocator refuses.
bool MapLargeBlocksApart(size_t bytes);

}  // namespace platform
