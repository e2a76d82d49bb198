// Kelpdesk: the meeting client's recording and live-push assistant. It connects back to
// the client on 127.0.0.1:<port>, serves the link's requests on its stream manager's
// worker, and ends when the link does, on SIGTERM or SIGINT. The main thread only waits
// on the process main loop. Bad arguments and a failed start end it with status 1.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "base/charset.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "platform/winport/KnownFolder.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/program/KelpdeskArgs.h"
#include "windows/assistant/streammanager/StreamManager.h"
#include "windows/assistant/videomix/VideoMixModule.h"
#include "windows/client/shell/CrashFilter.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelLog.h"
#include "windows/common/mediachannel/ChannelReader.h"

namespace {

// How long the end waits for recordings still being put in their final form.
constexpr uint32_t kRemuxWaitMs = 60'000;

// The folder that holds the crash reports' and the dumps' folders: the path when one was
// given, else Kelpdesk's folder in the user's Documents.
std::string DataFolder(const std::string& path) {
  if (!path.empty()) return path;
  const std::string documents = winport::KnownFolderPath(winport::KnownFolder::kDocuments);
  return documents.empty() ? std::string() : documents + "/Qvt/KQDesktop/";
}

void LogChannelLine(const char* line) { kelpdesk::AssistantLog("%s", line); }

}  // namespace

int main(int argc, char** argv) {
  kelpdesk::Arguments args;
  if (!kelpdesk::ParseArguments(argc, argv, &args)) return 1;
  mediachannel::SetChannelToken(args.port, args.channels);

  // Termination requests are taken by one thread of our own, never by a handler.
  sigset_t quitSignals;
  sigemptyset(&quitSignals);
  sigaddset(&quitSignals, SIGTERM);
  sigaddset(&quitSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);

  crashfilter::InstallCrashFilter();
  crashfilter::SetShowCrashMessage(false);
  crashfilter::SetCrashCommand({});
  // The reports go to "Log/" and the bounded dumps to "Dump/" beside it.
  if (const std::string folder = DataFolder(args.path); !folder.empty()) {
    crashfilter::SetCrashLogFolder(folder + "Log/");
    crashfilter::SetCrashDumpFolder(folder + "Dump/");
  }
  mediachannel::SetLogSink(&LogChannelLine);

  // The outputs of live pushes create their video mixers through the framework, and a
  // screen recording its recorder.
  static constexpr ModuleFillEntry kModules[] = {&videomix::VideoMixFillModuleTable, &wrecordfile::RecordFillModuleTable};
  FrameAddStartupModules(kModules);

  platform::MainLoop& loop = platform::ProcessMainLoop();
  std::atomic<bool> linkGone{false};
  auto manager = std::make_unique<streammanager::StreamManager>(args.port, WBASELIB::Utf8ToWideString(args.path),
                                                                [&loop, &linkGone] {
                                                                  linkGone.store(true);
                                                                  loop.Stop();
                                                                });
  if (manager->Init() != 0) {
    manager.reset();
    streammanager::StreamManager::CloseFrameWork();
    crashfilter::RemoveCrashFilter();
    return 1;
  }
  std::thread signals([&loop, quitSignals] {
    int taken = 0;
    sigwait(&quitSignals, &taken);
    loop.Stop();
  });
  signals.detach();
  loop.Run();
  // Stopping the stream manager stops a running recording, whose file is then put in
  // its final form on a thread of its own: ending before it is done would cut the file.
  manager.reset();
  // Channel names made here stay for the link's next push or a restarted Kelpdesk, but
  // not past the link.
  if (linkGone.load()) mediachannel::DropHeldChannelObjects();
  if (!wrecordfile::CMp4ReMuxer::WaitIdle(kRemuxWaitMs)) {
    kelpdesk::AssistantLog("Kelpdesk ends with a recording not yet finished.\n");
  }
  mediachannel::SetLogSink(nullptr);
  streammanager::StreamManager::CloseFrameWork();
  crashfilter::RemoveCrashFilter();
  return 0;
}
