// The test build of CorvalinkMac: the program with the fake room engines in place of the
// real ones, so that its tests need no camera, microphone or sound server.
#include "mac/CorvalinkMac/ProgramMain.h"
#include "tests/support/FakeComponents.h"

int main(int argc, char** argv) {
  testsupport::FakeComponents kit;
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0"};
  return corvalinkmac::ProgramMain(argc, argv, {});
}
