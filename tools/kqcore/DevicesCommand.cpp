#include "tools/kqcore/DevicesCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include <fstream>
#include <set>
#include <tuple>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"
#include "windows/client/base/FrameworkLoader.h"
#include "windows/client/meetingcore/AVMonitorData.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/standins/StandinModule.h"

namespace {

std::string Utf8(const std::wstring& text) {
  std::string out;
  return meetingcore::WStringToUtf8(text, &out) ? out : "?";
}

std::wstring Wide(const std::string& text) {
  std::wstring out;
  meetingcore::Utf8ToWString(text, &out);
  return out;
}

// The meeting core started with its devices over a data folder of its own; null, with
// the reason on stderr, when it does not start.
class DeviceCore {
 public:
  bool Start(const char* command, bool withDeviceModule) {
    if (withDeviceModule) {
      const ModuleFillEntry devices[] = {&av_device::AVDeviceFillModuleTable};
      FrameAddStartupModules(devices);
    }
    standins::RegisterStandinModules();
    meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
    meetingcore::AppConfig& config = app->Config();
    const std::wstring root = Wide(m_dir.path());
    config.SetDataFolder(root.c_str());
    config.SetTempFolder(root.c_str());
    config.SetDocFolder(root.c_str());
    meetingcore::AppComponent& component = app->Component();
    const std::wstring program = WBASELIB::GetModuleFolder();
    if (!component.StartFramework(program.c_str(), root.c_str()) || !component.Init()) {
      std::fprintf(stderr, "kqcore %s: the meeting core does not start\n", command);
      return false;
    }
    if (!component.InitDeviceFeature()) std::fprintf(stderr, "kqcore %s: some device components were not made\n", command);
    component.EnableDevice(meetingcore::AppDeviceInfo{});
    m_devices = component.GetAppAVDevice();
    return m_devices != nullptr;
  }
  ~DeviceCore() {
    platform::ProcessMainLoop().RunUntilIdle();
    meetingcore::KQApplication::DestroyInstance();
  }
  meetingcore::AppAVDevice* Devices() { return m_devices; }

 private:
  testsupport::TempDir m_dir;
  meetingcore::AppAVDevice* m_devices = nullptr;
};

void PrintAudio(meetingcore::AppAVDevice* devices, bool play) {
  const int count = play ? devices->GetPlayDeviceCount() : devices->GetCapDeviceCount();
  std::printf("%s %d\n", play ? "speakers" : "microphones", count);
  for (int i = 0; i < count; ++i) {
    wchar_t name[256] = {};
    play ? devices->GetPlayDeviceInfo(i, name, 256) : devices->GetCapDeviceInfo(i, name, 256);
    std::printf("  %d %s\n", i, Utf8(name).c_str());
  }
}

std::wstring AudioName(meetingcore::AppAVDevice* devices, int index, bool play) {
  wchar_t name[256] = {};
  play ? devices->GetPlayDeviceInfo(index, name, 256) : devices->GetCapDeviceInfo(index, name, 256);
  return name;
}

void PrintHead(const char* title, const meetingcore::MonitorStreamHead& head) {
  std::printf("%s duid=%s gid=%s sid=%s mID=%s mt=%d", title, head.duid.c_str(), head.gid.c_str(), head.sid.c_str(),
              head.mediaId.c_str(), int(head.mediaType));
}

// Feeds each line of the file to the monitoring data, then prints the record of every
// stream the lines named, in their order, and the single records.
int RunMonitor(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "kqcore devices: %s cannot be read\n", path);
    return 2;
  }
  meetingcore::AVMonitorData data(nullptr);
  std::vector<std::tuple<std::string, std::string, int32_t, std::string>> streams;  // title, suid, mt, mID
  std::set<std::tuple<std::string, std::string, int32_t, std::string>> seen;
  for (std::string line; std::getline(in, line);) {
    data.OnMonitorData(line.c_str(), nullptr, nullptr);
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(line.c_str());
    if (document.HasParseError() || !document.IsObject()) continue;
    const auto text = [&](const char* name) {
      const auto found = document.FindMember(name);
      return found != document.MemberEnd() && found->value.IsString() ? std::string(found->value.GetString()) : "";
    };
    const auto found = document.FindMember("mt");
    const int32_t type = found != document.MemberEnd() && found->value.IsInt() ? found->value.GetInt() : -1;
    const std::string title = text("title");
    if (title != "vei" && title != "sqos" && title != "rqos") continue;
    auto key = std::make_tuple(title, title == "rqos" ? text("suid") : "", title == "vei" ? 2 : type, text("mID"));
    if (seen.insert(key).second) streams.push_back(key);
  }
  const meetingcore::AudioCaptureStat capture = data.GetAudioCaptureStat();
  PrintHead("aci", capture);
  std::printf(" srs=%d srr=%d\n", int(capture.srs), int(capture.srr));
  for (const auto& [title, suid, type, id] : streams) {
    if (title == "vei") {
      const auto stat = data.FindVideoEncodeStat(id);
      if (!stat) continue;
      PrintHead("vei", *stat);
      std::printf(" frmr=%d br=%d vw=%d vh=%d svc=%d codecID=%d\n", int(stat->frmr), int(stat->br), int(stat->vw),
                  int(stat->vh), int(stat->svc), int(stat->codecID));
    } else if (title == "sqos") {
      const auto stat = data.FindSendQosStat(type, id);
      if (!stat) continue;
      PrintHead("sqos", *stat);
      std::printf(" pktlr=%d rtt=%d jitter=%d\n", int(stat->pktlr), int(stat->rtt), int(stat->jitter));
    } else {
      const auto stat = data.FindRecvQosStat(suid, type, id);
      if (!stat) continue;
      PrintHead("rqos", *stat);
      std::printf(" suid=%s frmr=%d br=%d pktlr=%d rtt=%d jitter=%d\n", stat->suid.c_str(), int(stat->frmr),
                  int(stat->br), int(stat->pktlr), int(stat->rtt), int(stat->jitter));
    }
  }
  PrintHead("acrst", data.GetAudioRestartStat());
  std::printf("\n");
  PrintHead("vcrst", data.GetVideoRestartStat());
  std::printf("\n");
  const meetingcore::NetBitrateStat rates = data.GetNetBitrateStat();
  std::printf("nbr usb=%g tsb=%g totsb=%g urb=%g trb=%g totrb=%g\n", double(rates.usb), double(rates.tsb),
              double(rates.totsb), double(rates.urb), double(rates.trb), double(rates.totrb));
  std::printf("nettype %d\n", int(data.GetNetType()));
  std::fflush(stdout);
  return 0;
}

// The camera's video parameters as stored, else the defaults.
meetingcore::VideoParam StoredVideoParam(int32_t id) {
  meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
  meetingcore::VideoParam* stored = nullptr;
  if (id >= 0 && id <= 255 && config.GetVideoParam(uint8_t(id), &stored) && stored) {
    meetingcore::VideoParam param = *stored;
    config.FreeVideoParam(stored, false);
    return param;
  }
  return config.GetDefaultVideoParam(uint8_t(id < 0 || id > 255 ? 0 : id));
}

}  // namespace

int RunDevices(int argc, char** argv) {
  std::string script;
  int picture = 0;
  if (argc == 4 && std::strcmp(argv[2], "--monitor") == 0) return RunMonitor(argv[3]);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fake") == 0 && i + 1 < argc) {
      script = argv[++i];
    } else if (std::strcmp(argv[i], "--vbg") == 0 && i + 1 < argc) {
      picture = std::atoi(argv[++i]);
      if (picture < 1 || picture > 1000) picture = -1;
    } else {
      picture = -1;
    }
    if (picture < 0) break;
  }
  if (picture < 0) {
    std::fprintf(stderr, "usage: kqcore devices [--fake SCRIPT.json] [--vbg N] | kqcore devices --monitor FILE\n");
    return 2;
  }
  std::unique_ptr<testsupport::FakeComponents> kit;
  if (!script.empty()) {
    std::string error;
    kit = testsupport::FakeComponents::FromScriptFile(script, &error);
    if (!kit) {
      std::fprintf(stderr, "kqcore devices: %s: %s\n", script.c_str(), error.c_str());
      return 2;
    }
  }
  int status = 1;
  {
    DeviceCore core;
    if (core.Start("devices", !kit)) {
      meetingcore::AppAVDevice* devices = core.Devices();
      PrintAudio(devices, false);
      PrintAudio(devices, true);
      const int cameras = devices->GetVideoDeviceCount();
      std::vector<meetingcore::VideoCaptureDeviceInfo> infos(size_t(cameras > 0 ? cameras : 1));
      int count = 0;
      devices->GetLocalVideoDevice(infos.data(), &count);
      std::printf("cameras %d\n", count);
      for (int i = 0; i < count && i < cameras; ++i)
        std::printf("  %d %s\n", infos[size_t(i)].nDevIndex, Utf8(meetingcore::CameraNameOf(infos[size_t(i)])).c_str());
      for (int i = 0; i < count && i < cameras; ++i) {
        const int32_t id = infos[size_t(i)].nDevIndex;
        std::printf("identifier %d %s container %d\n", id, Utf8(meetingcore::CameraIdOf(infos[size_t(i)])).c_str(),
                    devices->GetVideoDeviceIndexByID(id) >= 0 ? 1 : 0);
      }
      if (devices->GetCapDeviceCount() > 0) {
        const int index = devices->GetCurCapDeviceIndex();
        std::printf("microphone %d %s\n", index, Utf8(AudioName(devices, index, false)).c_str());
      }
      if (devices->GetPlayDeviceCount() > 0) {
        const int index = devices->GetCurPlayDeviceIndex();
        std::printf("speaker %d %s\n", index, Utf8(AudioName(devices, index, true)).c_str());
      }
      for (const bool play : {false, true}) {
        const int index = play ? devices->GetCurPlayDeviceIndex() : devices->GetCurCapDeviceIndex();
        std::printf("resolve %s %d %s\n", play ? "play" : "capture", index,
                    index >= 0 ? Utf8(AudioName(devices, index, play)).c_str() : "");
      }
      if (picture > 0) {
        const std::wstring folder =
            meetingcore::AppAVDevice::VirtualBackgroundFolder(&meetingcore::KQApplication::GetInstance()->Config());
        for (int i = 0; i < count && i < cameras; ++i) {
          const int32_t id = infos[size_t(i)].nDevIndex;
          const meetingcore::VideoParam param = StoredVideoParam(id);
          std::printf("vbg %d %s\n", id,
                      meetingcore::BackgroundPicturePath(
                          folder, meetingcore::BackgroundPictureSize(param.nWidth, param.nHeight), picture)
                          .c_str());
        }
      }
      const int current = devices->GetDefaultVideoDevice();
      const int at = devices->GetVideoDeviceIndexByID(current);
      if (at >= 0 && at < count)
        std::printf("camera %d %s\n", current, Utf8(meetingcore::CameraNameOf(infos[size_t(at)])).c_str());
      std::fflush(stdout);
      status = 0;
    }
  }
  return status;
}

int RunAudioTest(int argc, char** argv) {
  const bool record = argc == 6 && std::strcmp(argv[2], "record") == 0 && std::strcmp(argv[3], "--seconds") == 0;
  const bool delay = argc == 4 && std::strcmp(argv[2], "delay") == 0;
  int seconds = 0;
  if (record) seconds = std::atoi(argv[4]);
  if ((!record && !delay) || (record && (seconds <= 0 || seconds > 3600))) {
    std::fprintf(stderr, "usage: kqcore audiotest record --seconds S out.wav | kqcore audiotest delay sound.wav\n");
    return 2;
  }
  DeviceCore core;
  if (!core.Start("audiotest", true)) return 1;
  meetingcore::AppComponent& component = meetingcore::KQApplication::GetInstance()->Component();
  meetingcore::AudioTestImpl* test = component.GetAudioTest();
  IAudioDevice* device = core.Devices()->GetAudioDevice();
  if (!test || !device) {
    std::fprintf(stderr, "kqcore audiotest: no audio device\n");
    return 1;
  }
  test->SetAudioDevice(device);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  if (record) {
    const std::wstring path = Wide(argv[5]);
    if (!test->StartRecordTest(core.Devices()->GetCurCapDeviceIndex(), path.c_str())) {
      std::fprintf(stderr, "kqcore audiotest: the record test did not start\n");
      return 1;
    }
    loop.PumpFor(uint32_t(seconds) * 1000u);
    test->StopRecordTest();
    std::printf("recorded %d s into %s\n", seconds, argv[5]);
    return 0;
  }
  struct Printer final : meetingcore::IAudioTestNotify {
    void OnDelayDetect(int32_t state) override {
      std::printf("delay state %d\n", state);
      std::fflush(stdout);
      done = true;
    }
    bool done = false;
  } printer;
  test->AddAudioTestNotify(&printer);
  const std::wstring path = Wide(argv[3]);
  const bool started = test->StartDelayTest(path.c_str(), core.Devices()->GetCurCapDeviceIndex(),
                                            core.Devices()->GetCurPlayDeviceIndex());
  if (started) loop.PumpUntil([&] { return printer.done; }, 10000);
  test->StopDelayTest();
  test->RemoveAudioTestNotify(&printer);
  if (!started) {
    std::fprintf(stderr, "kqcore audiotest: the delay test did not start\n");
    return 1;
  }
  return printer.done ? 0 : 1;
}
