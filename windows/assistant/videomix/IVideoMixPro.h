#pragma once
// The video mixer as Kelpdesk's output drives it: inputs laid out on one canvas, composed
// at the frame rate and H.264-encoded; every encoded frame goes to the output callback
// as an 8-byte CodedFrameHeader followed by the Annex B bytes of the frame.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

class IConfigCenter;
class IPlaySyncTime;

// {ACD75595-1F5F-492F-AC2C-CF07AAD645EA}
inline constexpr CLSID CLSID_VideoMixPro = {
    0xACD75595, 0x1F5F, 0x492F, {0xAC, 0x2C, 0xCF, 0x07, 0xAA, 0xD6, 0x45, 0xEA}};
// {AB9E6808-2BF5-46C8-B5CB-49DDDBCFF332}
inline constexpr IID IID_IVideoMixPro = {
    0xAB9E6808, 0x2BF5, 0x46C8, {0xB5, 0xCB, 0x49, 0xDD, 0xDB, 0xCF, 0xF3, 0x32}};

inline constexpr uint32_t kMixFourccI420 =
    uint32_t('I') | uint32_t('4') << 8 | uint32_t('2') << 16 | uint32_t('0') << 24;

// A picture to show for an input: I420 planes (Y, then U, then V, no row padding).
struct PicInfo {
  uint32_t format = kMixFourccI420;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* data = nullptr;
  uint32_t size = 0;  // width * height * 3 / 2
};

// What the mixer is given of the output's settings: words 3 to 26 of the output record.
// The mixer reads the canvas size, the frame rate, the bit rate, the VBR quality and the
// key-frame distance; the other words are carried and never read.
struct MixerSettings {
  uint32_t mode = 1;             // word 3
  uint32_t unset[11] = {};       // words 4 to 14
  uint32_t word15 = 5;
  uint32_t width = 0;            // word 16
  uint32_t height = 0;           // word 17
  uint32_t frameRate = 0;        // word 18
  uint32_t word19 = 3;
  uint32_t word20 = 1;
  uint32_t bitRate = 0;          // word 21, bits per second
  uint32_t quality = 80;         // word 22
  uint32_t keyInterval = 0;      // word 23, frames between key frames
  uint32_t tail[3] = {};         // words 24 to 26
};

// The whole output record as the output builds it.
struct MixerOutputParam {
  uint32_t word1 = 3;
  uint32_t word2 = 0;
  MixerSettings settings;
};
static_assert(sizeof(MixerOutputParam) == 26 * 4, "the output record is 26 words");

// Crop modes: how a picture is fitted into its rectangle.
enum MixCropMode : uint32_t {
  kCropStretch = 1,  // scaled to the rectangle, aspect not kept
  kCropFill = 2,     // scaled to cover the rectangle keeping the aspect, the overflow cut
  kCropFit = 3,      // scaled to fit inside keeping the aspect, bars in the background colour
};

// One input's place and look. The colours are red, green, blue words; the mixer copies
// whatever the pointers show during the call.
struct MixerInputParam {
  uint32_t kind = 0;  // 1 raw I420 pictures, 0 coded frames
  uint32_t cropMode = kCropStretch;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t borderWidth = 0;
  const uint32_t* borderColour = nullptr;
  const PicInfo* picture = nullptr;  // shown until the input has a picture of its own
  const uint32_t* backgroundColour = nullptr;
};

// What comes with one frame.
struct MixerFrameInfo {
  uint32_t codecId = 0;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t timeStamp = 0;
  uint32_t key = 0;
};

// (user object, frame, length, key flag), on the mixer's own thread.
using VideoMixerOutputCallback = void (*)(void* user, const uint8_t* frame, uint32_t length, uint32_t key);

inline constexpr int32_t kMixLayerTop = -1;
inline constexpr int32_t kMixLayerKeep = -2;

class IVideoMixPro : public IUnknown {
 public:
  virtual HRESULT Init(void* user, VideoMixerOutputCallback callback, const MixerSettings* settings,
                       IConfigCenter* config) = 0;
  // 0 holds the composition, 1 runs it.
  virtual HRESULT Enable(int32_t enable) = 0;
  virtual HRESULT SetOutputParam(const MixerSettings* settings) = 0;
  // Stops the mixer's thread; no callback comes after it returns.
  virtual HRESULT Uninit() = 0;
  // Places the input under the input `layer`, or on top for kMixLayerTop.
  virtual HRESULT AddInput(uint32_t input, int32_t layer, const MixerInputParam* param) = 0;
  virtual HRESULT RemoveInput(uint32_t input) = 0;
  virtual HRESULT SetSyncTime(uint32_t input, IPlaySyncTime* clock) = 0;
  // layer kMixLayerKeep keeps the input where it is in the stack.
  virtual HRESULT ResetInput(uint32_t input, int32_t layer, const MixerInputParam* param) = 0;
  // The arrays, bottom first, replace the parameters and the stacking of the inputs.
  virtual HRESULT ResetAllInputs(uint32_t count, const uint32_t* inputs, const MixerInputParam* params) = 0;
  // The frame is consumed (decoded or copied) before the call returns.
  virtual HRESULT WriteData(uint32_t input, const uint8_t* data, uint32_t length, const MixerFrameInfo* info) = 0;
  // The next frame handed out is a key frame: a pusher that has just connected starts
  // with a picture of now. From any thread.
  virtual HRESULT RequestKeyFrame() = 0;

 protected:
  ~IVideoMixPro() = default;
};
