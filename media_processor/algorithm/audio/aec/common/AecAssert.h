#pragma once
// The DSP blocks' precondition check: a broken one stops the process with the condition's
// text, as the blocks promise their callers (there is no result to report it through).
#include <cstdio>
#include <cstdlib>

#define AEC_ASSERT(condition)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "Assertion failed: %s\n", #condition);          \
      std::abort();                                                        \
    }                                                                      \
  } while (0)
