#pragma once
// The layout of a live push as the output-parameter request gives it: the audio inputs,
// the canvas and the place and look of each video input.
#include <cstdint>
#include <map>
#include <vector>

namespace streammanager {

struct AudioOutputParam {
  int32_t IsHaveAudioStream = 0;
  std::vector<uint32_t> inputs;  // input handles, in request order
};

struct VideoInputParam {
  uint32_t inputHandle = 0;
  uint32_t cropMode = 1;
  uint32_t borderWidth = 0;
  uint32_t borderColour[3] = {};      // red, green, blue
  uint32_t backgroundColour[3] = {};  // red, green, blue
  uint32_t layoutOrder = 0;           // 1-based position in the request's list
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct VideoOutputParam {
  uint32_t width = 0;
  uint32_t height = 0;
  std::map<uint32_t, VideoInputParam> inputs;  // by input handle
};

}  // namespace streammanager
