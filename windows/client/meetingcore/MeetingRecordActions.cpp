// The room's recorder and live actions: the AV share component's recording and live push.
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

namespace {
constexpr int32_t kNoAVShare = 100000;

AVShareComponent* RecordingAVShare(MeetingDataContainer* data) { return data ? data->GetAVShareComponent() : nullptr; }
}  // namespace

int32_t MeetingRoom::MeetingRecorder::StartRecord() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingRecorder::StartRecord");
  AVShareComponent* av = RecordingAVShare(GetObj());
  return av ? av->StartRecord() : kNoAVShare;
}

void MeetingRoom::MeetingRecorder::StopRecord() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingRecorder::StopRecord");
  if (AVShareComponent* av = RecordingAVShare(GetObj())) av->StopRecord();
}

void MeetingRoom::MeetingRecorder::PauseRestoreRecord() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingRecorder::PauseRestoreRecord");
  if (AVShareComponent* av = RecordingAVShare(GetObj())) av->PauseRestoreRecord();
}

int32_t MeetingRoom::MeetingRecorder::GetRecordState() {
  AVShareComponent* av = RecordingAVShare(GetObj());
  return av ? av->GetRecordState() : 0;
}

std::wstring MeetingRoom::MeetingRecorder::GetRecordFileName() {
  AVShareComponent* av = RecordingAVShare(GetObj());
  return av ? av->GetRecordFileName() : std::wstring();
}

int32_t MeetingRoom::MeetingRecorder::GetRecordTime() {
  AVShareComponent* av = RecordingAVShare(GetObj());
  return av ? av->GetRecordTime() : 0;
}

void MeetingRoom::MeetingRecorder::SetSystemAudioMode(bool on) {
  if (AVShareComponent* av = RecordingAVShare(GetObj())) av->SetSystemAudioMode(on);
}

void MeetingRoom::MeetingLive::StartPushLive() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingLive::StartPushLive");
  if (AVShareComponent* av = RecordingAVShare(GetObj())) av->StartPushLive();
}

void MeetingRoom::MeetingLive::StopPushLive() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingLive::StopPushLive");
  if (AVShareComponent* av = RecordingAVShare(GetObj())) av->StopPushLive();
}

void MeetingRoom::MeetingLive::UpdateLiveLayout() {
  if (AVShareComponent* av = RecordingAVShare(GetObj())) av->UpdateLiveLayout();
}

uint32_t MeetingRoom::MeetingLive::GetMediaStreamLastTime() {
  AVShareComponent* av = RecordingAVShare(GetObj());
  return av ? av->GetMediaStreamLastTime() : 0;
}

}  // namespace meetingcore
