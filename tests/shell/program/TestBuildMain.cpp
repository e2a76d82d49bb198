// The test build of CorvalinkMac: the program with the fake room engines in place of the
// real ones, so that its tests need no camera, microphone or sound server.
//
// CORVALINKMAC_CRASH_AFTER_LAUNCH=segv makes it read through a null pointer in
// TestBuildCrashAfterLaunch once launching finished (crash capture is on by then), so
// that the next start has a crash of its own to report.
#include <cstdlib>
#include <cstring>

#include "mac/CorvalinkMac/ProgramMain.h"
#include "tests/support/FakeComponents.h"

extern "C" __attribute__((noinline)) int TestBuildCrashAfterLaunch(volatile int* pointer) {
  return *pointer + 1;
}

int main(int argc, char** argv) {
  testsupport::FakeComponents kit;
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0"};
  corvalinkmac::ProgramOptions options;
  const char* crash = std::getenv("CORVALINKMAC_CRASH_AFTER_LAUNCH");
  if (crash && std::strcmp(crash, "segv") == 0) options.launched = [] {
      volatile int* nothing = nullptr;
      TestBuildCrashAfterLaunch(nothing);
    };
  return corvalinkmac::ProgramMain(argc, argv, options);
}
