#include "Sonvix/WRecordFile/ScreenRecorderComponent.h"

#include <cwctype>
#include <new>
#include <string>

#include "Sonvix/WRecordFile/RecordLog.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WRecordFile/ScreenCapture.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "base/WClock.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/iconfigcenter.h"

#define RECORDER_LOG(...) ::wrecordfile::RecordLog("Sonvix/WRecordFile/ScreenRecorder", __LINE__, __VA_ARGS__)

namespace wrecordfile {

namespace {

constexpr uint32_t kReportIntervalMs = 15000;
constexpr uint64_t kUnitsPerSecond = 10'000'000;  // 100 ns units
constexpr uint32_t kDefaultBytesPerSecond = 32000;
// Past this much queued audio (about 5 s at 48 kHz stereo) the audio thread waits for
// the writer rather than let the queue grow.
constexpr size_t kMaxQueuedAudioBytes = 1 << 20;

}  // namespace

CScreenRecorder::CScreenRecorder(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("RecordFileReader", outer, factory) {
  void* config = nullptr;
  if (!factory || FAILED(factory->QueryInterface(IID_IConfigCenter, &config)) || !config) {
    RECORDER_LOG("CScreenRecorder QueryInterface ConfigCenter Component failed.\n");
    return;
  }
  m_config = static_cast<IConfigCenter*>(config);
  RecordHWAccController().SetConfigCenter(m_config);
}

CScreenRecorder::~CScreenRecorder() {
  StopRecord();
  if (m_config) m_config->Release();
}

FRAMEWORKSDK::INonDelegatingUnknown* CScreenRecorder::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                    HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<CScreenRecorder>(outer, factory, hr, E_FAIL);
}

HRESULT CScreenRecorder::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IScreenRecorder) {
    *out = static_cast<IScreenRecorder*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CScreenRecorder::SetRecordParam(const LegacyScreenRecordParam* legacy, const wchar_t* fileName) {
  if (!legacy || !fileName) return E_POINTER;
  ScreenRecordParam param;
  param.size = sizeof(ScreenRecordParam);
  param.hasVideo = 1;
  param.config1 = legacy->config1;
  param.config2 = legacy->config2;
  param.hwnd = legacy->hwnd;
  param.left = legacy->left;
  param.top = legacy->top;
  param.width = legacy->width;
  param.height = legacy->height;
  param.frameRate = legacy->frameRate;
  param.videoBitrate = legacy->videoBitrate;
  param.hasAudio = legacy->hasAudio;
  param.sampleRate = legacy->sampleRate;
  param.channels = legacy->channels;
  param.bitsPerSample = legacy->bitsPerSample;
  param.audioBitrate = legacy->audioBitrate;
  param.fileType = 1;  // the older record knows only MP4
  return StartRecord(&param, fileName);
}

bool CScreenRecorder::Recording() {
  WBASELIB::WAutoLock guard(&m_recordLock);
  return m_writer != nullptr || m_capture.load() != nullptr;
}

HRESULT CScreenRecorder::StartRecord(const ScreenRecordParam* param, const wchar_t* fileName) {
  if (!param || !fileName) return E_POINTER;
  if (param->size != sizeof(ScreenRecordParam)) return E_INVALIDARG;
  // One start or stop at a time: two starts at once would both find nothing running and
  // both start a grab, and one grab would be lost, still running.
  WBASELIB::WAutoLock control(&m_controlLock);
  // A running recording is left alone: its clock, writer and grab stay as they are.
  if (Recording()) {
    RECORDER_LOG("Recording..., Failed to start screen recorder stop and try again.\n");
    return E_FAIL;
  }
  {
    WBASELIB::WAutoLock guard(&m_recordLock);
    m_startTick = WBASELIB::WGetTickCount();
    m_totalPause = 0;
    m_paused = false;
    m_audioTime = 0;
    m_framesWritten = 0;
    m_frameCount = 0;
    m_audioBytes = 0;
    m_frameReportTick = m_startTick.load();
    m_audioReportTick = m_startTick.load();
    m_param = *param;
    m_hasAudio = param->hasAudio != 0;
    m_frameBytes = param->hasVideo ? static_cast<uint32_t>(param->width) * static_cast<uint32_t>(param->height) * 4 : 0;
  }
  RECORDER_LOG(
      "Starting screen recorder,left = %d,right = %d,width = %d,height = %d,hasaudio = %d,hasvideo = %d,hwnd = %p,"
      "framerate = %d,video bitrate = %d,audio bitrate = %d.\n",
      param->left, param->top, param->width, param->height, param->hasAudio, param->hasVideo,
      reinterpret_cast<void*>(static_cast<uintptr_t>(param->hwnd)), param->frameRate, param->videoBitrate,
      param->audioBitrate);

  if (param->hasVideo) {
    ScreenRecorder* capture = ScreenCapture_Start(param->left, param->top, param->width, param->height,
                                                  param->frameRate, &CScreenRecorder::OnScreenFrame, this);
    if (!capture) {
      RECORDER_LOG("Failed to start screen recorder.\n");
      return FailStart();
    }
    m_capture = capture;
  }

  if (FAILED(OpenWriter(param, fileName))) return FailStart();
  return S_OK;
}

bool CScreenRecorder::IsWindowsMediaName(const wchar_t* fileName) {
  if (!fileName) return false;
  const std::wstring name(fileName);
  if (name.size() < 4) return false;
  std::wstring extension = name.substr(name.size() - 4);
  for (wchar_t& c : extension) c = wchar_t(std::towlower(wint_t(c)));
  return extension == L".wmv" || extension == L".wma";
}

HRESULT CScreenRecorder::OpenWriter(const ScreenRecordParam* param, const wchar_t* fileName) {
  WBASELIB::WAutoLock guard(&m_recordLock);
  auto writer = std::make_unique<CMp4Record>();
  // A start record whose MP4 word is 0 asks for a Windows Media file; only a name that
  // says so (.wmv, .wma) gets one, so that older callers' MP4 names keep their MP4.
  writer->SetAsf(param->fileType == 0 && IsWindowsMediaName(fileName));
  if (FAILED(writer->SetOutputFileName(fileName))) {
    RECORDER_LOG("Failed to start screen recorder,SetOutputFileName failed.\n");
    return E_FAIL;
  }
  Mp4RecordParam desc{};
  if (param->hasAudio) {
    desc.hasAudio = 1;
    desc.audioFormat.formatTag = 1;
    desc.audioFormat.channels = static_cast<uint16_t>(param->channels);
    desc.audioFormat.samplesPerSec = static_cast<uint32_t>(param->sampleRate);
    desc.audioFormat.bitsPerSample = static_cast<uint16_t>(param->bitsPerSample);
    desc.audioFormat.blockAlign = static_cast<uint16_t>(param->channels * param->bitsPerSample / 8);
    desc.audioFormat.avgBytesPerSec = desc.audioFormat.blockAlign * desc.audioFormat.samplesPerSec;
    if (desc.audioFormat.avgBytesPerSec == 0) desc.audioFormat.avgBytesPerSec = kDefaultBytesPerSecond;
    desc.audioBitrate = static_cast<uint32_t>(param->audioBitrate);
  }
  if (param->hasVideo) {
    desc.hasVideo = 1;
    desc.videoWidth = static_cast<uint16_t>(param->width);
    desc.videoHeight = static_cast<uint16_t>(param->height);
    desc.videoFrameRate = static_cast<uint16_t>(param->frameRate);
    desc.videoBitCount = 32;
    desc.videoCompression = 0;
    desc.videoBitrate = static_cast<uint32_t>(param->videoBitrate);
  }
  m_streamDesc = desc;
  if (FAILED(writer->OpenRaw(&desc, this, 0))) {
    RECORDER_LOG("Failed to start screen recorder,OpenRaw failed.\n");
    writer->Close();
    return E_FAIL;
  }
  m_writer = std::move(writer);
  m_openTick = WBASELIB::WGetTickCount();
  {
    WBASELIB::WAutoLock audio(&m_audioLock);
    m_audioBytesPerSecond = desc.hasAudio ? desc.audioFormat.avgBytesPerSec : 0;
  }
  RECORDER_LOG(
      "Succeed to start screen recorder,video width = %d,height = %d,framerate = %d,bitrate = %d,encoder = %d,"
      "Audio Samplerate = %d,channels = %d,bits = %d,bytesrate = %d,bitrate = %d.\n",
      desc.videoWidth, desc.videoHeight, desc.videoFrameRate, desc.videoBitrate, m_writer->HardwareEncoder() ? 1 : 0,
      desc.audioFormat.samplesPerSec, desc.audioFormat.channels, desc.audioFormat.bitsPerSample,
      desc.audioFormat.avgBytesPerSec, desc.audioBitrate);
  return S_OK;
}

HRESULT CScreenRecorder::FailStart() {
  StopRecord();
  return E_FAIL;
}

void CScreenRecorder::OnScreenFrame(const uint8_t* data, uint32_t size, uint32_t tick, void* self) {
  static_cast<CScreenRecorder*>(self)->WriteFrame(data, size, tick);
}

uint64_t CScreenRecorder::TimeStamp(uint32_t now) {
  if (m_param.hasAudio) return m_audioTime.load();
  return static_cast<uint64_t>(now - m_startTick.load() - m_totalPause.load()) * 10000;
}

void CScreenRecorder::WriteFrame(const uint8_t* data, uint32_t size, uint32_t tick) {
  WBASELIB::WAutoLock guard(&m_recordLock);
  // A picture grabbed while the writer was opening (it waited for the lock) predates the
  // recording: as its first frame it would start the file that much early.
  const bool current = static_cast<int32_t>(tick - m_openTick) >= 0;
  if (!m_paused.load() && m_writer && size == m_frameBytes && current) {
    m_writer->SetPauseTime(m_totalPause.load());
    m_writer->WriteStreamSample(kMp4SampleVideo, data, size, tick);
    ++m_framesWritten;
  }
  // Audio that came during the encode follows the picture, as it would have had it waited.
  WriteQueuedAudio();
  ++m_frameCount;
  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t elapsed = now - m_frameReportTick.load();
  if (elapsed >= kReportIntervalMs) {
    RECORDER_LOG("ScreenCapDataCallBack FrameRate: %u fps,TimeStamp = %llu.\n", m_frameCount.load() * 1000 / elapsed,
                 static_cast<unsigned long long>(TimeStamp(now)));
    m_frameCount = 0;
    m_frameReportTick = now;
  }
}

HRESULT CScreenRecorder::WriteAudioData(const uint8_t* data, uint32_t size) {
  const uint32_t arrived = WBASELIB::WGetTickCount();
  bool queued = false;
  bool full = false;
  {
    WBASELIB::WAutoLock audio(&m_audioLock);
    if (!m_paused.load() && m_audioBytesPerSecond != 0 && data) {
      m_audioTime += static_cast<uint64_t>(size) * kUnitsPerSecond / m_audioBytesPerSecond;
      m_audioQueue.push_back(QueuedAudio{arrived, std::vector<uint8_t>(data, data + size)});
      m_queuedAudioBytes += size;
      queued = true;
      full = m_queuedAudioBytes > kMaxQueuedAudioBytes;
    }
  }
  if (full) {
    WBASELIB::WAutoLock guard(&m_recordLock);
    WriteQueuedAudio();
  } else if (queued && m_recordLock.TryLock()) {
    WriteQueuedAudio();
    m_recordLock.UnLock();
  }
  m_audioBytes += size;
  const uint32_t now = arrived;
  const uint32_t elapsed = now - m_audioReportTick.load();
  if (elapsed >= kReportIntervalMs) {
    RECORDER_LOG("WriteAudioData br[%llu kbps] ts[%llu].\n",
                 static_cast<unsigned long long>(m_audioBytes.load() * 8 / elapsed),
                 static_cast<unsigned long long>(m_audioTime.load()));
    m_audioBytes = 0;
    m_audioReportTick = now;
  }
  return S_OK;
}

void CScreenRecorder::WriteQueuedAudio() {
  std::deque<QueuedAudio> pending;
  {
    WBASELIB::WAutoLock audio(&m_audioLock);
    pending.swap(m_audioQueue);
    m_queuedAudioBytes = 0;
  }
  if (!m_writer) return;
  // Sound may come before the first picture after a resume: the writer starts it by the
  // clock less the pause.
  if (!pending.empty()) m_writer->SetPauseTime(m_totalPause.load());
  for (const QueuedAudio& block : pending) {
    m_writer->WriteStreamSample(kMp4SampleAudio, block.data.data(), static_cast<uint32_t>(block.data.size()),
                                block.tick);
  }
}

HRESULT CScreenRecorder::PauseRecord(int pause) {
  const bool flag = pause != 0;
  // Under the short audio lock only, never behind an encode: audio queued before it is
  // still written, audio after it is not; the writing threads hand the pause time to
  // the writer before their next picture.
  WBASELIB::WAutoLock audio(&m_audioLock);
  if (flag == m_paused.load()) return S_OK;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (flag) {
    m_pauseStart = now;
    m_paused = true;
    ScreenCapture_Pause(m_capture.load());
  } else {
    // The total is in place before a picture can see the recording resumed.
    if (static_cast<int32_t>(now - m_pauseStart) > 0) m_totalPause += now - m_pauseStart;
    m_paused = false;
    ScreenCapture_Resume(m_capture.load());
  }
  RECORDER_LOG("PauseRecord,Pause = %d,TotalPauseTime = %u.\n", flag ? 1 : 0, m_totalPause.load());
  return S_OK;
}

HRESULT CScreenRecorder::StopRecord() {
  WBASELIB::WAutoLock control(&m_controlLock);
  m_paused = true;
  Teardown();
  return S_OK;
}

void CScreenRecorder::Teardown() {
  // Outside the lock: stopping joins the grab's thread, which may wait for it.
  if (ScreenRecorder* capture = m_capture.exchange(nullptr)) ScreenCapture_Stop(capture);
  WBASELIB::WAutoLock guard(&m_recordLock);
  {
    WBASELIB::WAutoLock audio(&m_audioLock);
    m_audioBytesPerSecond = 0;
  }
  WriteQueuedAudio();
  if (m_writer) {
    m_writer->Close();
    m_writer.reset();
  }
}

uint64_t CScreenRecorder::GetRecordTime() {
  // Read without the record lock: the request that asks must not wait for an encode.
  if (m_hasAudio.load()) return m_audioTime.load() / kUnitsPerSecond;
  const uint32_t now = WBASELIB::WGetTickCount();
  return static_cast<uint64_t>(now - m_startTick.load() - m_totalPause.load()) * 10000 / kUnitsPerSecond;
}

uint64_t CScreenRecorder::FramesLate() {
  ScreenRecorder* capture = m_capture.load();
  return capture ? capture->FramesLate() : 0;
}

Mp4RecordParam CScreenRecorder::StreamDescription() {
  WBASELIB::WAutoLock guard(&m_recordLock);
  return m_streamDesc;
}

}  // namespace wrecordfile
