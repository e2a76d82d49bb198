#include "ui/settings/rules/KQVideoParamRules.h"

#include <cmath>
#include <iterator>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/models/MediaParamObjects.h"

const KQVideoModePreset kVideoModePresetTable[27] = {
    {160, 120, "160 * 120", 1, 25, 104000},     {160, 120, "160 * 120", 2, 10, 41000},
    {160, 120, "160 * 120", 0, 15, 62000},      {176, 144, "176 * 144", 1, 25, 124000},
    {176, 144, "176 * 144", 2, 10, 49000},      {176, 144, "176 * 144", 0, 15, 74000},
    {320, 240, "320 * 240", 1, 25, 250000},     {320, 240, "320 * 240", 2, 10, 100000},
    {320, 240, "320 * 240", 0, 15, 150000},     {352, 288, "352 * 288", 1, 25, 297000},
    {352, 288, "352 * 288", 2, 10, 119000},     {352, 288, "352 * 288", 0, 15, 178000},
    {640, 480, "640 * 480", 1, 25, 599000},     {640, 480, "640 * 480", 2, 10, 239000},
    {640, 480, "640 * 480", 0, 15, 359000},     {704, 576, "704 * 576", 1, 25, 714000},
    {704, 576, "704 * 576", 2, 10, 285000},     {704, 576, "704 * 576", 0, 15, 428000},
    {720, 576, "720 * 576", 1, 25, 724000},     {720, 576, "720 * 576", 2, 10, 289000},
    {720, 576, "720 * 576", 0, 15, 434000},     {1280, 720, "1280 * 720", 1, 25, 1199000},
    {1280, 720, "1280 * 720", 2, 10, 479000},   {1280, 720, "1280 * 720", 0, 15, 719000},
    {1920, 1080, "1920 * 1080", 1, 25, 2000000}, {1920, 1080, "1920 * 1080", 2, 10, 800000},
    {1920, 1080, "1920 * 1080", 0, 15, 1200000},
};

namespace {

constexpr float kBaseArea = 76800.0f;  // 320 x 240
constexpr double kLn3 = 1.0986122886681098;

// Truncation toward zero that stays defined for values no int32_t holds.
int32_t Truncate(double value) {
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return int32_t(value);
}

int32_t WithMargin(int32_t base) { return Truncate(double(base) + (10.0 * double(base)) / 100.0); }

int32_t RowsUpTo(const KQResolutionRow* rows, int32_t count, int64_t maxWidth) {
  int32_t offered = 0;
  for (int32_t row = 0; row < count; ++row)
    if (rows[row].width <= maxWidth) offered = row + 1;
  return offered;
}

}  // namespace

int32_t KQVideoParamRules::bitRateForResolution(int32_t width, int32_t height, int32_t frameRate) {
  // The product wraps as a 32-bit one would, without the overflow being undefined.
  const int32_t area = int32_t(uint32_t(width) * uint32_t(height));
  const float ratio = float(area) / kBaseArea;
  const double exponent = std::log(double(ratio)) / kLn3;
  const double perFrame = std::pow(2.0, exponent) * 10000.0;
  return WithMargin(Truncate(perFrame * double(frameRate)));
}

int32_t KQVideoParamRules::sliderKbpsForBitRate(int32_t bitRate) { return bitRate / 1000; }

uint32_t KQVideoParamRules::bitRateForSliderKbps(int32_t kbps) { return uint32_t(kbps) * 1000u; }

int32_t KQVideoParamRules::encoderModeForBitRate(int32_t bitRate) {
  return bitRate > kLockThreshold - 1 ? kEncoderLocked : kEncoderUnlocked;
}

void KQVideoParamRules::autoLockBitRate(VideoParamObj& param, NSButton* lockBox) {
  const bool locked = param.nBitrate > kLockThreshold - 1;
  if (lockBox) lockBox->setState(locked ? NSControlStateValueOn : NSControlStateValueOff);
  const bool on = lockBox ? lockBox->state() == NSControlStateValueOn : locked;
  param.nEncoderMode = on ? kEncoderLocked : kEncoderUnlocked;
}

std::optional<KQVideoParamRules::Preset> KQVideoParamRules::modePreset(int64_t row, int32_t mode) {
  if (row < 0 || row >= int64_t(std::size(kFullResolutionTable))) return std::nullopt;
  const KQVideoModePreset* chosen = &kVideoModePresetTable[3 * row + 2];
  for (int64_t at = 3 * row; at < 3 * row + 3; ++at) {
    if (kVideoModePresetTable[at].mode != mode) continue;
    chosen = &kVideoModePresetTable[at];
    break;
  }
  return Preset{chosen->frameRate, WithMargin(chosen->bitRate)};
}

void KQVideoParamRules::serverVideoParam(VideoParamObj& param) {
  param.nFrameRate = 15;
  param.nBitrate = int32_t(bitRateForSliderKbps(param.nBitrate));
  param.nEncoderMode = encoderModeForBitRate(param.nBitrate);
}

void KQVideoParamRules::normaliseToCustomMode(VideoParamObj& param) {
  if (param.videoModal == kModeCustom) return;
  param.videoModal = kModeCustom;
  param.nEncoderMode = param.nBitrate < kLockThreshold ? kEncoderUnlocked : kEncoderLocked;
}

int32_t KQVideoParamRules::shortResolutionRows(int64_t maxWidth) {
  return RowsUpTo(kShortResolutionTable, int32_t(std::size(kShortResolutionTable)), maxWidth);
}

int32_t KQVideoParamRules::fullResolutionRows(int64_t maxWidth) {
  return RowsUpTo(kFullResolutionTable, int32_t(std::size(kFullResolutionTable)), maxWidth);
}

std::optional<int32_t> KQVideoParamRules::shortResolutionRowFor(int32_t width, int32_t height) {
  std::optional<int32_t> found;
  for (int32_t row = 0; row < int32_t(std::size(kShortResolutionTable)); ++row)
    if (kShortResolutionTable[row].width <= width && kShortResolutionTable[row].height <= height) found = row;
  return found;
}

std::optional<int32_t> KQVideoParamRules::fullResolutionRowFor(int32_t width, int32_t height) {
  for (int32_t row = 0; row < int32_t(std::size(kFullResolutionTable)); ++row)
    if (kFullResolutionTable[row].width >= width && kFullResolutionTable[row].height >= height) return row;
  return std::nullopt;
}
