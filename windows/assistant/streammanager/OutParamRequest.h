#pragma once
// The output request of a live-push context (4103) as the dispatcher reads it: the push
// URLs, the canvas, the audio inputs and the place and look of each video input. Only
// reading: the context is looked up and the push set up by the dispatcher.
#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "windows/assistant/streammanager/OutputParams.h"

namespace streammanager {

inline constexpr uint16_t kNoUrlList = 30014;
// A canvas the mixer cannot make: the output cannot be set up.
inline constexpr uint16_t kCanvasRefused = 30014;
inline constexpr uint16_t kLayoutMissing = 30017;
inline constexpr uint16_t kTooManyInputsWithoutCanvas = 30018;
inline constexpr uint32_t kDefaultCanvasWidth = 320;
inline constexpr uint32_t kDefaultCanvasHeight = 240;

struct OutParamRequest {
  int32_t contextId = -1;
  int32_t frameRate = -1;    // passed on unchanged
  int32_t qualityLevel = 2;  // -1 or missing means 2
  std::vector<std::string> urls;
  bool canvasSet = false;
  AudioOutputParam audio;
  VideoOutputParam video;
};

// The three fields read before the context is looked up.
void ReadOutParamHead(const TiXmlElement* request, OutParamRequest* out);
// The rest, in the request's order: 0, or 30014 (no OutUrlList, or a canvas the mixer
// cannot make: odd, under 16 or over 4096), 30017 (a canvas but an
// Input without Layout), 30018 (no canvas and two or more video inputs). The reason is
// logged with the context's id.
uint16_t ReadOutParamBody(const TiXmlElement* request, OutParamRequest* out);

}  // namespace streammanager
