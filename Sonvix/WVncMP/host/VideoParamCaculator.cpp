#include "Sonvix/WVncMP/host/VideoParamCaculator.h"

#include <algorithm>

#include "rfb/LogWriter.h"

namespace vnchost {

namespace {

rfb::LogWriter vlogParams("VideoParamCaculator");

struct LevelParams {
  int frameRate;
  int quality;
};

constexpr LevelParams kDocumentTable[VideoParamCaculator::kMaxLevel + 1] = {
    {1, 46}, {3, 46}, {5, 46}, {5, 47}, {6, 57}, {6, 58}, {7, 59},
    {7, 50}, {8, 54}, {8, 54}, {9, 56}, {10, 58}, {15, 58}};
constexpr LevelParams kVideoTable[VideoParamCaculator::kMaxLevel + 1] = {
    {3, 32}, {5, 32}, {7, 32}, {9, 32}, {11, 33}, {13, 33}, {15, 34},
    {17, 34}, {19, 35}, {21, 35}, {23, 36}, {25, 36}, {30, 40}};

const LevelParams& Entry(int mode, int level) {
  return (mode == VideoParamCaculator::kModeVideo ? kVideoTable : kDocumentTable)[level];
}

}  // namespace

void VideoParamCaculator::Init() {
  m_nLevel = 2;
  m_nMode = kModeDocument;
  m_bChanged = 1;
}

void VideoParamCaculator::SetMode(int mode) {
  if (mode == m_nMode) return;
  m_nMode = mode;
  m_bChanged = 1;
  vlogParams.info(mode == kModeVideo ? "VideoParamCaculator::SetMode video\n"
                                     : "VideoParamCaculator::SetMode document\n");
}

void VideoParamCaculator::UpFeedback() { SetLevel(std::min(m_nLevel + 1, kMaxLevel), "UpFeedback"); }

void VideoParamCaculator::DownFeedback(int n) { SetLevel(std::max(m_nLevel - n, 0), "DownFeedback"); }

void VideoParamCaculator::DownFeedbackHalf() { SetLevel(m_nLevel / 2, "DownFeedback"); }

void VideoParamCaculator::SetLevel(int level, const char* operation) {
  level = std::clamp(level, 0, kMaxLevel);
  if (level == m_nLevel) return;
  m_nLevel = level;
  m_bChanged = 1;
  vlogParams.info("VideoParamCaculator::%s adjust level:%d, frameRate:%d, quality:%d\n", operation, level,
                  GetFrameRate(), GetQuality());
}

// A mode other than video reads the document table, as SetMode logs it.
int VideoParamCaculator::GetFrameRate() const { return Entry(m_nMode, m_nLevel).frameRate; }

int VideoParamCaculator::GetQuality() const { return Entry(m_nMode, m_nLevel).quality; }

bool VideoParamCaculator::TakeChanged() {
  const bool changed = m_bChanged != 0;
  m_bChanged = 0;
  return changed;
}

}  // namespace vnchost
