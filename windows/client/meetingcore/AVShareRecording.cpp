// The AV share component's way to the meeting's recording and live push: the stream
// manager's operations, with the playback restarted before a recording and the data
// sinks of the whiteboard and application shares asked for the push.
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingConfig.h"

namespace meetingcore {

namespace {
constexpr uint32_t kRecordPaused = 1;
constexpr uint32_t kRecording = 2;
}  // namespace

int32_t AVShareComponent::StartRecord() {
  KQ_LOG("%s()\n", "meetingcore::AVShareComponent::StartRecord");
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const AudioParam* audio = config ? config->ReadAudioParam() : nullptr;
  // The recording mixes what is played: a play that stopped must run again.
  if (audio && audio->nPlayDevId >= 0) m_audio.StartPlay(audio->nPlayDevId);
  m_streamManager.SetMultiAVMP(m_util);
  return m_streamManager.StartRecord();
}

void AVShareComponent::PauseRestoreRecord() {
  const uint32_t state = m_streamManager.GetRecordState();
  if (state == kRecording)
    m_streamManager.PauseRecord();
  else if (state == kRecordPaused)
    m_streamManager.RestoreRecord();
}

bool AVShareComponent::StartPushLive() {
  m_streamManager.SetMultiAVMP(m_util);
  // Run on the link thread: the listeners are read, and called, under the lock the room
  // takes to change them, so an action the room is letting go is never called.
  return m_streamManager.StartPushLive(
      [this](int32_t on) {
        std::lock_guard<std::mutex> hold(m_sinkLock);
        if (m_wbSinkListener) m_wbSinkListener->OnWBDataSink(on);
      },
      [this](int32_t on) {
        std::lock_guard<std::mutex> hold(m_sinkLock);
        if (m_vncSinkListener) m_vncSinkListener->OnVNCDataSink(on);
      });
}

}  // namespace meetingcore
