#pragma once
// Bytes from the kernel's random source (getrandom), for identifiers that must not
// be guessable. Safe from any thread.
#include <cstddef>

namespace platform {

// Fills all n bytes; false only when the kernel source failed.
bool RandomBytes(void* out, size_t n);

}  // namespace platform
