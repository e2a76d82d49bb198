#include "windows/assistant/streammanager/ScreenRecord.h"

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/assistant/AssistantLog.h"

namespace streammanager {

using kelpdesk::AssistantLog;

namespace {

ScreenRecordParam RecorderParamOf(const ScreenRecordWords& w) {
  ScreenRecordParam p;
  p.size = sizeof(ScreenRecordParam);
  p.hasVideo = static_cast<uint8_t>(w.HasVideo);
  p.config1 = static_cast<uint32_t>(w.Profile);
  p.config2 = static_cast<uint8_t>(w.ClipUponWnd);
  p.hwnd = static_cast<uint32_t>(w.CapWnd);  // an X11 window id
  p.left = w.CapLeft;
  p.top = w.CapTop;
  p.width = w.CapWidth;
  p.height = w.CapHeight;
  p.frameRate = w.VideoFrameRate;
  p.videoBitrate = w.VideoBitrate;
  p.hasAudio = static_cast<uint8_t>(w.HasAudio);
  p.sampleRate = w.AudioSampleRate;
  p.channels = w.AudioChannels;
  p.bitsPerSample = w.BitsPerSample;
  p.audioBitrate = w.AudioBitrate;
  p.fileType = static_cast<uint32_t>(w.MP4);
  return p;
}

}  // namespace

ScreenRecord::~ScreenRecord() { Release(); }

HRESULT ScreenRecord::StartRecord(const ScreenRecordWords& words, const std::wstring& path) {
  AssistantLog("%s()\n", "streammanager::ScreenRecord::StartRecord");
  if (m_recorder == nullptr) {
    void* made = nullptr;
    const HRESULT created = m_factory != nullptr
                                ? m_factory->CreateComponent(CLSID_ScreenRecorder, IID_IScreenRecorder, nullptr, &made)
                                : E_FAIL;
    if (SUCCEEDED(created)) m_recorder = static_cast<IScreenRecorder*>(made);
    if (m_recorder == nullptr) {
      const HRESULT result = FAILED(created) ? created : E_FAIL;
      AssistantLog("CreateComponent CLSID_ScreenRecorder failed,hr = %08x.\n", static_cast<unsigned>(result));
      return result;
    }
  }
  // A channel that cannot be had leaves the recording without the client's audio.
  m_stop.store(0);
  if (m_channel.Open(m_port)) StartThread();
  HRESULT result = E_INVALIDARG;
  if (words.Size == kRequestRecordSize) {
    const ScreenRecordParam param = RecorderParamOf(words);
    result = m_recorder->StartRecord(&param, path.c_str());
  }
  if (result != 0) Release();
  return result;
}

int ScreenRecord::ThreadProcEx() {
  AssistantLog("ScreenRecord::ThreadProcEx:%x begin.\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  while (m_stop.load() == 0) Pass(kWaitMs);
  // What the client wrote before the stop belongs to the recording: the ring is handed
  // on without waiting, at most once round, so a client that goes on writing cannot
  // hold the stop up.
  for (uint32_t n = 0; n < mediachannel::kRecordSlotCount; ++n) {
    if (!Pass(0)) break;
  }
  AssistantLog("ScreenRecord::ThreadProcEx:%x end.\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  return 0;
}

bool ScreenRecord::Pass(int waitMs) {
  uint32_t length = 0;
  const mediachannel::ScreenRecordAudioReader::Next next = m_channel.Take(waitMs, m_chunk, &length);
  if (next == mediachannel::ScreenRecordAudioReader::Next::kChunk && length >= 1) {
    m_recorder->WriteAudioData(m_chunk, length);
  }
  return next != mediachannel::ScreenRecordAudioReader::Next::kNone;
}

void ScreenRecord::StopRecord() {
  AssistantLog("%s()\n", "streammanager::ScreenRecord::StopRecord");
  StopReader();
  if (m_recorder != nullptr) m_recorder->StopRecord();
}

void ScreenRecord::StopReader() {
  m_stop.exchange(1);
  StopThread();
}

void ScreenRecord::PauseRecord() {
  AssistantLog("%s()\n", "streammanager::ScreenRecord::PauseRecord");
  if (m_recorder != nullptr) m_recorder->PauseRecord(1);
}

void ScreenRecord::RestoreRecord() {
  AssistantLog("%s()\n", "streammanager::ScreenRecord::RestoreRecord");
  if (m_recorder != nullptr) m_recorder->PauseRecord(0);
}

void ScreenRecord::Release() {
  AssistantLog("%s()\n", "streammanager::ScreenRecord::Release");
  if (m_stop.load() == 0) StopRecord();
  m_channel.Close();
  if (m_recorder != nullptr) m_recorder->Release();
  m_recorder = nullptr;
}

uint64_t ScreenRecord::GetRecordTime() { return m_recorder != nullptr ? m_recorder->GetRecordTime() : 0; }

}  // namespace streammanager
