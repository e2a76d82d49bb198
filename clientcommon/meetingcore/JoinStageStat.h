#pragma once
// Time stamps of the join stages: when each began and ended, and its result. The data
// container embeds one; the login readers end stages 5, 6, 7 and 10.
//
// Threads: main thread only.
#include <cstdint>
#include <map>

class JoinStageStat {
 public:
  enum Stage : int32_t {
    kMeetingFront = 0,
    kAuth,
    kMeetingInside,
    kFront,
    kFrontConnect,
    kFrontUser,
    kFrontRoom,
    kFrontRoomList,
    kMeeting,
    kMeetingConnect,
    kMeetingLogin,
    kMeetingComplete,
    kMedia,
    kFileMgr,
    kWhiteboard,
    kLocalAudio,
    kLocalVideo,
    kStageCount
  };

  // Wall-clock seconds and microseconds.
  struct StageTime {
    int64_t sec = 0;
    int64_t usec = 0;
  };
  struct StageRecord {
    int32_t stage = 0;
    int32_t result = 0;
    StageTime start;
    StageTime end;
  };

  static const char* const kNames[kStageCount];
  static const wchar_t* const kWideNames[kStageCount];

  void BeginStage(int32_t stage);
  // Nothing when the stage was never begun.
  void EndStage(int32_t stage, int32_t result);
  void SetEnabled(bool enabled) { m_enabled = enabled; }

  // The stage's record; false when it was never begun.
  bool GetStage(int32_t stage, StageRecord* out) const;
  bool IsEnded(int32_t stage) const;

 private:
  bool m_enabled = true;
  std::map<int32_t, StageRecord> m_stages;
};
