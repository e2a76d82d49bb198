#pragma once
// The host's quality level (0 to 12) and, from it and the document or video profile, the
// frame rate and quality given to the "Video" encoder. No lock: the host's worker and its
// feedback and configuration calls use it in turn.
#include <cstdint>

namespace vnchost {

class VideoParamCaculator {
 public:
  static constexpr int kModeDocument = 0;
  static constexpr int kModeVideo = 1;
  static constexpr int kMaxLevel = 12;

  VideoParamCaculator() { Init(); }
  void Init();
  void SetMode(int mode);
  void UpFeedback();
  void DownFeedback(int n);
  void DownFeedbackHalf();
  int GetFrameRate() const;
  int GetQuality() const;
  int GetLevel() const { return m_nLevel; }
  int GetMode() const { return m_nMode; }
  // Whether anything changed since the last call; clears the flag.
  bool TakeChanged();

 private:
  void SetLevel(int level, const char* operation);

  int32_t m_nMode = kModeDocument;
  int32_t m_nLevel = 2;
  uint8_t m_bChanged = 1;
};

}  // namespace vnchost
