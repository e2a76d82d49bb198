// localmeeting: every server a meeting needs, on loopback, until SIGINT or SIGTERM.
//   localmeeting [--config FILE] [--video WIDTHxHEIGHT] [--ask-once] [--stream-via PORT] [--interpretation]
//     starts the local stand-ins (LocalMeeting.h), writes the client configuration that
//     names them to FILE (default: client.conf in its own folder, removed at the end),
//     prints one line "localmeeting ready entrance=... config=FILE", and stops everything
//     it started when it is told to end. --video sets the room's camera size (default
//     1280x720). --ask-once: the access point tells each client to publish only in its
//     login's answer, as a real one does. --stream-via: the first member to enter the
//     room reaches the stream server through UDP port PORT of 127.0.0.1 (an impairment
//     relay the caller runs in front of it). --interpretation: the room offers
//     interpretation (LocalMeeting.h); each language a member chooses to hear is printed.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Sonvix/avqostransfer/QosLog.h"
#include "gantrel/framework/frameworkapp.h"
#include "mac/CorvalinkMac/ClientConfigFile.h"
#include "platform/paths.h"
#include "platform/terminal_output.h"
#include "tests/support/TempDir.h"
#include "tools/localmeeting/LocalMeeting.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
// What the person reads: the terminal the tool started with, kept once the servers' debug
// lines go to the log file.
FILE* g_out = stdout;
FILE* g_err = stderr;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr, "usage: localmeeting [--config FILE] [--video WIDTHxHEIGHT] [--ask-once] [--stream-via PORT] "
                       "[--interpretation]\n");
  return 2;
}

int Serve(IComponentFactory* factory, const std::string& configPath, const std::string& video, bool askOnce,
          uint16_t streamVia, bool interpretation) {
  localmeeting::LocalMeeting meeting(factory, CONFSERVER_PATH, video, askOnce, streamVia, interpretation);
  if (!meeting.Failure().empty()) {
    std::fprintf(g_err, "localmeeting: did not start: %s\n", meeting.Failure().c_str());
    return 1;
  }
  std::string error;
  if (!corvalinkmac::WriteClientConfig(configPath, meeting.ClientConfigValues(),
                                       "The servers of a local meeting (localmeeting): stand-ins on loopback.\n"
                                       "CorvalinkMac --config " + configPath,
                                       &error)) {
    std::fprintf(g_err, "localmeeting: %s\n", error.c_str());
    return 1;
  }
  const uint32_t room = meeting.Room();
  meeting.OnMemberEntered([room](const std::string& user) {
    std::fprintf(g_out, "localmeeting: user %s entered room %u\n", user.c_str(), room);
    std::fflush(g_out);
  });
  std::fprintf(g_out, "localmeeting ready %s config=%s\n", meeting.AddressLine().c_str(), configPath.c_str());
  std::fflush(g_out);
  size_t told = 0;
  for (unsigned tick = 1; !g_stop; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The room server's whole log is read: twice a second is soon enough.
    if (!interpretation || tick % 10 != 0) continue;
    const auto chosen = meeting.ReceiveLanguages();
    for (; told < chosen.size(); ++told)
      std::fprintf(g_out, "localmeeting: user %s hears language %s\n", chosen[told].first.c_str(), chosen[told].second.c_str());
    std::fflush(g_out);
  }
  std::fprintf(g_out, "localmeeting stopping\n");
  std::fflush(g_out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string configPath, video;
  bool askOnce = false, interpretation = false;
  uint16_t streamVia = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      configPath = argv[++i];
    } else if (std::strcmp(argv[i], "--video") == 0 && i + 1 < argc) {
      video = argv[++i];
      unsigned width = 0, height = 0;
      char end = 0;
      if (std::sscanf(video.c_str(), "%ux%u%c", &width, &height, &end) != 2 || width < 16 || height < 16 ||
          width > 3840 || height > 2160)
        return Usage();
    } else if (std::strcmp(argv[i], "--ask-once") == 0) {
      askOnce = true;
    } else if (std::strcmp(argv[i], "--interpretation") == 0) {
      interpretation = true;
    } else if (std::strcmp(argv[i], "--stream-via") == 0 && i + 1 < argc) {
      unsigned port = 0;
      char end = 0;
      if (std::sscanf(argv[++i], "%u%c", &port, &end) != 1 || port == 0 || port > 65535) return Usage();
      streamVia = uint16_t(port);
    } else {
      return Usage();
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string logPath;
  if (!platform::DebugLinesToLogFile("localmeeting", &g_out, &g_err, &logPath))
    std::fprintf(g_err, "localmeeting: cannot open the log file %s; debug lines stay on the terminal\n", logPath.c_str());
  testsupport::TempDir folder;
  if (configPath.empty()) configPath = folder / "client.conf";
  const std::string work = platform::DataDir() + "localmeeting";
  platform::EnsureDir(work);
  const std::wstring wideWork(work.begin(), work.end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(true, L"Corvalink", wideWork.c_str(), &factory))) {
    std::fprintf(g_err, "localmeeting: the framework did not start\n");
    return 1;
  }
  // The camera streams' relay logs what it asks of the sources beside the other servers' logs.
  avqos_transfer::QosLogOpen(factory);
  const int result = Serve(factory, configPath, video, askOnce, streamVia, interpretation);
  avqos_transfer::QosLogClose();
  factory->Release();
  UnloadFrameWork();
  return result;
}
