#include "clientcommon/meetingcore/CConfRecorder.h"

#include <utility>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CStandardConfRecorder.h"

CConfRecorder::~CConfRecorder() {
  std::unique_ptr<CConfRecorderInstance> backEnd;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    backEnd = std::move(m_backEnd);
  }
  Retire(std::move(backEnd));
}

void CConfRecorder::Retire(std::unique_ptr<CConfRecorderInstance> backEnd) {
  if (!backEnd) return;
  backEnd->Stop();
  backEnd->Uninit();
}

IMultiAVMP* CConfRecorder::MediaProcessor() const { return m_container ? m_container->m_pMultiAVMP : nullptr; }

int32_t CConfRecorder::StartRecord() {
  if (!m_container) return 0;
  if (m_backEnd) StopRecord();
  // Built and started before the lock is taken: the media sink never waits for the
  // screen recorder or the audio group to be created.
  auto backEnd = std::make_unique<CStandardConfRecorder>(m_container);
  backEnd->SetRecordStreamMgr(&m_streams);
  const int32_t result = backEnd->Start();
  if (result != 1) {
    Retire(std::move(backEnd));
    return result;
  }
  m_path = backEnd->GetRecordFileName();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_backEnd = std::move(backEnd);
  }
  IMultiAVMP* processor = MediaProcessor();
  if (!processor) return 1;
  for (const CRecordStreamMgr::RecordStream& stream : m_streams.Streams()) {
    const std::string user = std::to_string(stream.dwUserID);
    const std::string media = std::to_string(stream.bMediaID);
    processor->SetDataSink(user.c_str(), stream.dwValue, stream.bMediaType, media.c_str(), this);
  }
  return 1;
}

void CConfRecorder::StopRecord() {
  if (!m_container) return;
  if (IMultiAVMP* processor = MediaProcessor()) processor->SetDataSink("0", 0, 0, "0", nullptr);
  std::unique_ptr<CConfRecorderInstance> backEnd;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    backEnd = std::move(m_backEnd);
  }
  // Out of the sink's reach now; stopping may take a while (the file is finished).
  Retire(std::move(backEnd));
}

void CConfRecorder::PauseRecord() {
  if (m_backEnd) m_backEnd->Pause();
}

void CConfRecorder::ResumeRecord() {
  if (m_backEnd) m_backEnd->Resume();
}

uint32_t CConfRecorder::GetRecordState() { return m_backEnd ? m_backEnd->GetState() : 0; }

void CConfRecorder::Reserved1() {
  if (m_backEnd) m_backEnd->Reserved1();
}

void CConfRecorder::SetLocalAudioState(bool on) {
  if (m_backEnd) m_backEnd->SetLocalAudioState(on);
}

void CConfRecorder::Reserved2() {
  if (m_backEnd) m_backEnd->Reserved2();
}

bool CConfRecorder::UpdateRecordStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add,
                                       uint32_t value) {
  const bool changed = m_streams.UpdateRecordStream(userId, mediaType, mediaId, add, value);
  if (!changed || !m_backEnd) return changed;
  if (IMultiAVMP* processor = MediaProcessor()) {
    const std::string user = std::to_string(userId);
    const std::string media = std::to_string(mediaId);
    processor->SetDataSink(user.c_str(), value, mediaType, media.c_str(), add ? this : nullptr);
  }
  m_backEnd->OnUserAudioSource(userId, mediaType, mediaId, add);
  return changed;
}

uint64_t CConfRecorder::GetRecordTime() { return m_backEnd ? m_backEnd->GetRecordTime() : 0; }

void CConfRecorder::SetMixFlag(bool mix) {
  m_mixFlag = mix;
  if (m_backEnd) m_backEnd->SetMixFlag(mix);
}

void CConfRecorder::OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                                uint32_t userId, uint64_t /*userData*/) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_backEnd) m_backEnd->OnUserAudioData(mediaType, mediaId, data, length, userId);
}
