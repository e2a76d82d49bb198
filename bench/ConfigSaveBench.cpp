// Saving the user's configData.xml: one section writer (SetAudioParam) and a full
// SaveUserConfig on a file of about 20 KB, beside a plain TinyXML SaveFile of the same
// document in the same run. Each of ours replaces the file atomically (a temporary
// file, flushed to disk, renamed); the peer only writes, so the ratios show what the
// safe save costs.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/RecordingReporter.h"
#include "clientcommon/meetingcore/ConfConfig.h"

namespace {

std::string g_folder;

std::string DataFile() { return g_folder + "/data//configData.xml"; }

// A configuration whose file is about 20 KB: full histories and a long play list.
void Fill(CConfConfig& config) {
  LoginParam login;
  config.GetLoginInfo(&login);
  for (int i = 0; i < 10; ++i) {
    login.lsServerAddr.push_back("meeting-server-" + std::to_string(i) + ".example.test:1089");
    login.lsUserName.push_back("user.name." + std::to_string(i) + "@example.test");
    login.lsNickName.push_back("Nick Name " + std::to_string(i));
  }
  config.SetLoginInfo(login);
  MediaShareParam share;
  config.ReadMediaShareParam(&share);
  for (int i = 0; i < 100; ++i) share.lsPlayList.push_back("/home/user/Videos/meeting/recording-" + std::to_string(i) + ".mp4");
  config.WriteMediaShareParam(share);
  config.SaveUserConfig();
}

CConfConfig& Config() {
  static CConfConfig* config = [] {
    auto* c = new CConfConfig;
    const std::string configXml = g_folder + "/config.xml";
    FILE* f = std::fopen(configXml.c_str(), "w");
    std::fputs("<root><DefaultServerList><Server>127.0.0.1:1089</Server></DefaultServerList></root>", f);
    std::fclose(f);
    c->SetConfigPath(configXml.c_str(), (g_folder + "/data").c_str());
    c->LoadConfigXml();
    c->LoadUserConfig();
    Fill(*c);
    return c;
  }();
  return *config;
}

void SetAudioParam(benchmark::State& state) {
  CConfConfig& config = Config();
  AudioParam audio;
  config.GetAudioParam(&audio);
  for (auto _ : state) {
    audio.nCapVolume = audio.nCapVolume == 80 ? 81 : 80;
    benchmark::DoNotOptimize(config.SetAudioParam(audio));
  }
}

void SaveUserConfig(benchmark::State& state) {
  CConfConfig& config = Config();
  for (auto _ : state) benchmark::DoNotOptimize(config.SaveUserConfig());
}

void TinyXmlSaveFile(benchmark::State& state) {
  Config();
  TiXmlDocument doc;
  doc.LoadFile(DataFile().c_str());
  const std::string copy = g_folder + "/peer.xml";
  for (auto _ : state) benchmark::DoNotOptimize(doc.SaveFile(copy.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/corva-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_folder = tmpl;
  setenv("CORVALINK_HOME", g_folder.c_str(), 1);
  Config();
  std::printf("configData.xml: %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(DataFile())));
  benchmark::RegisterBenchmark("SetAudioParam", SetAudioParam)->UseRealTime();
  benchmark::RegisterBenchmark("SaveUserConfig", SaveUserConfig)->UseRealTime();
  benchmark::RegisterBenchmark("TinyXmlSaveFile", TinyXmlSaveFile)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double section = reporter.Ns("SetAudioParam/real_time");
  const double full = reporter.Ns("SaveUserConfig/real_time");
  const double peer = reporter.Ns("TinyXmlSaveFile/real_time");
  if (section > 0 && full > 0 && peer > 0) {
    std::printf("ratio SetAudioParam/TinyXML SaveFile: %.2f\n", section / peer);
    std::printf("ratio SaveUserConfig/TinyXML SaveFile: %.2f\n", full / peer);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(g_folder);
  return 0;
}
