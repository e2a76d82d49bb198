// The test build of CorvalinkMac: the program with the fake room engines in place of the
// real ones, so that its tests need no camera, microphone or sound server.
//
// CORVALINKMAC_CRASH_AFTER_LAUNCH=segv makes it read through a null pointer in
// TestBuildCrashAfterLaunch once launching finished (crash capture is on by then), so
// that the next start has a crash of its own to report. CORVALINKMAC_DIAGNOSTICS=standin
// installs the diagnostics stand-in, whose FTP client takes the crash upload.
#include <cstdlib>
#include <cstring>

#include "mac/CorvalinkMac/ProgramMain.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/FakeComponents.h"

extern "C" __attribute__((noinline)) int TestBuildCrashAfterLaunch(volatile int* pointer) {
  return *pointer + 1;
}

int main(int argc, char** argv) {
  testsupport::FakeComponents kit;
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0"};
  testsupport::DiagnosticsStandIn diagnostics;
  const char* services = std::getenv("CORVALINKMAC_DIAGNOSTICS");
  if (services && std::strcmp(services, "standin") == 0) diagnostics.Install();
  corvalinkmac::ProgramOptions options;
  const char* crash = std::getenv("CORVALINKMAC_CRASH_AFTER_LAUNCH");
  if (crash && std::strcmp(crash, "segv") == 0) options.launched = [] {
      volatile int* nothing = nullptr;
      TestBuildCrashAfterLaunch(nothing);
    };
  return corvalinkmac::ProgramMain(argc, argv, options);
}
