// Reading the server's whiteboard document: XMLDocMsgParser::LoadDocument of a generated
// document of about 5 MB (200 boards of 20 pages with strokes, shapes and text) into
// fresh boards, beside `xmllint --noout` on the same text (a whole process: start-up and
// parse), in this run. Prints median times and the ratio.
// Then one stroke's way from board to board: the time from OnLocalAddObject on one
// client's board to OnAddWBObject on the other client's, through the document server
// on loopback (real sessions of the framework's session manager; this thread plays both
// whiteboards' dispatcher). Prints its median and 95th percentile.
//   WBDocLoadBench [--runs N] [--strokes N]   (default 10 runs each, 1,000 strokes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "multiwhiteboard/WBDocXml.h"
#include "tests/multiwhiteboard/WBSessionClient.h"
#include "tests/multiwhiteboard/WBTestClient.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/TempDir.h"
#include "tools/common/FrameworkHost.h"

namespace {

std::string Document() {
  using namespace multiwhiteboard;
  std::string doc = "<WBDoc><WBSel Sel=\"0\" />";
  uint32_t seed = 1;
  auto next = [&seed] { return static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 16) % 2000; };
  for (uint32_t b = 1; b <= 200; ++b) {
    WB_DATA d;
    d.m_name = "board " + std::to_string(b);
    d.m_page_count = 20;
    d.AppendPages(20);
    for (int p = 1; p <= 20; ++p) {
      for (int k = 0; k < 2; ++k) {
        auto line = std::make_unique<WBPencilGraphics>();
        for (int i = 0; i < 12; ++i) line->m_point.push_back({next(), next()});
        d.Page(p)->m_graphicsobj_list.push_back(std::move(line));
      }
      auto rect = std::make_unique<WBRectGraphics>();
      rect->SetRect(next(), next(), next(), next());
      d.Page(p)->m_graphicsobj_list.push_back(std::move(rect));
      auto text = std::make_unique<WBTextGraphics>();
      text->SetRect(next(), next(), next(), next());
      text->m_text = "note " + std::to_string(p);
      d.Page(p)->m_graphicsobj_list.push_back(std::move(text));
    }
    std::ostringstream os;
    os << *BuildWBItemXml(0x10000 + b, d, true);
    doc += os.str();
  }
  return doc + "</WBDoc>";
}

// Milliseconds from each stroke's OnLocalAddObject on client a's board to its
// OnAddWBObject on client b's; empty when the clients could not meet on the server.
std::vector<double> StrokeLatencies(ISessionManager2* manager, IUnknown* framework, int strokes) {
  using namespace multiwhiteboard;
  testsupport::FakeWBDocServer server(framework, wbtest::kDocApp);
  if (server.Listen() == 0) return {};
  wbtest::WBSessionClient a(101), b(102);
  wbtest::WBSessionClient* clients[] = {&a, &b};
  auto handle = [&](uint32_t tag, uint16_t sessionId) {
    if (tag < 2) clients[tag]->OnSessionMsg(sessionId);
  };
  auto run = [&](const std::function<bool()>& done) { return wbtest::NoticeQueue::Get().RunUntil(handle, done, 10000); };
  auto has = [](const wbtest::WBRecordingNotify& notify, const std::string& call) {
    return std::find(notify.calls.begin(), notify.calls.end(), call) != notify.calls.end();
  };
  if (!a.Connect(manager, server.AddrLink(), 0) || !b.Connect(manager, server.AddrLink(), 1) ||
      !run([&] { return has(a.notify, "OnGetDocRep") && has(b.notify, "OnGetDocRep"); })) {
    return {};
  }
  WBContainer* board = a.OpenBoard("strokes");
  if (!run([&] { return b.GetWBContainer(board->Id()) != nullptr; })) return {};
  std::vector<double> times;
  const int warmUp = 50;
  for (int i = 0; i < warmUp + strokes; ++i) {
    auto stroke = std::make_unique<WBPencilGraphics>();
    for (int k = 0; k < 32; ++k) stroke->m_point.push_back({(i * 7 + k * 13) % 1000, (i * 11 + k * 5) % 800});
    const std::string seen = wbtest::WBRecordingNotify::Join("OnAddWBObject", board->Id(), 1, stroke->m_id);
    b.notify.calls.clear();
    const auto start = std::chrono::steady_clock::now();
    if (!board->OnLocalAddObject(1, std::move(stroke)) || !run([&] { return has(b.notify, seen); })) return {};
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (i >= warmUp) times.push_back(ms);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  int strokes = 1000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--strokes") == 0) strokes = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::string doc = Document();
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.xml", doc);
  size_t boards = 0;
  const double load = bench::MedianMs(runs, [&] {
    wbtest::WBTestClient client;
    client.handler.Parser().LoadDocument(doc.c_str(), doc.size());
    boards = client.boards.size();
  });
  const std::string command = "xmllint --noout " + (dir / "doc.xml");
  const double lint = bench::MedianMs(runs, [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xmllint failed\n");
  });
  std::printf("document %.2f MB, %zu boards loaded\n", doc.size() / 1e6, boards);
  std::printf("%-22s %10s %10s | %8s\n", "", "LoadDoc", "xmllint", "ratio");
  std::printf("%-22s %10.2f %10.2f | %8.2fx\n", "median ms", load, lint, load / lint);

  // The framework with its home in a folder of this run.
  testsupport::TempDir home;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  std::filesystem::create_directories(home / "Documents");
  std::vector<double> latencies;
  {
    tools::FrameworkHost framework;
    ISessionManager2* manager = nullptr;
    if (framework.get() != nullptr) {
      framework.get()->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager));
    }
    if (manager != nullptr) {
      latencies = StrokeLatencies(manager, framework.get(), strokes);
      manager->Release();
    }
  }
  if (latencies.empty()) {
    std::fprintf(stderr, "the stroke did not reach the other board\n");
    return 1;
  }
  const double p50 = bench::Percentile(&latencies, 500);
  const double p95 = bench::Percentile(&latencies, 950);
  std::printf("a stroke of 32 points, board to board through the server on loopback (%d strokes)\n", strokes);
  std::printf("%-34s %10s %10s\n", "", "median ms", "p95 ms");
  std::printf("%-34s %10.3f %10.3f\n", "OnLocalAddObject -> OnAddWBObject", p50, p95);
  return boards == 200 ? 0 : 1;
}
