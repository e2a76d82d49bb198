// wbtool: whiteboard tools for tests and by hand.
//   wbtool doc-server --port P --app A [--dump doc.xml] [--chunk BYTES] [--login-result R]
// runs the whiteboard-document server of the tests alone on 127.0.0.1 (port 0 picks
// one; it prints "listening PORT"; SIGUSR1 clears every board, "cleared"), until SIGINT or SIGTERM; then it writes the
// document to the dump file, if one is named.
//   wbtool client --doc ADDR --doc-app A --files ADDR --files-app A --user ID --dump doc.xml
//                 [--open picture.png] [--open-remote GUID] [--script edits.txt] [--folder DIR]
// joins the room's whiteboard at the document server ADDR with the room's file list at
// the file-list server, opens a PNG picture (uploaded for the others) or a document of
// the list, applies the edit script (one edit a line: "blank NAME", "page N",
// "pencil PAGE X Y X Y ...", "hand PAGE X Y ...", "rect PAGE X1 Y1 X2 Y2", "text PAGE X1 Y1 X2 Y2 TEXT",
// "delete PAGE" for the last object added, "close", "clear" for every board, "zoom N"
// (percent), "color N" (background index 0-5), "pointer X Y"; "#" starts a comment) and, once
// nothing arrives and no file is in transit, writes its boards to doc.xml and prints the
// notifies and received pictures, then "done".
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "base/charset.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/framework/frameworkapp.h"
#include "platform/paths.h"
#include "tests/support/FakeWBDocServer.h"
#include "tools/common/FrameworkHost.h"
#include "tools/wbtool/WBClient.h"

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
std::atomic<bool> g_clear{false};
void OnClearSignal(int) { g_clear = true; }

int Usage() {
  std::fprintf(stderr,
               "usage: wbtool doc-server --port P --app A [--dump doc.xml] [--chunk BYTES] [--login-result R]\n"
               "       wbtool client --doc ADDR --doc-app A --files ADDR --files-app A --user ID --dump doc.xml\n"
               "                     [--open picture.png] [--open-remote GUID] [--script edits.txt] [--folder DIR]\n");
  return 2;
}

bool Number(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

int DocServer(const std::map<std::string, std::string>& options) {
  long port = 0, app = 0, chunk = 16384, login = 0;
  auto get = [&](const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  };
  if (!Number(get("port"), 0, 65535, &port) || !Number(get("app"), 1, 65535, &app)) return Usage();
  if (!get("chunk").empty() && !Number(get("chunk"), 1, 65535 - 10, &chunk)) return Usage();
  if (!get("login-result").empty() && !Number(get("login-result"), 0, 65535, &login)) return Usage();
  tools::FrameworkHost framework(/*serverMode=*/true);
  if (!framework.get()) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  testsupport::FakeWBDocServer server(framework.get(), static_cast<uint16_t>(app));
  // It runs as long as a meeting: only the document is kept, not every message.
  server.KeepRecords(false);
  server.SetChunkSize(static_cast<size_t>(chunk));
  server.SetLoginResult(static_cast<uint16_t>(login));
  const uint16_t listening = server.Listen(static_cast<uint16_t>(port));
  if (listening == 0) {
    std::printf("FAIL listen on %ld\n", port);
    return 1;
  }
  std::printf("listening %d\n", int(listening));
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // SIGUSR1: the room's clear (5380), which closes every board at every client.
  std::signal(SIGUSR1, OnClearSignal);
  while (!g_stop) {
    if (g_clear.exchange(false)) {
      server.SendClear();
      std::printf("cleared\n");
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string dump = get("dump");
  if (!dump.empty()) {
    std::ofstream out(dump, std::ios::binary | std::ios::trunc);
    out << server.Dump();
    if (!out) {
      std::printf("FAIL dump to %s\n", dump.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool client = argc >= 2 && std::strcmp(argv[1], "client") == 0;
  if (argc < 2 || (!client && std::strcmp(argv[1], "doc-server") != 0)) return Usage();
  std::map<std::string, std::string> options;
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) return Usage();
    options[argv[i] + 2] = argv[i + 1];
    ++i;
  }
  return client ? wbtool::RunClient(options) : DocServer(options);
}
