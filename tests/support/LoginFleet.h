#pragma once
// The servers a login talks to, on loopback, for the login and data tests and for
// `uifront login`: the front server (FrontServerStandIn, with the "password_encrypt" and
// "sms_code" grants), and a configuration centre on a FakeHttpServer answering the
// address list ("/conf/v2/servers/addresses", "/kqapi/servers/addresses"), the local and
// network features, the update check and the device report, reached through the
// analytics agent and the feature model of the fleet, installed while it lives (its
// identifier kept in the bundle's folder). The centre also answers the front's paths
// ("/api/<KEY>", "/oauth/token") as the front does: a private deployment's address list
// names them as paths of the centre.
// The fleet also writes the application bundle the front manager installs from
// (meetingMgrCfg.xml, "MeetingFrontURL", BuildSettings.strings with the front's OAuth
// client, and the meeting core's config.xml) and points CORVA_UI_RESOURCES at it.
// StartRoomServer adds the entrance, front and room server: `confserver --app 8,20,11`
// in a process of its own, answering the entrance with this configuration centre and
// the join of the tests' join.script, into a room that wants `roomPassword`.
//
// Threads: set up and change it from the test thread; the servers answer on their own.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/features/FeatureModel.h"

namespace testsupport {

struct LoginFleetAccounts {
  std::map<std::string, std::string> users = {{"alice", "alice-password-1"}};
  std::map<std::string, std::string> smsCodes = {{"13800000000", "246810"}};
  std::vector<std::string> blockedUsers = {"mallory"};
  uint32_t room = 801;
  std::string roomPassword = "room-pass-7";
};

class LoginFleet {
 public:
  explicit LoginFleet(LoginFleetAccounts accounts = {});
  ~LoginFleet();
  LoginFleet(const LoginFleet&) = delete;
  LoginFleet& operator=(const LoginFleet&) = delete;

  bool Started() const;
  FrontServerStandIn& Front() { return *m_front; }
  FakeHttpServer& Centre() { return m_centre; }
  ums::UMSAgent& Agent() { return *m_agent; }
  FeatureModel& Features() { return *m_featureModel; }
  const std::string& BundleDir() const { return m_bundle.path(); }
  // "http://127.0.0.1:<port>" of the configuration centre.
  std::string CentreUrl() const { return m_centre.Url(""); }

  // Starts confserver (its path) as the entrance, front and room server; false when it
  // did not come up within 10 s. With roomMode its room tells each member of the others.
  // An empty room password lets every room login in; `edit`, when given, changes the
  // room script (its lines as confserver reads them) before the server reads it.
  bool StartRoomServer(const std::string& confserverPath, bool roomMode = false,
                       const std::function<std::string(const std::string&)>& edit = {});
  // The port StartRoomServer listens on; 0 (the default) takes a free one. A fixed port
  // (the public cloud's 1089) is for a fleet inside a network namespace of its own.
  void SetRoomServerListenPort(uint16_t port) { m_roomServerListenPort = port; }
  // Its port (0 before it started), and what it printed so far.
  uint16_t RoomServerPort() const { return m_roomServerPort; }
  std::string RoomServerOutput() const;
  uint32_t Room() const { return m_room; }
  const std::string& RoomPassword() const { return m_roomPassword; }
  // The fleet for `uifront login --fleet FILE`: "centres=", "bundle=" and, once started,
  // "server=127.0.0.1:<port>" of the room server.
  bool WriteFleetFile(const std::string& path) const;

  // The address list's kinds and their first URLs, in order. The default names the
  // centre's feature and update endpoints and the front's user-information route.
  void SetAddresses(std::vector<std::pair<std::string, std::string>> kinds);
  // Entries with addresses of their own (attributes as "name=value"); `accounts` (user
  // name, password) become the attribute "accounts" that report servers carry.
  struct Address {
    std::string url;
    std::map<std::string, std::string> attrs;
    std::vector<std::pair<std::string, std::string>> accounts = {};
  };
  void SetAddressEntry(const std::string& kind, std::vector<Address> addresses);
  // The network features ("True"/"False" texts); none makes the fetch fail.
  void SetNetworkFeatures(std::map<std::string, std::string> features);
  // The update reply's JSON body ("{}" answers an empty reply); and a delay for it and
  // for the feature fetch.
  void SetUpdateReply(std::string json);
  void SetSlowReplies(int delayMs);
  // The front's user information and room sample replies.
  void SetUserInfo(long long userId, long long companyId, int resCode = 1);
  void SetRoomSample(long long roomId, long long companyId, int resCode = 1);
  // The home window's lists as a front with nothing in them answers them: no rooms, no
  // schedules, no instant meetings.
  void SetEmptyMeetingLists();
  // Presence on: the network feature "jwp.login.enable", an access gateway in the
  // address list (which gives the front support type 3) and the front's platform
  // authorisation. The gateway's address is only stored: the programs' access
  // connection on the fleet is the kit's FakeJwpConnection.
  void EnablePresence();

 private:
  HttpScriptedReply Answer(const HttpRecordedRequest& request);

  TempDir m_bundle;
  std::unique_ptr<FrontServerStandIn> m_front;
  const uint32_t m_room;
  const std::string m_roomPassword;
  std::unique_ptr<ChildProcess> m_roomServer;
  uint16_t m_roomServerPort = 0;
  uint16_t m_roomServerListenPort = 0;
  FakeHttpServer m_centre;
  std::unique_ptr<ums::UMSAgent> m_agent;
  std::unique_ptr<FeatureModel> m_featureModel;
  std::mutex m_mutex;
  // All guarded by m_mutex.
  std::vector<std::pair<std::string, std::vector<Address>>> m_addresses;
  std::map<std::string, std::string> m_features;
  std::string m_update = "{\"flag\":0,\"hasNewVersion\":false}";
  int m_delayMs = 0;
};

}  // namespace testsupport
