#pragma once
// The share components' tests: the application components started once for the program
// over the real framework, with the fake component kit registered ahead of the stand-in
// modules, so the components create the kit's "VncHostMP", "VncViewMP",
// "VNCRenderManager", "FileManager2", ... and the stand-in "ScreenPaint".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace sharetest {

using sessiontest::AppPump;
using sessiontest::Components;
using sessiontest::Log;
using sessiontest::Wide;

testsupport::FakeComponents& Kit();

class ShareEnvironment : public sessiontest::FrameworkEnvironment {
 public:
  void SetUp() override;
  void TearDown() override;
};

inline IComponentFactory* Factory() { return Components().GetComponentFactory(); }

// The feature switch "jwp.ss2.enable" in the framework's configuration centre.
void SetSS2Switch(bool on);

// A meeting's configuration as a room login reply leaves it: the server groups given
// (kind 4 VNC, 5 files, 6 whiteboard documents, each on 127.0.0.1 at a port of its own),
// the room record and the SS2 support flag.
struct RoomScript {
  bool vncServer = true;
  bool filesServer = true;
  bool wbServer = true;
  uint8_t supportJWP = 0;
  bool roomSrvInfo = true;
};
void FillRoom(meetingcore::MeetingConfig& config, const RoomScript& script);

// A data container with a configuration, a participant table and an AV share component
// whose media connection the test sets.
class ShareContainer final : public testsupport::MeetingContainerStandIn {
 public:
  ShareContainer();
  meetingcore::AVShareComponent av;
};

// The kit's media connection, made through the factory (one reference, released at the end).
class MediaConnection {
 public:
  MediaConnection();
  ~MediaConnection();
  IMultiAVMP* get() const { return m_media; }

 private:
  IMultiAVMP* m_media = nullptr;
};

inline constexpr uint32_t kRoomUserId = 4711;
inline constexpr uint32_t kVncCheckCode = 31337;
inline constexpr int32_t kVncAppId = 23;
inline constexpr int32_t kFilesAppId = 14;
inline constexpr int32_t kWBAppId = 15;

}  // namespace sharetest
