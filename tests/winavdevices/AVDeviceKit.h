#pragma once
// The meeting core's application components over the real framework with the fake
// component kit and the stand-in modules, started once for the test program, with one
// AV device layer made by them (as meetings find it). Each test makes its own device
// object over the same components; the kit's devices are reached through it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/meetingcore/AppAVDevice.h"
#include "windows/client/meetingcore/KQApplication.h"

namespace avdevicestest {

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

wincoretest::ClientLogRecorder& Log();
testsupport::FakeComponents& Kit();
meetingcore::AppComponent& Components();
meetingcore::AppConfig& Config();
// Runs one statement on the settings database with the sqlite3 program.
std::string Sql(const std::string& statement);
// Pumps the main loop until idle.
void Pump();

// A device object of its own over the program's components, pre-initialised and
// initialised; its fakes made from the kit's lists at that moment.
struct DeviceUnderTest {
  DeviceUnderTest();
  ~DeviceUnderTest();
  testsupport::FakeAudioDevice* Audio();
  // The component that lists the cameras, and each camera entry's.
  testsupport::FakeVideoDevice* Lister() { return lister; }
  testsupport::FakeVideoDevice* Camera(int id);

  std::unique_ptr<meetingcore::AppAVDevice> device;
  testsupport::FakeVideoDevice* lister = nullptr;
};

}  // namespace avdevicestest
