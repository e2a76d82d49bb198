// Drives the media sessions by hand, and runs their peer for tests in another process.
//   avmptool streamserver --port P (0: a free one, printed) [--transport tcp|udp|kcp] [--app A] [--sec S]
//                         [--result R] [--version V]
//     accepts media sessions for application A (default 3, security type S, default 0)
//     on 127.0.0.1:P, answers every login with result R (default 0) and media version V
//     (default 0), forwards media between the publisher and the subscribers of a stream,
//     and prints one line per login ("login send|recv direct|tlv session N key K").
//     Tokens are never printed.
//   avmptool cp --port P [--app A] [--login-result R] [--join-result R] [--cpversion V]
//     runs the fake access point (and older gateway) for sessions of application A
//     (default 1) on 127.0.0.1:P and prints every text it receives ("recv <text>"), its
//     tokens and check codes masked.
//   avmptool jwp --query URL --app A --token T --user U [--group G] [--seconds S]
//                [--ca FILE] [--plain-http 1]
//   avmptool jwp --oldgw LINK --guid G --check N --user U [--sessapp A] [--seconds S]
//     logs an access connection in (through the access-point query, or straight to a
//     session address link such as "TCP:127.0.0.1:P;"), joins group G, and prints every
//     state change ("status N NAME") and listener call ("listener ...") until a signal
//     or S seconds. An http(s) query goes through the libcurl client, which verifies the
//     peer (FILE: a further CA to trust); plain http only with --plain-http 1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <map>
#include <vector>
#include <string>
#include <thread>

#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/paths.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "platform/clock.h"
#include "tests/support/CurlHttpClient.h"
#include "tests/support/FakeAccessPoint.h"
#include "tests/support/FakeStreamServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: avmptool streamserver --port P [--transport tcp|udp|kcp] [--app A] [--sec S] "
               "[--result R] [--version V]\n"
               "       avmptool cp --port P [--app A] [--login-result R] [--join-result R] [--cpversion V]\n"
               "       avmptool jwp --query URL --app A --token T --user U [--group G] [--seconds S] [--ca FILE]\n"
               "                    [--plain-http 1]\n"
               "       avmptool jwp --oldgw LINK --guid G --check N --user U [--sessapp A] [--seconds S]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, std::map<std::string, std::string>* out) {
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return false;
    (*out)[argv[i] + 2] = argv[i + 1];
  }
  return (argc % 2) == 0;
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
  testsupport::CurlHttpClientSettings httpSettings;
  httpSettings.caFile = Get(options, "ca", "");
  testsupport::CurlHttpClient http(httpSettings);
  jwp_port::JwpConnectionSettings::SetAllowPlainHttpQuery(Get(options, "plain-http", "0") == "1");
  if (!query.empty()) {
    // A session address link connects straight to the access point.
    hr = conn->Login(query.c_str(), &http, Get(options, "app", "").c_str(), Get(options, "token", "").c_str(), "",
                     "", user.c_str(), "", "", false, false);
  } else {
    hr = conn->LoginOldGw(Get(options, "guid", "").c_str(), user.c_str(),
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
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  conn->Logout();
  conn->RemoveListener(&listener);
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

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::map<std::string, std::string> options;
  if (!ParseOptions(argc, argv, &options)) return Usage();
  if (std::strcmp(argv[1], "streamserver") == 0) return RunStreamServer(options);
  if (std::strcmp(argv[1], "cp") == 0) return RunAccessPoint(options);
  if (std::strcmp(argv[1], "jwp") == 0) return RunJwp(options);
  return Usage();
}
