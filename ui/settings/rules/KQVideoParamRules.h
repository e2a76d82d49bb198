#pragma once
// The rules every video settings window shares: the bit rate a size and frame rate call
// for, the kbit/s scale of the bit-rate slider, the automatic bit-rate lock, the four video
// modes and their presets, the completion of a server's parameter and of a chair's, and
// the resolution rows a window offers. Stateless; any thread (the windows call it on the
// main thread). Built without fast-math and without contraction, so that every client
// computes the same bit rate for the same size.
#include <cstdint>
#include <optional>

class NSButton;
class VideoParamObj;

struct KQResolutionRow {
  int32_t width;
  int32_t height;
  char name[32];
};

struct KQVideoModePreset {
  int32_t width;
  int32_t height;
  char name[32];
  int32_t mode;
  int32_t frameRate;
  int32_t bitRate;  // bit/s
};

// The preferences pane's and the system settings controller's rows; tag = row.
inline constexpr KQResolutionRow kShortResolutionTable[3] = {
    {352, 288, "352*288"}, {640, 480, "640*480"}, {1280, 720, "1280*720"}};

// The remote settings window's rows; tag = row.
inline constexpr KQResolutionRow kFullResolutionTable[9] = {
    {160, 120, "160 * 120"}, {176, 144, "176 * 144"}, {320, 240, "320 * 240"},
    {352, 288, "352 * 288"}, {640, 480, "640 * 480"}, {704, 576, "704 * 576"},
    {720, 576, "720 * 576"}, {1280, 720, "1280 * 720"}, {1920, 1080, "1920 * 1080"}};

// Three records per row of kFullResolutionTable: fluency, clear, equilibrium.
extern const KQVideoModePreset kVideoModePresetTable[27];

class KQVideoParamRules {
 public:
  static constexpr int32_t kModeEquilibrium = 0, kModeFluency = 1, kModeClear = 2, kModeCustom = 3;
  static constexpr int32_t kEncoderLocked = 1, kEncoderUnlocked = 2;
  static constexpr int32_t kLockThreshold = 128000;  // bit/s, 128 on the slider

  struct Preset {
    int32_t frameRate;
    int32_t bitRate;  // bit/s, margin included
  };

  // 10000 bit/s a frame at 320 x 240, scaled by the area to the power log3(2), plus 10 %.
  static int32_t bitRateForResolution(int32_t width, int32_t height, int32_t frameRate);
  static int32_t sliderKbpsForBitRate(int32_t bitRate);
  static uint32_t bitRateForSliderKbps(int32_t kbps);
  static int32_t encoderModeForBitRate(int32_t bitRate);
  // The box follows the bit rate, and the encoder mode the box.
  static void autoLockBitRate(VideoParamObj& param, NSButton* lockBox);
  // None for a row outside kFullResolutionTable; a mode without a record of its own takes
  // the equilibrium record.
  static std::optional<Preset> modePreset(int64_t row, int32_t mode);
  // A parameter filled from the room's server settings (bit rate in kbit/s) completed.
  static void serverVideoParam(VideoParamObj& param);
  static void normaliseToCustomMode(VideoParamObj& param);
  static int32_t shortResolutionRows(int64_t maxWidth);
  static int32_t fullResolutionRows(int64_t maxWidth);
  // The largest short row inside the size; the smallest full row that covers it.
  static std::optional<int32_t> shortResolutionRowFor(int32_t width, int32_t height);
  static std::optional<int32_t> fullResolutionRowFor(int32_t width, int32_t height);
};
