// splitgeom: the frames of a video layout in an area of the given size.
//   splitgeom TYPE WxH                  a layout of the catalogue by split type
//   splitgeom --string LAYOUT WxH       any layout string
// One line per item, in display order: "index (x, y, width, height) origin o span RxC".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/meeting/video/KQSplitScreenCatalogue.h"
#include "ui/meeting/video/KQSplitScreenModel.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: splitgeom TYPE WxH\n       splitgeom --string LAYOUT WxH\n");
  return 2;
}

bool parseSize(const char* text, double& w, double& h) {
  char* end = nullptr;
  w = std::strtod(text, &end);
  if (end == text || *end != 'x') return false;
  const char* second = end + 1;
  h = std::strtod(second, &end);
  return end != second && *end == '\0' && w >= 0 && h >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string layout;
  int32_t type = -1;
  const char* size = nullptr;
  if (argc == 4 && std::strcmp(argv[1], "--string") == 0) {
    layout = argv[2];
    size = argv[3];
  } else if (argc == 3) {
    char* end = nullptr;
    long t = std::strtol(argv[1], &end, 10);
    auto found = end != argv[1] && *end == '\0' ? splitScreenCatalogue().find(static_cast<int32_t>(t))
                                                 : splitScreenCatalogue().end();
    if (found == splitScreenCatalogue().end()) {
      std::fprintf(stderr, "splitgeom: no layout of type %s (types:", argv[1]);
      for (const auto& [key, value] : splitScreenCatalogue()) std::fprintf(stderr, " %d", key);
      std::fprintf(stderr, ")\n");
      return 2;
    }
    type = found->first;
    layout = found->second;
    size = argv[2];
  } else {
    return usage();
  }
  double w = 0, h = 0;
  if (!parseSize(size, w, h)) {
    std::fprintf(stderr, "splitgeom: bad size \"%s\", want WxH\n", size);
    return 2;
  }
  KQSplitScreenModel model;
  model.setSplitScreenData(type, layout);
  if (!model.virtualModel) {
    std::fprintf(stderr, "splitgeom: layout \"%s\" refused\n", layout.c_str());
    return 1;
  }
  model.splitScreenRect = NSMakeRect(0, 0, w, h);
  const auto& items = model.virtualModel->videoItemModels;
  for (uint64_t i = 0; i < model.getSplitScreenCount(); ++i) {
    NSRect r = model.getVideoItemRect(i);
    std::printf("%llu (%g, %g, %g, %g) origin %lld span %llux%llu\n", static_cast<unsigned long long>(i), r.origin.x,
                r.origin.y, r.size.width, r.size.height, static_cast<long long>(items[i]->originIndex),
                static_cast<unsigned long long>(items[i]->rowCount),
                static_cast<unsigned long long>(items[i]->colmnCount));
  }
  return 0;
}
