#include "tools/uibridge/VideoRulesCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/settings/rules/KQVideoParamRules.h"

namespace {

bool RulesNumber(const char* text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text, &end, 10);
  return *text && *end == '\0';
}

int VideoRulesUsage() {
  std::fprintf(stderr, "usage: uibridge videorules rules W H FPS | rows MAXWIDTH | preset ROW MODE\n");
  return 2;
}

}  // namespace

int VideoRulesCommand(int argc, char** argv) {
  using Rules = KQVideoParamRules;
  if (argc < 3) return VideoRulesUsage();
  const std::string what = argv[2];
  long a = 0, b = 0, c = 0;
  if (what == "rules" && argc == 6 && RulesNumber(argv[3], &a) && RulesNumber(argv[4], &b) && RulesNumber(argv[5], &c)) {
    const int32_t bitRate = Rules::bitRateForResolution(int32_t(a), int32_t(b), int32_t(c));
    std::printf("rules %ld %ld %ld bitrate %d slider %d lock %d\n", a, b, c, bitRate, Rules::sliderKbpsForBitRate(bitRate),
                Rules::encoderModeForBitRate(bitRate) == Rules::kEncoderLocked ? 1 : 0);
    return 0;
  }
  if (what == "rows" && argc == 4 && RulesNumber(argv[3], &a)) {
    const int32_t shortRows = Rules::shortResolutionRows(a), fullRows = Rules::fullResolutionRows(a);
    std::string line = "short " + std::to_string(shortRows);
    for (int32_t row = 0; row < shortRows; ++row) line += std::string(row ? "|" : " ") + kShortResolutionTable[row].name;
    std::printf("%s\n", line.c_str());
    line = "full " + std::to_string(fullRows);
    for (int32_t row = 0; row < fullRows; ++row) line += std::string(row ? "|" : " ") + kFullResolutionTable[row].name;
    std::printf("%s\n", line.c_str());
    return 0;
  }
  if (what == "preset" && argc == 5 && RulesNumber(argv[3], &a) && RulesNumber(argv[4], &b)) {
    if (auto preset = Rules::modePreset(a, int32_t(b)))
      std::printf("preset %ld %ld fps %d bitrate %d\n", a, b, preset->frameRate, preset->bitRate);
    else
      std::printf("preset %ld %ld none\n", a, b);
    return 0;
  }
  return VideoRulesUsage();
}
