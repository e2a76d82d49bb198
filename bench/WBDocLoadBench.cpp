// Reading the server's whiteboard document: XMLDocMsgParser::LoadDocument of a generated
// document of about 5 MB (200 boards of 20 pages with strokes, shapes and text) into
// fresh boards, beside `xmllint --noout` on the same text (a whole process: start-up and
// parse), in this run. Prints median times and the ratio.
//   WBDocLoadBench [--runs N]   (default 10 runs each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "multiwhiteboard/WBDocXml.h"
#include "tests/multiwhiteboard/WBTestClient.h"
#include "tests/support/TempDir.h"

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

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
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
  return boards == 200 ? 0 : 1;
}
