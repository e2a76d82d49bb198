/*
 * Holds a fixed table of capture sizes and fits video parameter records to it.
 * DefaultIndexForWidth picks the entry for CorrectVideoParamByWidth and relies on the table's
 * widths ascending. Both corrections change the caller's record in place and ignore a null one.
 */
#include "clientcommon/meetingcore/VideoParamUtil.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"

namespace {

// 320 x 240 at 10000 bit/s per frame per second is the unit; each tripling of the
// area doubles the rate.
int32_t DefaultBitrate(int32_t width, int32_t height, int32_t frameRate) {
  // The logarithm to base 3 counts the triplings: 640 x 480 has 4 times the base area, about 1.26
  // steps, so 20 frames per second give roughly 480,000 bit/s.
  const double steps = std::log10(double(width) * double(height) / 76800.0) / std::log10(3.0);
  return int32_t(double(frameRate) * 10000.0 * std::pow(2.0, steps));
}

DefaultVideoSize MakeSize(int32_t width, int32_t height, const char* label, int32_t frameRate) {
  DefaultVideoSize size{width, height, {}, frameRate, DefaultBitrate(width, height, frameRate)};
  // The label array starts zeroed and its last byte is not written, so the label stays terminated.
  std::strncpy(size.szLabel, label, sizeof size.szLabel - 1);
  return size;
}

const DefaultVideoSize g_defaultSizes[VideoParamUtil::kDefaultSizeCount] = {
    MakeSize(352, 288, "352 * 288", 10),
    MakeSize(640, 480, "640 * 480", 20),
    MakeSize(1280, 720, "1280 * 720", 30),
    MakeSize(1920, 1080, "1920 * 1080", 30),
};

}  // namespace

namespace VideoParamUtil {

const DefaultVideoSize* GetDefaultParams(int index) {
  if (index < 0 || index >= kDefaultSizeCount) return nullptr;
  return &g_defaultSizes[index];
}

int DefaultIndexForWidth(int32_t width) {
  if (width <= g_defaultSizes[0].nWidth) return 0;
  // Scanning from the widest entry down finds the largest that fits: 1000 gives entry 1, while 500
  // reaches none and falls through to 0.
  for (int i = kDefaultSizeCount - 1; i >= 1; --i)
    if (g_defaultSizes[i].nWidth <= width) return i;
  return 0;
}

void CorrectVideoParamByOrientation(VideoParam* param, bool portrait) {
  if (!param) return;
  const bool swap = portrait ? param->nWidth > param->nHeigth : param->nWidth < param->nHeigth;
  if (swap) std::swap(param->nWidth, param->nHeigth);
}

// The result is landscape, as the table's entries are: 720 x 1280 becomes 640 x 480. A portrait
// orientation must therefore be applied afterwards.
void CorrectVideoParamByWidth(VideoParam* param) {
  if (!param) return;
  meetingcore::CoreLog("VideoParamUtil::CorrectVideoParamByWidth _NONE : %d; %d; \n", param->nWidth, param->nHeigth);
  const DefaultVideoSize& size = g_defaultSizes[DefaultIndexForWidth(param->nWidth)];
  param->nWidth = size.nWidth;
  param->nHeigth = size.nHeight;
  meetingcore::CoreLog("VideoParamUtil::CorrectVideoParamByWidth : %d; %d; \n", param->nWidth, param->nHeigth);
}

}  // namespace VideoParamUtil
