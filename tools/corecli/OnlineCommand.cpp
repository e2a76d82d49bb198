// corecli online --fake SCRIPT.json [--tunnel 1|2]: signs in to the online service and
// joins a meeting on tunnel 1 (the online connection's group) or 2 (the gateway), over
// the fake component kit's access connections made from the script (FakeComponents.h;
// its "jwp" member scripts the connections' answers). The script's "events" then fire
// on the tunnel's connection, each from a thread of the connection's own (with the
// reconnection strategy's value from "strategy", none when absent): "reconnect",
// "reconnected", "error:CODE", "joined:USER", "left:USER", "logout:CODE". Every
// notification is printed as one line "<Tag>.<Operation>(<arguments>)"; they arrive on
// the connection's threads and are printed on the main thread, in arrival order. The
// meeting is left and the online manager destroyed at the end. Exit code 0 when the
// join succeeded.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"

namespace {

// Upper bound passed to both waits below, one for the login and one for the join. Neither wait's
// outcome is checked on the spot, so a login that stays unconfirmed still goes on to the join.
constexpr uint32_t kOnlineSettleMs = 2000;
constexpr GUID kCliMeeting = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

int OnlineUsage() {
  std::fprintf(stderr, "usage: corecli online --fake SCRIPT.json [--tunnel 1|2]\n");
  return 2;
}

// Posts each notification to the main loop, which prints it.
class OnlinePrintingNotify final : public onlinemanager::IPaasOnlineNotify, public onlinemanager::IMeetingTunnelNotify {
 public:
  void OnReadyReconnect(int32_t type) override { Post("Paas.OnReadyReconnect(" + N(type) + ")"); }
  void OnReconnectStart(int32_t type) override { Post("Paas.OnReconnectStart(" + N(type) + ")"); }
  void OnReconnectSucess(int32_t type) override { Post("Paas.OnReconnectSucess(" + N(type) + ")"); }
  void OnReconnectFail(int32_t type, int32_t error) override {
    Post("Paas.OnReconnectFail(" + N(type) + "," + N(error) + ")");
  }
  // The flag is set inside the posted closure, not here on the notifying thread, so the main
  // thread can read it without a lock. It changes just after the line is printed.
  void OnOnline() override {
    Post("Paas.OnOnline()", [this] { online = true; });
  }
  void OnOffline(int32_t reason) override { Post("Paas.OnOffline(" + N(reason) + ")"); }
  // Error 0 sets joined and a nonzero one clears it, so the last result received decides the exit
  // code. An error of 5 prints "Tunnel.OnJoinMeetingResult(5)" and leaves joined false.
  void OnJoinMeetingResult(int32_t error) override {
    Post("Tunnel.OnJoinMeetingResult(" + N(error) + ")", [this, error] { joined = error == 0; });
  }
  void OnLeaveMeetingResult(int32_t error) override { Post("Tunnel.OnLeaveMeetingResult(" + N(error) + ")"); }
  void OnMeetingUserJoined(int32_t userId) override { Post("Tunnel.OnMeetingUserJoined(" + N(userId) + ")"); }
  void OnMeetingUserLeaved(int32_t userId) override { Post("Tunnel.OnMeetingUserLeaved(" + N(userId) + ")"); }

  bool online = false;  // main thread only
  bool joined = false;  // main thread only

 private:
  static std::string N(int32_t value) { return std::to_string(value); }
  // The text and the follow-up action are moved into the closure because both parameters are gone
  // by the time the loop runs it. Actions passed by OnOnline and OnJoinMeetingResult capture this,
  // so the object must outlive whatever is still queued.
  void Post(std::string line, std::function<void()> then = {}) {
    platform::ProcessMainLoop().Post([line = std::move(line), then = std::move(then)] {
      std::printf("%s\n", line.c_str());
      if (then) then();
    });
  }
};

// Answers with one fixed number taken from the script. The tunnel code holds a plain pointer to
// it, so OnlineCommand keeps ownership and clears the pointer before it returns.
class OnlineStrategy final : public onlinemanager::IReconnectionStrategy {
 public:
  explicit OnlineStrategy(int32_t value) : m_value(value) {}
  int32_t GetStrategy() override { return m_value; }

 private:
  const int32_t m_value;
};

// Splits at the first colon: "error:12" gives name "error" and value "12", while "reconnect" has
// no colon and becomes the whole name with an empty value. Names that need a value are refused
// without one. Returns false when nothing was fired.
bool FireOnlineEvent(testsupport::FakeJwpConnection& connection, const std::string& event) {
  const size_t colon = event.find(':');
  const std::string name = event.substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : event.substr(colon + 1);
  if (name == "reconnect") {
    connection.FireReconnectStart();
  } else if (name == "reconnected") {
    connection.FireReconnectSuccess();
  } else if (name == "error" && !value.empty()) {
    connection.FireConnectionError(std::atoi(value.c_str()), "other-device");
  } else if (name == "joined" && !value.empty()) {
    connection.FireUserJoined(value.c_str());
  } else if (name == "left" && !value.empty()) {
    connection.FireUserLeft(value.c_str());
  } else if (name == "logout" && !value.empty()) {
    connection.FireLogoutResult(std::atoi(value.c_str()));
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Defined in PresenceCommand.cpp and declared here by hand, so the two signatures must be kept in
// step.
int PresenceCommand(int argc, char** argv);

int OnlineCommand(int argc, char** argv) {
  if (argc > 2) {
    // The presence operations are plain words, not option pairs, so they must be routed away
    // before the loop below, which would answer them with the usage text.
    for (const char* operation : {"status", "invite", "accept", "reject", "abandon"})
      if (std::strcmp(argv[2], operation) == 0) return PresenceCommand(argc, argv);
  }
  std::string script;
  int32_t tunnelType = onlinemanager::kTunnelPaas;
  // Options are read in pairs from argv[2] on, and a repeated option keeps its last value. A
  // trailing option without a value is not visited here; the parity check after the loop catches
  // it.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--fake") == 0) {
      script = argv[i + 1];
    } else if (std::strcmp(argv[i], "--tunnel") == 0) {
      tunnelType = std::atoi(argv[i + 1]);
    } else {
      return OnlineUsage();
    }
  }
  // Program name and "online" make two, so complete pairs keep argc even: "--fake a.json --tunnel"
  // gives 5 and is refused. A tunnel value that is not a number becomes 0 through atoi and is
  // refused too.
  if (argc % 2 != 0 || script.empty() || (tunnelType != 1 && tunnelType != 2)) return OnlineUsage();

  std::ifstream in(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto kit = std::make_unique<testsupport::FakeComponents>();
  std::string error;
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  std::vector<std::string> events;
  std::unique_ptr<onlinemanager::IReconnectionStrategy> strategy;
  // A file that could not be opened has its fail bit set but not its end bit, so both tests are
  // false and the error is recorded. LoadScript is then skipped and this message is the one shown.
  if (!in.good() && !in.eof()) error = "cannot read the file";
  if (error.empty() && kit->LoadScript(text, &error)) {
    if (const auto member = document.FindMember("strategy"); member != document.MemberEnd()) {
      if (member->value.IsInt())
        strategy = std::make_unique<OnlineStrategy>(member->value.GetInt());
      else
        error = "strategy: not a number";
    }
    // Testing error first keeps a complaint about "strategy" from being overwritten by one about
    // "events".
    if (const auto member = document.FindMember("events"); error.empty() && member != document.MemberEnd()) {
      if (!member->value.IsArray()) error = "events: not a list";
      for (const auto& event : member->value.GetArray()) {
        if (!event.IsString()) {
          error = "events: not a list of texts";
          break;
        }
        events.push_back(event.GetString());
      }
    }
  }
  // Script errors end the run before the container is touched, so there is nothing to release on
  // this path.
  if (!error.empty()) {
    std::fprintf(stderr, "corecli online: %s: %s\n", script.c_str(), error.c_str());
    return 2;
  }

  testsupport::TempDir home;
  testsupport::WriteFile(home / "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n");
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  // The order matters: InitConfig comes before Init, and the short-circuit skips Init when the
  // configuration failed.
  if (!container->InitConfig((home / "config.xml").c_str(), (home / "data").c_str()) ||
      !container->Init("", (home / "data").c_str()) || !container->m_pOnlineManager) {
    std::fprintf(stderr, "corecli online: the online manager did not start\n");
    container->Release();
    return 1;
  }
  onlinemanager::IOnlineManager* manager = container->m_pOnlineManager;
  platform::MainLoop& loop = platform::ProcessMainLoop();
  OnlinePrintingNotify notify;
  onlinemanager::IPaasOnline* paas = nullptr;
  manager->GetPaasOnline(&paas);
  paas->AddNotify(&notify);
  // This is null when the script has no "strategy" member.
  paas->SetReconnectionStrategy(strategy.get());

  onlinemanager::PaasLoginParam param;
  param.userId = 1001;
  param.companyId = 1;
  param.mutexTerminal = "pc";
  param.deviceId = "corecli";
  param.appId = "corecli";
  param.token = "corecli-token";
  param.serverAddrLink = "TCP:127.0.0.1:1;";
  std::printf("Login %d\n", int(paas->Login(param, false)));
  loop.PumpUntil([&] { return notify.online; }, kOnlineSettleMs);

  onlinemanager::IMeetingTunnel* tunnel = nullptr;
  if (manager->GetMeetingTunnel(tunnelType, &tunnel) != 0 || !tunnel) {
    std::fprintf(stderr, "corecli online: no tunnel of type %d\n", int(tunnelType));
    container->Release();
    return 1;
  }
  tunnel->AddNotify(&notify);
  onlinemanager::GwJoinParam gateway;
  gateway.meetingGuid = kCliMeeting;
  gateway.userId = 1001;
  gateway.serverAddr = "TCP:127.0.0.1:2;";
  // JoinMeeting takes an untyped pointer whose target depends on the tunnel: a bare GUID for
  // kTunnelPaas, a GwJoinParam for the gateway. The choice here must match tunnelType, since the
  // compiler cannot check it.
  const void* join = tunnelType == onlinemanager::kTunnelPaas ? static_cast<const void*>(&kCliMeeting) : &gateway;
  std::printf("JoinMeeting %d\n", int(tunnel->JoinMeeting(join)));
  loop.PumpUntil([&] { return notify.joined; }, kOnlineSettleMs);

  const auto connections = kit->JwpConnections();
  // Connection 0 is the one the login uses and also carries the first tunnel's meeting; the
  // gateway's is taken from index 1.
  testsupport::FakeJwpConnection& carrier = *connections.at(tunnelType == onlinemanager::kTunnelPaas ? 0 : 1);
  for (const std::string& event : events) {
    // An unknown event is reported and skipped; it does not change the exit code.
    if (!FireOnlineEvent(carrier, event)) std::fprintf(stderr, "corecli online: unknown event %s\n", event.c_str());
    loop.RunUntilIdle();
  }
  std::printf("LeaveMeeting %d\n", int(tunnel->LeaveMeeting()));
  // Waiting for the connection first lets its threads post their last notifications, which the
  // loop then prints. In the opposite order, late ones could be left in the queue.
  carrier.WaitIdle();
  loop.RunUntilIdle();
  const bool joined = notify.joined;
  // Both registrations and the strategy pointer refer to objects owned by this function, so they
  // are withdrawn before the container is released and the function returns.
  tunnel->RemoveNotify(&notify);
  paas->RemoveNotify(&notify);
  paas->SetReconnectionStrategy(nullptr);
  std::fflush(stdout);
  container->Release();
  // Runs work posted during the release while notify still exists.
  loop.RunUntilIdle();
  return joined ? 0 : 1;
}
