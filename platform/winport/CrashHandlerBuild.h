#pragma once
// Whether this is a sanitizer build: the sanitizer's own handlers report a crash and
// start threads, so the crash handler and its thread start are left out there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRASH_HANDLER_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CRASH_HANDLER_UNDER_SANITIZER 1
#endif
#endif
#ifndef CRASH_HANDLER_UNDER_SANITIZER
#define CRASH_HANDLER_UNDER_SANITIZER 0
#endif
