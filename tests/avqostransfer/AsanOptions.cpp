// Under AddressSanitizer freed memory is filled here, so that a walk the uninstrumented
// standard library makes over a freed tree node (a receiver removed from inside its own
// send) fails instead of reading the stale node unnoticed.
extern "C" const char* __asan_default_options() { return "max_free_fill_size=4096:free_fill_byte=190"; }
