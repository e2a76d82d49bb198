#pragma once
// The client of a login road for tests and tools, as the application starts it: the
// process's meeting core (ConfDataContainerAdaptor over the bundle's config.xml, in a
// home of its own) with the fake component kit for the room's engines and the access
// connection, the configuration channel the features are applied to, the front
// manager, and the front service installed. It also plays the login window's part of a
// room-number login with a server the user typed (the window itself is not needed to
// drive the front service). The analytics agent and the feature model are the login
// fleet's when it installed them, else the client's own, over its home; the core's
// property queries read the description of the agent's machine.
//
// One per process, made after the login fleet (whose bundle it starts from) and
// before anything else starts the framework. Threads: the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/FakeComponents.h"
#include "tests/support/TempHome.h"

class ConfigChannelAdapter;
class FeatureModel;
class MeetingFrontService;
class MeetingRoomStateAdaptor;

namespace ums {
class UMSAgent;
}

namespace testsupport {

class FrontClient {
 public:
  FrontClient();
  ~FrontClient();
  FrontClient(const FrontClient&) = delete;
  FrontClient& operator=(const FrontClient&) = delete;

  // False when the core did not start.
  bool ok() const { return m_ok; }
  FakeComponents& Kit() { return m_kit; }
  MeetingFrontService& Service() { return *m_service; }
  const std::string& Home() const { return m_home.path(); }
  // The core's state now (5 start-up, 6 in the room, ...).
  int CoreState() const;
  // The meeting window once the room was entered: the core's meeting-room state (6).
  void OpenMeetingRoom();
  // Leaves a room entered or being entered, back to no state.
  void LeaveRoom();
  // The device report of entering the room, as the start-up window sends it: to the
  // collector of the settings, through the installed feature model.
  void ReportDevice();

  // The login window: a server the user typed (the custom-server switch on).
  void TypeServer(const std::string& host, uint16_t port);
  // The login window's account login parameters, cached in the core.
  void SaveAccountParams(const std::string& user, const std::string& password, bool phone);
  // The login window's room-number login parameters: cached in the core, and the room
  // made the current one.
  void SaveRoomParams(uint32_t room, const std::string& nick, const std::string& roomPassword);
  // The entrance request, then the walk over the centres it named; `done` on the main
  // thread with the entrance's result and, once the walk ran, its answer.
  struct AddressAnswer {
    long long entrance = 0;  // 1: the centres were named
    long long type = 0;
    bool access = false;
  };
  void FetchAddresses(std::function<void(const AddressAnswer&)> done);

 private:
  TempHome m_home;
  std::unique_ptr<ums::UMSAgent> m_agent;        // when none was installed
  std::unique_ptr<FeatureModel> m_features;      // likewise
  FakeComponents m_kit;
  std::unique_ptr<ConfigChannelAdapter> m_channel;
  std::shared_ptr<MeetingFrontService> m_service;
  std::shared_ptr<MeetingRoomStateAdaptor> m_meetingRoom;
  bool m_ok = false;
};

}  // namespace testsupport
