// Drives the media sessions by hand, and runs their peer for tests in another process.
//   avmptool streamserver --port P (0: a free one, printed) [--transport tcp|udp|kcp] [--app A] [--sec S]
//                         [--result R] [--version V]
//     accepts media sessions for application A (default 3, security type S, default 0)
//     on 127.0.0.1:P, answers every login with result R (default 0) and media version V
//     (default 0), forwards media between the publisher and the subscribers of a stream,
//     and prints one line per login ("login send|recv direct|tlv session N key K").
//     Tokens are never printed.
//   avmptool publish --server LINK --type audio|video|vnc|tsp --media-id N [--video IN.h264|layered]
//                    [--channel C --check K | --stream ID --token T] [--transport udp|tcp|kcp]
//                    [--app A] [--frames N] [--seconds S]
//     logs a media sender in (direct framing with a channel, access-point framing with a
//     stream) and sends N numbered audio frames, the frames of an H.264 file (or of the
//     layered encoder), screen data or transparent messages, in real time.
//   avmptool subscribe ... --out FILE [--frames N]
//     logs a media receiver in and writes what reaches the fake audio device or render
//     manager to FILE (video as Annex-B) once N samples arrived or the time is up.
//   --device virtual[:IN.wav] (audio): the real audio device on the virtual sound backend
//     in real time instead of the fake engines. publish: the microphone plays IN.wav (48 kHz
//     mono) and the device's packets are sent (and, with --packets FILE, kept as
//     length-prefixed records; --content TONE.wav (48 kHz mono) is played as the device's
//     content, heard on its loudspeaker, written to --out FILE as WAV, and sent mixed with
//     the microphone); subscribe: the receiver writes into a playout source and,
//     when the time is up, FILE is what the virtual loudspeaker played (WAV) and each stall
//     of the source is printed ("stall N ms").
//   avmptool cp --port P [--app A] [--login-result R] [--join-result R] [--cpversion V]
//     runs the fake access point (and older gateway) for sessions of application A
//     (default 1) on 127.0.0.1:P and prints every text it receives ("recv <text>"), its
//     tokens and check codes masked. It relays invitations, their answers and withdrawals
//     between the users logged in on it, as an access point does.
//   avmptool jwp --query URL --app A --token T --user U [--group G] [--seconds S]
//                [--ca FILE] [--plain-http 1]
//   avmptool jwp --oldgw LINK --guid G --check N --user U [--sessapp A] [--seconds S]
//     logs an access connection in (through the access-point query, or straight to a
//     session address link such as "TCP:127.0.0.1:P;"), joins group G, and prints every
//     state change ("status N NAME") and listener call ("listener ...") until a signal
//     or S seconds. An http(s) query goes through the libcurl client, which verifies the
//     peer (FILE: a further CA to trust); plain http only with --plain-http 1.
//     Once in the group (or logged in, without --group) it sends what these ask for:
//     --subscribe USER:TYPE:ID (a receive request), --presence USER,... (a state query),
//     --invite USER,... (an invitation to the group), --msg USER TEXT (a text message),
//     and prints every call of the stream, presence and text-message listeners.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <map>
#include <vector>
#include <string>
#include <thread>

#include "base/guid_text.h"
#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/paths.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "platform/clock.h"
#include "tests/support/CurlHttpClient.h"
#include "tools/avmptool/MeetingCommand.h"
#include "tests/support/FakeAccessPoint.h"
#include "tests/support/FakeStreamServer.h"
#include "tools/avmptool/MediaCommands.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: avmptool streamserver --port P [--transport tcp|udp|kcp] [--app A] [--sec S] "
               "[--result R] [--version V]\n"
               "       avmptool publish|subscribe --server LINK --type audio|video|vnc|tsp --media-id N\n"
               "                    [--video IN.h264|layered] [--channel C --check K | --stream ID --token T]\n"
               "                    [--transport udp|tcp|kcp] [--app A] [--frames N] [--seconds S] [--out FILE]\n"
               "                    [--device virtual[:IN.wav]] [--packets FILE] [--content TONE.wav]\n"
               "       avmptool cp --port P [--app A] [--login-result R] [--join-result R] [--cpversion V]\n"
               "       avmptool jwp --query URL --app A --token T --user U [--group G] [--seconds S] [--ca FILE]\n"
               "                    [--plain-http 1]\n"
               "       avmptool jwp --oldgw LINK --guid G --check N --user U [--sessapp A] [--seconds S]\n"
               "         jwp also: [--subscribe USER:TYPE:ID] [--presence USER,...] [--invite USER,...] [--msg USER TEXT]\n"
               "       avmptool meeting --jwp URL --app A --token T --user U [--group G] [--publish audio,video]\n"
               "                    [--subscribe USER:TYPE:ID,...] [--seconds S] [--ca FILE] [--plain-http 1]\n"
               "                    [--video H264_FILE] [--fps N] [--video-out FILE] [--audio IN.wav]\n");
  return 2;
}

// "--name value" pairs; "--msg USER TEXT" takes two values (stored as "msg" and "msg-text").
bool ParseOptions(int argc, char** argv, std::map<std::string, std::string>* out) {
  int i = 2;
  for (; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return false;
    (*out)[argv[i] + 2] = argv[i + 1];
    if (std::strcmp(argv[i], "--msg") == 0) {
      if (i + 2 >= argc) return false;
      (*out)["msg-text"] = argv[++i + 1];
    }
  }
  return i == argc;
}

std::vector<WBASELIB::TStringBase<char>> SplitList(const std::string& text) {
  std::vector<WBASELIB::TStringBase<char>> items;
  size_t from = 0;
  while (from <= text.size() && !text.empty()) {
    const size_t comma = text.find(',', from);
    const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!item.empty()) items.emplace_back(item.c_str());
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return items;
}

std::string Get(const std::map<std::string, std::string>& options, const std::string& name,
                const std::string& fallback) {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

IComponentFactory* StartFramework() {
  const std::string work = platform::DataDir() + "work";
  std::wstring wide(work.size() + 1, L'\0');
  IComponentFactory* factory = nullptr;
  if (!platform::EnsureDir(work) || WBASELIB::Utf8ToWide(work.c_str(), wide.data(), uint32_t(wide.size())) == 0 ||
      FAILED(InitFrameWorkForApp(true, L"Corvalink", wide.c_str(), &factory))) {
    std::printf("FAIL framework start-up\n");
    return nullptr;
  }
  return factory;
}

void StopFramework(IComponentFactory* factory) {
  factory->Release();
  UnloadFrameWork();
}

void WaitForSignal(int seconds) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const uint64_t end = platform::MonotonicUs() + uint64_t(seconds) * 1000000u;
  while (!g_stop && (seconds <= 0 || platform::MonotonicUs() < end))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int RunAccessPoint(const std::map<std::string, std::string>& options) {
  const int port = std::atoi(Get(options, "port", "").c_str());
  const int app = std::atoi(Get(options, "app", "1").c_str());
  if (!options.count("port") || port < 0 || port > 65535 || app <= 0 || app > 65535) return Usage();
  IComponentFactory* factory = StartFramework();
  if (!factory) return 1;
  int result = 0;
  {
    testsupport::FakeAccessPoint ap(factory, uint16_t(app));
    testsupport::AccessPointScript script;
    script.loginResult = std::atoi(Get(options, "login-result", "0").c_str());
    script.joinResult = std::atoi(Get(options, "join-result", "0").c_str());
    script.gatewayResult = script.loginResult;
    script.cpVersion = Get(options, "cpversion", "");
    ap.SetScript(script);
    ap.SetTextObserver([](const std::string& text) {
      std::printf("recv %s\n", jwp_port::MaskSecrets(text).c_str());
    });
    if (const uint16_t bound = ap.Listen(uint16_t(port)); bound == 0) {
      std::printf("FAIL listen on %d\n", port);
      result = 1;
    } else {
      std::printf("listening %d\n", int(bound));
      WaitForSignal(0);
    }
  }
  StopFramework(factory);
  return result;
}

// Prints every call of the connection.
class PrintingListener final : public sonvix::IJwpConnectionListener {
 public:
  void OnLoginResult(int32_t error, const char* guid, const char* state, const char* info) override {
    std::printf("listener login %d %s,%s,%s\n", error, guid ? guid : "", state ? state : "", info ? info : "");
  }
  void OnJoinGroupResult(int32_t error) override { std::printf("listener join %d\n", error); }
  void OnLeaveGroupResult(int32_t error) override { std::printf("listener leave %d\n", error); }
  void OnLogoutResult(int32_t reason) override { std::printf("listener logout %d\n", reason); }
  int32_t OnReconnectStart() override {
    std::printf("listener reconnectstart\n");
    return 1;
  }
  void OnReconnectSucess() override { std::printf("listener reconnected\n"); }
  void OnConnectionError(int32_t error, const char* guid) override {
    std::printf("listener error %d %s\n", error, guid ? guid : "");
  }
  void OnGroupUserJoined(const char* user) override { std::printf("listener userjoined %s\n", user); }
  void OnGroupUserLeaved(const char* user) override { std::printf("listener userleft %s\n", user); }
  void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>& users,
                        const std::vector<sonvix::JwpMediaRecord>& media, int32_t flag) override {
    std::printf("listener media %d users %zu media %zu\n", flag, users.size(), media.size());
  }
};

// Prints every call of the three business channels. Tokens are never printed.
class PrintingBusinessListener final : public IJwpAvListener,
                                       public sonvix::IJwpOnlineListener,
                                       public sonvix::IJwpTMsgListener {
 public:
  static const char* S(const char* text) { return text ? text : ""; }
  void OnRecvMediaRsp(int32_t result, const char* src, uint8_t type, const char* media, uint32_t channel,
                      uint32_t check, int32_t recv) override {
    std::printf("av recvrsp %d %s %d %s %u %u %d\n", result, S(src), type, S(media), channel, check, recv);
  }
  void OnRecvMediaRsp_Jwp(int32_t result, const char* src, uint8_t type, const char* media, int32_t recv,
                          const char* server, const char* stream, const char*) override {
    std::printf("av recvrsp_jwp %d %s %d %s %d %s %s\n", result, S(src), type, S(media), recv, S(server), S(stream));
  }
  void OnSendMediaRsp(uint8_t type, const char* media, uint32_t channel, uint32_t check, int32_t send) override {
    std::printf("av sendrsp %d %s %u %u %d\n", type, S(media), channel, check, send);
  }
  void OnMediaSendReq_Jwp(uint8_t type, const char* media, int32_t send, const char* server, const char* stream,
                          const char*) override {
    std::printf("av sendreq_jwp %d %s %d %s %s\n", type, S(media), send, S(server), S(stream));
  }
  void OnRecvMediaNotify(int32_t result, const char* src, uint8_t type, const char* media, int32_t pause) override {
    std::printf("av notify %d %s %d %s %d\n", result, S(src), type, S(media), pause);
  }
  void OnReceiverReconnect() override {}
  void OnRefreshUserStatusFinished(int32_t result, uint32_t id, const std::vector<sonvix::JwpUserEntry>& users,
                                   int32_t total, int32_t current) override {
    std::printf("online refresh %d %u pages %d/%d", result, id, total, current);
    for (const auto& user : users) {
      std::printf(" %s", S(user.userId.c_str()));
      for (const auto& state : user.states) std::printf(":%s=%d", S(state.mutexType.c_str()), state.online);
    }
    std::printf("\n");
  }
  void OnInviteIncome(const char* inviter, uint32_t id, const char* group, const char* extend) override {
    std::printf("online income %s %u %s %s\n", S(inviter), id, S(group), S(extend));
  }
  void OnInviteAccepted(const char* user, uint32_t id, const char* extend) override {
    std::printf("online accepted %s %u %s\n", S(user), id, S(extend));
  }
  void OnInviteRejected(const char* user, uint32_t id, int32_t reason, const char* extend) override {
    std::printf("online rejected %s %u %d %s\n", S(user), id, reason, S(extend));
  }
  void OnInviteCanceled(const char* inviter, uint32_t id, int32_t reason) override {
    std::printf("online canceled %s %u %d\n", S(inviter), id, reason);
  }
  void OnUserTerminalStateChanged(const char* user, const sonvix::JwpUserState& state) override {
    std::printf("online state %s %s %d\n", S(user), S(state.mutexType.c_str()), state.online);
  }
  void OnRecvMsg(const char* src, uint32_t id, const char* text) override {
    std::printf("tmsg msg %s %u %s\n", S(src), id, S(text));
  }
  void OnRecvGroupMsg(const char* src, uint32_t id, const char* text) override {
    std::printf("tmsg groupmsg %s %u %s\n", S(src), id, S(text));
  }
};

// Sends the requests the options ask for once the group is joined.
void RunBusinessOptions(jwp_port::JwpConnectionImpl* conn, const std::map<std::string, std::string>& options) {
  void* object = nullptr;
  const std::string subscribe = Get(options, "subscribe", "");
  if (!subscribe.empty() && conn->QueryBusiness(IID_IJwpAv, &object) == S_OK) {
    // USER:TYPE:ID
    const size_t first = subscribe.find(':'), second = subscribe.find(':', first + 1);
    if (first != std::string::npos && second != std::string::npos) {
      const std::string user = subscribe.substr(0, first);
      const int type = std::atoi(subscribe.substr(first + 1, second - first - 1).c_str());
      const std::string media = subscribe.substr(second + 1);
      const bool sent = static_cast<IJwpAv*>(object)->RequestRecv(
          uint8_t(type), media.c_str(), "", conn->GetGroupId().c_str(), conn->GetUserId().c_str(), true, user.c_str());
      std::printf("subscribe %d\n", sent ? 1 : 0);
    }
  }
  if (conn->QueryBusiness(sonvix::IID_IJwpOnline, &object) == S_OK) {
    auto* online = static_cast<sonvix::IJwpOnline*>(object);
    uint32_t id = 0;
    if (options.count("presence"))
      std::printf("presence 0x%x %u\n", unsigned(online->QueryUsersState(SplitList(Get(options, "presence", "")), &id)),
                  id);
    if (options.count("invite"))
      std::printf("invite 0x%x %u\n",
                  unsigned(online->InviteUsers(SplitList(Get(options, "invite", "")), {}, conn->GetGroupId().c_str(),
                                               nullptr, &id)),
                  id);
  }
  if (options.count("msg") && conn->QueryBusiness(sonvix::IID_IJwpTMsg, &object) == S_OK) {
    uint32_t id = 0;
    const int32_t result = static_cast<sonvix::IJwpTMsg*>(object)->SendMsg(Get(options, "msg", "").c_str(),
                                                                            Get(options, "msg-text", "").c_str(), &id);
    std::printf("msg %d %u\n", result, id);
  }
}

int RunJwp(const std::map<std::string, std::string>& options) {
  const std::string query = Get(options, "query", "");
  const std::string gateway = Get(options, "oldgw", "");
  const std::string user = Get(options, "user", "");
  if (user.empty() || query.empty() == gateway.empty()) return Usage();
  IComponentFactory* factory = StartFramework();
  if (!factory) return 1;
  HRESULT hr = E_FAIL;
  FRAMEWORKSDK::INonDelegatingUnknown* object = jwp_port::JwpConnectionImpl::CreateInstance(nullptr, factory, &hr);
  if (!object) {
    std::printf("FAIL create connection 0x%x\n", unsigned(hr));
    StopFramework(factory);
    return 1;
  }
  object->NonDelegatingAddRef();
  auto* conn = static_cast<jwp_port::JwpConnectionImpl*>(static_cast<FRAMEWORKSDK::CFrameUnknown*>(object));
  PrintingListener listener;
  conn->AddListener(&listener);
  PrintingBusinessListener businessListener;
  void* business = nullptr;
  if (conn->QueryBusiness(IID_IJwpAv, &business) == S_OK) static_cast<IJwpAv*>(business)->SetListener(&businessListener);
  if (conn->QueryBusiness(sonvix::IID_IJwpOnline, &business) == S_OK)
    static_cast<sonvix::IJwpOnline*>(business)->AddListener(&businessListener);
  if (conn->QueryBusiness(sonvix::IID_IJwpTMsg, &business) == S_OK)
    static_cast<sonvix::IJwpTMsg*>(business)->AddListener(&businessListener);
  testsupport::CurlHttpClientSettings httpSettings;
  httpSettings.caFile = Get(options, "ca", "");
  testsupport::CurlHttpClient http(httpSettings);
  jwp_port::JwpConnectionSettings::SetAllowPlainHttpQuery(Get(options, "plain-http", "0") == "1");
  if (!query.empty()) {
    // A session address link connects straight to the access point.
    hr = conn->Login(query.c_str(), &http, Get(options, "app", "").c_str(), Get(options, "token", "").c_str(), "",
                     "", user.c_str(), "", "", false, false);
  } else {
    // The login takes the meeting GUID's 16 bytes; --guid gives its text with braces.
    const std::string guidText = Get(options, "guid", "");
    std::wstring wide(guidText.begin(), guidText.end());
    GUID guid{};
    const bool haveGuid = !wide.empty() && WBASELIB::WideStringToGuid(wide.data(), &guid) == S_OK;
    hr = conn->LoginOldGw(haveGuid ? reinterpret_cast<const char*>(&guid) : nullptr, user.c_str(),
                          uint32_t(std::strtoul(Get(options, "check", "0").c_str(), nullptr, 10)),
                          uint16_t(std::atoi(Get(options, "sessapp", "1").c_str())), gateway.c_str());
  }
  std::printf("login 0x%x\n", unsigned(hr));
  const std::string group = Get(options, "group", "");
  const int seconds = std::atoi(Get(options, "seconds", "0").c_str());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const uint64_t end = platform::MonotonicUs() + uint64_t(seconds) * 1000000u;
  int32_t shown = -1;
  bool joined = false;
  bool asked = false;
  while (SUCCEEDED(hr) && !g_stop && (seconds <= 0 || platform::MonotonicUs() < end)) {
    const int32_t status = conn->GetInnerStatus();
    if (status != shown) {
      std::printf("status %d %s\n", status, jwp_port::JwpConnectionImpl::StatusName(status));
      shown = status;
    }
    if (status == jwp_port::JwpConnectionImpl::kLogined && !group.empty() && !joined) {
      joined = true;
      std::printf("joingroup %d\n", conn->JoinGroup(group.c_str()));
    }
    if (!asked && (status == jwp_port::JwpConnectionImpl::kGroupJoined ||
                   (status == jwp_port::JwpConnectionImpl::kLogined && group.empty()))) {
      asked = true;
      RunBusinessOptions(conn, options);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  conn->Logout();
  conn->RemoveListener(&listener);
  if (conn->QueryBusiness(IID_IJwpAv, &business) == S_OK) static_cast<IJwpAv*>(business)->SetListener(nullptr);
  if (conn->QueryBusiness(sonvix::IID_IJwpOnline, &business) == S_OK)
    static_cast<sonvix::IJwpOnline*>(business)->RemoveListener(&businessListener);
  if (conn->QueryBusiness(sonvix::IID_IJwpTMsg, &business) == S_OK)
    static_cast<sonvix::IJwpTMsg*>(business)->RemoveListener(&businessListener);
  object->NonDelegatingRelease();
  StopFramework(factory);
  return SUCCEEDED(hr) ? 0 : 1;
}

int RunStreamServer(const std::map<std::string, std::string>& options) {
  const int port = std::atoi(Get(options, "port", "").c_str());
  const int app = std::atoi(Get(options, "app", "3").c_str());
  const int security = std::atoi(Get(options, "sec", "0").c_str());
  const std::string transport = Get(options, "transport", "tcp");
  if (!options.count("port") || port < 0 || port > 65535 || app <= 0 || app > 65535 || !IsValidSecurityType(uint32_t(security)) ||
      (transport != "tcp" && transport != "udp" && transport != "kcp"))
    return Usage();

  IComponentFactory* factory = StartFramework();
  if (!factory) return 1;
  int result = 0;
  {
    testsupport::FakeStreamServer server(factory, uint16_t(app), uint8_t(security));
    server.KeepRecords(false);
    testsupport::StreamLoginScript script;
    script.result = uint8_t(std::atoi(Get(options, "result", "0").c_str()));
    script.mediaVersion = uint16_t(std::atoi(Get(options, "version", "0").c_str()));
    server.SetLoginScript(script);
    server.SetLoginObserver([](const testsupport::StreamServerLogin& login) {
      const std::string key = login.tlv ? login.streamId : std::to_string(login.channelId);
      std::printf("login %s %s session %u key %s\n", login.publisher ? "send" : "recv", login.tlv ? "tlv" : "direct",
                  unsigned(login.sessionId), key.c_str());
    });
    if (const uint16_t bound = server.Listen(transport, uint16_t(port)); bound == 0) {
      std::printf("FAIL listen on %d\n", port);
      result = 1;
    } else {
      std::printf("listening %d\n", int(bound));
      WaitForSignal(0);
    }
  }
  StopFramework(factory);
  return result;
}

}  // namespace

// The component modules the media commands create, in start-up order.
constexpr ModuleFillEntry kFrameworkModules[] = {
    &av_device::AVDeviceFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,
};

int main(int argc, char** argv) {
  FrameSetStartupModules(kFrameworkModules);
  if (argc < 2) return Usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::map<std::string, std::string> options;
  if (!ParseOptions(argc, argv, &options)) return Usage();
  if (std::strcmp(argv[1], "streamserver") == 0) return RunStreamServer(options);
  if (std::strcmp(argv[1], "cp") == 0) return RunAccessPoint(options);
  if (std::strcmp(argv[1], "jwp") == 0) return RunJwp(options);
  if (std::strcmp(argv[1], "meeting") == 0) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    IComponentFactory* factory = StartFramework();
    if (!factory) return 1;
    const int result = avmptool::RunMeeting(factory, options, &g_stop);
    StopFramework(factory);
    return result == 2 ? Usage() : result;
  }
  if (std::strcmp(argv[1], "publish") == 0 || std::strcmp(argv[1], "subscribe") == 0) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    IComponentFactory* factory = StartFramework();
    if (!factory) return 1;
    const int result = std::strcmp(argv[1], "publish") == 0 ? avmptool::RunPublish(factory, options, &g_stop)
                                                            : avmptool::RunSubscribe(factory, options, &g_stop);
    StopFramework(factory);
    return result == 2 ? Usage() : result;
  }
  return Usage();
}
