#include "tools/avmptool/MeetingCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "platform/clock.h"
#include "tests/support/CurlHttpClient.h"
#include "tests/support/FakeMediaEngines.h"

namespace avmptool {

namespace {

std::string Get(const std::map<std::string, std::string>& options, const std::string& key) {
  auto it = options.find(key);
  return it == options.end() ? std::string() : it->second;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

class PrintingSink final : public IMonitorDataSink {
 public:
  void OnMonitorData(const char* json, const char* key, void*) override { std::printf("monitor %s %s\n", key, json); }
};

}  // namespace

int RunMeeting(IComponentFactory* factory, const std::map<std::string, std::string>& options,
               const volatile std::sig_atomic_t* stop) {
  const std::string query = Get(options, "jwp");
  const std::string user = Get(options, "user");
  if (query.empty() || user.empty()) return 2;
  void* object = nullptr;
  if (wmultiavmp::MultiAVCreateInstance(CLSID_JwpConnection, sonvix::IID_IJwpConnection, nullptr, factory,
                                        &object) != S_OK) {
    std::printf("FAIL create connection\n");
    return 1;
  }
  auto* connection = static_cast<sonvix::IJwpConnection*>(object);
  object = nullptr;
  if (wmultiavmp::MultiAVCreateInstance(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, factory, &object) != S_OK) {
    std::printf("FAIL create MultiAVMP\n");
    connection->Release();
    return 1;
  }
  auto* avmp = static_cast<IMultiAVMP*>(object);
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video(testsupport::FakeRenderManager::kVideo);
  testsupport::FakeRenderManager vnc(testsupport::FakeRenderManager::kVnc);
  testsupport::FakeAudioEncSource microphone;
  testsupport::FakeVideoEncSource camera;
  PrintingSink sink;
  std::printf("initialize 0x%x\n", unsigned(avmp->Initialize(connection, &audio, video.Unknown(), vnc.Unknown(),
                                                              nullptr)));
  testsupport::CurlHttpClientSettings httpSettings;
  httpSettings.caFile = Get(options, "ca");
  testsupport::CurlHttpClient http(httpSettings);
  jwp_port::JwpConnectionSettings::SetAllowPlainHttpQuery(Get(options, "plain-http") == "1");
  HRESULT hr = connection->Login(query.c_str(), &http, Get(options, "app").c_str(), Get(options, "token").c_str(), "",
                                 "", user.c_str(), "", "", false, false);
  std::printf("login 0x%x\n", unsigned(hr));
  const std::string group = Get(options, "group");
  const int seconds = std::atoi(Get(options, "seconds").c_str());
  const uint64_t end = platform::MonotonicUs() + uint64_t(seconds) * 1000000u;
  bool joined = false;
  bool started = false;
  uint32_t renderId = 1;
  uint32_t frame = 0;
  auto* impl = static_cast<wmultiavmp::CMultiAVMPImpl*>(avmp);
  while (SUCCEEDED(hr) && !*stop && (seconds <= 0 || platform::MonotonicUs() < end)) {
    const int32_t status = connection->GetStatus();
    if (status == 2 && !group.empty() && !joined) {
      joined = true;
      std::printf("joingroup %d\n", connection->JoinGroup(group.c_str()));
    }
    if (!started && status == (group.empty() ? 2 : 3)) {
      started = true;
      for (const std::string& kind : Split(Get(options, "publish"), ',')) {
        const uint8_t type = kind == "audio" ? 1 : kind == "video" ? 2 : 0;
        IUnknown* source = type == 1 ? static_cast<IUnknown*>(&microphone) : static_cast<IUnknown*>(&camera);
        std::printf("publish %s 0x%x\n", kind.c_str(), unsigned(avmp->AddSource(type, "0", source, 0)));
      }
      for (const std::string& item : Split(Get(options, "subscribe"), ',')) {
        const auto parts = Split(item, ':');
        if (parts.size() != 3) continue;
        const auto type = uint8_t(std::atoi(parts[1].c_str()));
        const uint32_t id = renderId++;
        if (type == 1) audio.AddSource(id, 100 + id);
        if (type == 2) video.AddTarget(id, 200 + id);
        std::printf("subscribe %s 0x%x\n", item.c_str(),
                    unsigned(avmp->StartRecvMedia(parts[0].c_str(), type, parts[2].c_str(), id, 0)));
      }
      if (IJwpMds* mds = impl->Mds()) {
        IMonitor* monitor = nullptr;
        if (mds->GetMonitor(&monitor) == S_OK) monitor->AddMonitorDataSink(&sink, nullptr);
      }
    }
    // The fake microphone speaks one 20 ms frame each turn.
    if (started) microphone.Replay({testsupport::MakeAudioFrame(frame++, 1, 1, testsupport::Bytes(40, 0x5A))});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (IJwpMds* mds = impl->Mds()) {
    IMonitor* monitor = nullptr;
    if (mds->GetMonitor(&monitor) == S_OK) monitor->RemoveMonitorDataSink(&sink);
  }
  connection->Logout();
  avmp->Release();
  connection->Release();
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace avmptool
