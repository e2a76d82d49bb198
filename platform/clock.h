#pragma once
// Process clocks. Every time-out of the system is measured on the monotonic clock;
// the wall clock only stamps log lines and day folders. Tests move both through one
// hook (AdvanceClockForTest) instead of sleeping. Any thread may call anything here.
#include <cstdint>
#include <ctime>

namespace platform {

// Monotonic microseconds, shifted by the test offset.
uint64_t MonotonicUs();
// Wall-clock microseconds since the epoch, shifted by the test offset.
uint64_t WallUs();
// Real (unshifted) CLOCK_MONOTONIC as a timespec, for absolute condition-variable deadlines.
timespec RealMonotonicNow();

// Moves both clocks forward (or back) by the given microseconds.
void AdvanceClockForTest(int64_t us);
// Sets the offset so that MonotonicUs() / 1000 reads `ms` right now.
void SetMonotonicMsForTest(uint64_t ms);
// Stops both clocks where they are: from now on they move only by AdvanceClockForTest.
// For single-threaded tests of time arithmetic; waits on other threads would not end.
void FreezeClockForTest();
// Lets frozen clocks run again from where they stand, without a jump.
void ThawClockForTest();
// Drops every shift made by the test and lets the clocks run again.
void ResetClockForTest();
// Once a test has used the hook, timed waits wake at least this often (in real
// milliseconds) to notice a moved clock; 0 means they wait for their full time.
int ClockWaitSliceMs();

// Adds milliseconds to a timespec, carrying into seconds.
timespec AddMs(timespec t, int64_t ms);

}  // namespace platform
