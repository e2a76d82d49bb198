/*
 * Starts the meeting core on a given configuration and data folder and prints its state as plain
 * lines. CoreCommand checks the options, then sets the resource folder, the module table, the fake
 * kit and the data path, all before it asks the adaptor to start the container. The two print
 * helpers run on both sides of initVideoParam, so what that call changes shows as a difference
 * between the "before" and "after" lines. RunRecorder borrows the container and the kit, and must
 * finish before the container is released.
 */
#include "tools/uibridge/CoreCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"

namespace {

constexpr ModuleFillEntry kCoreModules[] = {
    &webrequest::WebRequestFillModuleTable,   &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,      &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,      &vnchost::VncMPFillModuleTable,
};

void PrintStamp(IConfConfig* config, const char* when) {
  UserLastConfigInfo stamp;
  config->ReadUserLastConfigInfo(&stamp);
  std::printf("stamp %s: user %u room %u time %s\n", when, stamp.UserID, stamp.RoomID, stamp.LastTime.c_str());
}

void PrintCameraSets(IConfConfig* config, const char* when) {
  for (uint8_t mediaId = 0; mediaId < 6; ++mediaId) {
    VideoParam param;
    config->ReadVideoParam(&param, mediaId);
    std::printf("camera %s %u: %dx%d %d fps %d bit/s mode %d encoder %d\n", when, mediaId, param.nWidth,
                param.nHeigth, param.nFrameRate, param.nBitrate, param.nEncoderMode, param.nEncoderID);
  }
}

void RunRecorder(CConfDataContainer* container, testsupport::FakeComponents& kit, int seconds) {
  container->InitRecordComponent();
  auto recorder = std::make_shared<ConfRecorderAdaptor>(container->GetConfRecorder(), container->GetConfConfig());
  // Flushed here and after each tick because stdout is buffered when it goes to a pipe; without it
  // a reader would get the lines in one late burst.
  std::printf("start %d\n", recorder->startRecord());
  std::fflush(stdout);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  std::string shown = recorder->clockText();
  // Widened before the multiplication: 3000000 seconds is 3000000000 ms, more than a 32-bit int
  // holds.
  const uint64_t end = loop.NowMs() + uint64_t(seconds) * 1000;
  while (loop.NowMs() < end) {
    loop.PumpFor(50);
    // The clock is polled about every 50 ms but printed only when its text changes, so one tick
    // gives one line and not some twenty.
    if (recorder->clockText() != shown) {
      shown = recorder->clockText();
      std::printf("clock %s\n", shown.c_str());
      std::fflush(stdout);
    }
  }
  // Work queued by the stop runs before the last clock line and the recorder count are read.
  recorder->stopRecord();
  loop.RunUntilIdle();
  std::printf("clock %s\n", recorder->clockText().c_str());
  std::printf("screen recorders %zu\n", kit.ScreenRecorders().size());
}

}  // namespace

int CoreCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  // Options come in name and value pairs from argv[2] on. A last word without a partner is not
  // read here; it makes argc odd, which the check below refuses: six arguments pass, seven do not.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return 2;
    options[argv[i] + 2] = argv[i + 1];
  }
  const std::filesystem::path config = options["config"];
  // Without --record, or with a text that atoi reads as 0, no recorder is run.
  const int seconds = options.count("record") ? std::atoi(options["record"].c_str()) : 0;
  if (argc % 2 != 0 || config.filename() != "config.xml" || options["data"].empty() || seconds < 0) {
    std::fprintf(stderr, "usage: uibridge core --config DIR/config.xml --data DIR [--record SECONDS]\n");
    return 2;
  }
  // The adaptor finds config.xml in the application bundle: the file's folder is that bundle.
  setenv("CORVA_UI_RESOURCES", config.parent_path().c_str(), 1);
  FrameSetStartupModules(kCoreModules);
  testsupport::FakeComponents kit;  // registered before the framework starts

  ConfDataContainerAdaptor* adaptor = ConfDataContainerAdaptor::getInstance();
  adaptor->str_localDirPath = options["data"];
  const bool started = adaptor->initDataContainer();
  std::printf("initDataContainer %s\n", started ? "YES" : "NO");
  if (!started) return 1;
  std::printf("app step %lld\n", static_cast<long long>(adaptor->getAppStep()));
  auto client = std::make_shared<ClientConfigObj>();
  adaptor->config->ReadClientConfig(client.get());
  std::printf("%s\n", client->description().c_str());
  IConfConfig* conf = adaptor->container()->GetConfConfig();
  PrintStamp(conf, "before");
  PrintCameraSets(conf, "before");
  adaptor->initVideoParam();
  PrintStamp(conf, "after");
  PrintCameraSets(conf, "after");
  std::fflush(stdout);
  if (seconds > 0) RunRecorder(adaptor->container(), kit, seconds);
  adaptor->releaseDataContainer();
  // Lets the work queued by the release run while the kit, a local of this function, still exists.
  platform::ProcessMainLoop().RunUntilIdle();
  std::printf("released\n");
  return 0;
}
