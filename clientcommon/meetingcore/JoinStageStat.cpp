/*
 * Keeps one wall-clock record per join stage, keyed by stage number: BeginStage creates or
 * restarts it, EndStage completes it and the queries read it. Disabling stops both writers but
 * leaves stored records readable.
 */
#include "clientcommon/meetingcore/JoinStageStat.h"

#include "platform/clock.h"

namespace {
JoinStageStat::StageTime WallNow() {
  const uint64_t us = platform::WallUs();
  // Whole seconds, then the remainder: 5250000 gives {5, 250000}.
  return {int64_t(us / 1000000u), int64_t(us % 1000000u)};
}
}  // namespace

// Indexed by Stage, so the entries must keep the enum's order, in step with kWideNames.
const char* const JoinStageStat::kNames[kStageCount] = {
    "meetingFront", "auth",    "meetingInside",   "front",    "front_connect",    "front_user",
    "front_room",   "front_room_list", "meeting", "meeting_connect", "meeting_login", "meeting_complete",
    "media",        "file_mgr", "whieteboard",   "local_audio", "local_video"};

const wchar_t* const JoinStageStat::kWideNames[kStageCount] = {
    L"meetingFront", L"auth",     L"meetingInside",   L"front",    L"front_connect",    L"front_user",
    L"front_room",   L"front_room_list", L"meeting", L"meeting_connect", L"meeting_login", L"meeting_complete",
    L"media",        L"file_mgr", L"whieteboard",   L"local_audio", L"local_video"};

void JoinStageStat::BeginStage(int32_t stage) {
  if (!m_enabled) return;
  StageRecord& record = m_stages[stage];
  record.stage = stage;
  record.start = WallNow();
  // A zero end means still running, so a restarted stage stops counting as ended; its earlier
  // result stays until EndStage.
  record.end = StageTime{};
}

void JoinStageStat::EndStage(int32_t stage, int32_t result) {
  if (!m_enabled) return;
  auto it = m_stages.find(stage);
  if (it == m_stages.end()) return;
  it->second.result = result;
  it->second.end = WallNow();
}

bool JoinStageStat::GetStage(int32_t stage, StageRecord* out) const {
  auto it = m_stages.find(stage);
  if (it == m_stages.end()) return false;
  // A null out just tests whether the stage was begun.
  if (out) *out = it->second;
  return true;
}

bool JoinStageStat::IsEnded(int32_t stage) const {
  auto it = m_stages.find(stage);
  // Both parts are checked because an end on an exact second has usec 0.
  return it != m_stages.end() && (it->second.end.sec != 0 || it->second.end.usec != 0);
}
