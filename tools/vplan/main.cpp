// vplan: runs the encoder parameter planners on the command line.
//   vplan svc --codec N --cap WxH --fps F [--wnd WxH ...] --budget BPS
//   vplan avc --profile P --codec N --user WxH@F:BPS [--wnd WxH] [--net BPS ...]
// svc prints the layer plan; avc applies --user, --wnd and --net in the order given and
// prints the result after each. The planners' log lines go to stderr.
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Sonvix/WVideo/VideoParamScale.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVideo/video_encparam_calc.h"

namespace {

// Returns the exit status 2, so callers can print the text and leave with one "return Usage()".
int Usage() {
  std::fprintf(stderr,
               "usage: vplan svc --codec N --cap WxH --fps F [--wnd WxH ...] --budget BPS\n"
               "       vplan avc --profile P --codec N --user WxH@F:BPS [--wnd WxH] [--net BPS ...]\n");
  return 2;
}

// Formats into a fixed buffer, so a message longer than 511 characters is cut. Newlines at its end
// are stripped before one is added, which gives one line break whether or not the planner supplied
// its own.
void LogToStderr(const char* source, int line, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string_view view(text);
  while (!view.empty() && view.back() == '\n') view.remove_suffix(1);
  std::fprintf(stderr, "%s:%d: %.*s\n", source, line, int(view.size()), view.data());
}

// The whole of `text` as a number no larger than `max`.
template <typename T>
bool ParseNumber(std::string_view text, T max, T* value) {
  // from_chars skips no spaces and takes a minus sign only for signed types. "30x" stops at the x
  // and is refused, as are empty text and 70000 for a uint16_t. `max` bounds only the top, so a
  // signed caller checks for negatives itself. On failure *value is left alone.
  T parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || parsed > max) return false;
  *value = parsed;
  return true;
}

bool ParseSize(std::string_view text, uint16_t* width, uint16_t* height) {
  // Splits at the first x: "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3" is not
  // a number. A good width is stored even if the height then fails, so the outputs count only on
  // true.
  const size_t x = text.find('x');
  return x != std::string_view::npos && ParseNumber<uint16_t>(text.substr(0, x), 65535, width) &&
         ParseNumber<uint16_t>(text.substr(x + 1), 65535, height);
}

// WxH@F:BPS
bool ParseRequest(std::string_view text, WVideo::VideoScaleParam* request) {
  // For "640x360@15:500000" the @ is at 7 and the colon at 10, so the rate is the 10 - 7 - 1 = 2
  // characters from 8. Refusing a colon before the @ keeps that unsigned subtraction from
  // wrapping.
  const size_t at = text.find('@');
  const size_t colon = text.find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos || colon < at) return false;
  return ParseSize(text.substr(0, at), &request->nWidth, &request->nHeight) &&
         ParseNumber<uint16_t>(text.substr(at + 1, colon - at - 1), 65535, &request->nFrameRate) &&
         ParseNumber<uint32_t>(text.substr(colon + 1), UINT32_MAX, &request->nBitrate);
}

int RunSvc(const std::vector<std::string>& args) {
  // -1 means not given. Since 0 is accepted as a value, the check after the loop tests for less
  // than 0, which also refuses a negative number from the command line.
  int32_t codec = -1;
  int32_t fps = -1;
  uint16_t width = 0;
  uint16_t height = 0;
  uint64_t budget = 0;
  bool haveCap = false;
  bool haveBudget = false;
  std::vector<VideoWndInfo> windows;
  // Walks key and value pairs. A last key without a value is not visited here; the odd count is
  // refused after the loop.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    // Stays false for an unknown key, so that and a bad value share one exit. Repeating --wnd adds
    // a window, while repeating another option replaces its value.
    bool ok = false;
    if (key == "--codec") {
      ok = ParseNumber<int32_t>(value, 1000, &codec);
    } else if (key == "--fps") {
      ok = ParseNumber<int32_t>(value, 1000, &fps);
    } else if (key == "--cap") {
      ok = haveCap = ParseSize(value, &width, &height);
    } else if (key == "--budget") {
      ok = haveBudget = ParseNumber<uint64_t>(value, UINT64_MAX, &budget);
    } else if (key == "--wnd") {
      VideoWndInfo window;
      ok = ParseSize(value, &window.nWidth, &window.nHeight);
      windows.push_back(window);
    }
    if (!ok) return Usage();
  }
  if (args.size() % 2 != 0 || codec < 0 || fps < 0 || !haveCap || !haveBudget) return Usage();

  // Room for the planner to write the capture size as the one window of an empty list.
  const uint32_t count = uint32_t(windows.size());
  if (windows.empty()) windows.resize(1);
  EncoderSvcInfo plan;
  const int layers = WVideo::VideoEncParamCalc().CalcEnc(codec, width, height, fps, windows.data(), count, budget, &plan);
  std::printf("layers %d\n", layers);
  for (int k = 0; k < layers; ++k) {
    // The bitrate of a layer is the sum over its temporal layers. Parts of 100000 and 50000 print
    // as "bitrate 150000 [100000 50000]".
    uint32_t total = 0;
    std::string split;
    for (int t = 0; t < plan.nTemporalLayers[k]; ++t) {
      total += plan.nBitrate[k][t];
      split += (t ? " " : "") + std::to_string(plan.nBitrate[k][t]);
    }
    std::printf("layer %d %dx%d fps %d temporal %d bitrate %u [%s]\n", k, plan.nWidth[k], plan.nHeight[k],
                plan.nFrameRate[k], plan.nTemporalLayers[k], total, split.c_str());
  }
  // A plan without layers is exit status 1, kept apart from the 2 of a bad command line.
  return layers > 0 ? 0 : 1;
}

void PrintResult(const char* step, const WVideo::VideoParamScale& scale) {
  WVideo::VideoScaleParam result;
  scale.GetResult(&result);
  std::printf("%s: %ux%u@%u %u\n", step, result.nWidth, result.nHeight, result.nFrameRate, result.nBitrate);
}

int RunAvc(const std::vector<std::string>& args) {
  // With an even count every key has a value, so both loops below can read args[i + 1] without a
  // check.
  if (args.size() % 2 != 0) return Usage();
  uint32_t profile = 1;
  int32_t codec = -1;
  bool haveUser = false;
  // First of two passes. Profile and codec are collected wherever they stand, because the second
  // pass needs both before it applies its first step. With several of one kind, the last wins.
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "--profile" && !ParseNumber<uint32_t>(args[i + 1], UINT32_MAX, &profile)) return Usage();
    if (args[i] == "--codec" && !ParseNumber<int32_t>(args[i + 1], 1000, &codec)) return Usage();
    if (args[i] == "--user") haveUser = true;
  }
  if (codec < 0 || !haveUser) return Usage();

  // One object lives through all the steps, so each printed result builds on the requests before
  // it, and changing the order of the options can change the output.
  WVideo::VideoParamScale scale;
  scale.SetProfile(profile);
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    if (key == "--user") {
      WVideo::VideoScaleParam request;
      if (!ParseRequest(value, &request)) return Usage();
      scale.SetUserEncParam(request, codec);
      PrintResult("user", scale);
    } else if (key == "--wnd") {
      VideoWndInfo window;
      if (!ParseSize(value, &window.nWidth, &window.nHeight)) return Usage();
      scale.SetWndSize(&window, 1);
      PrintResult("wnd", scale);
    } else if (key == "--net") {
      uint32_t bitrate = 0;
      if (!ParseNumber<uint32_t>(value, UINT32_MAX, &bitrate)) return Usage();
      scale.SetNetBitrate(bitrate);
      PrintResult("net", scale);
    } else if (key != "--profile" && key != "--codec") {
      // An unknown key is noticed only in this pass, so results of the steps before it may already
      // be printed.
      return Usage();
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  // Comes before any planner runs, so their log lines reach stderr. Each mode returns its status
  // to this function instead of exiting, which lets the one WVideo_Release below serve all
  // outcomes.
  WVideo_Initialize(nullptr, LogToStderr, nullptr);
  const std::string mode = argv[1];
  // Empty when only the mode is given: argc is at least 2 here, so argv + 2 is at most argv +
  // argc.
  const std::vector<std::string> args(argv + 2, argv + argc);
  int result = 2;
  if (mode == "svc") {
    result = RunSvc(args);
  } else if (mode == "avc") {
    result = RunAvc(args);
  } else {
    result = Usage();
  }
  WVideo_Release();
  return result;
}
