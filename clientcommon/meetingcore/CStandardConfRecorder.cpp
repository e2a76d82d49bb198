/*
 * Runs one recording: it creates the screen recorder and audio group components, starts the
 * recorder with the settings worked out by Plan, and feeds it the audio device's mix.
 * StartComponents builds the parts in order and registers the mix sink last; Stop takes the sink
 * off first, so no mix frame meets a released component. Mix frames reach the file through
 * OnAudioData, while the local user's own streams go to audio-group sources that OnUserAudioSource
 * adds and removes. The source ids are shared between threads under m_sourceLock.
 */
#include "clientcommon/meetingcore/CStandardConfRecorder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/charset.h"
#include "base/folders.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/RecordStreamMgr.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/paths.h"
#include "platform/screen/MainScreen.h"

using meetingcore::CoreLog;

namespace {

constexpr uint32_t kRecordAudioType = 1;
// One unit of video bit rate is half a full-HD frame; at least two units count.
constexpr int64_t kPixelsPerUnit = 1920 * 1080 / 2;
constexpr uint32_t kComponentResultMsg = 1128;

struct QualityRow {
  int32_t frameRate;
  int32_t bitratePerUnit;
};

// Any quality other than 2 or 3 gets the lowest row, so an unknown setting still records.
QualityRow QualityOf(int32_t quality) {
  switch (quality) {
    case 2:
      return {6, 500000};
    case 3:
      return {15, 1500000};
    default:
      return {2, 128000};
  }
}

std::atomic<std::time_t (*)()> g_clock{nullptr};

std::time_t RecordNow() {
  std::time_t (*clock)() = g_clock.load();
  return clock ? clock() : std::time(nullptr);
}

std::wstring RecordWide(const std::string& text) {
  // A UTF-8 byte yields at most one wide character, so the byte count plus a terminator is room
  // enough. Cutting at the first null then gives the right length whether or not the converter's
  // count includes the terminator.
  std::wstring out(text.size() + 1, L'\0');
  const uint32_t written = WBASELIB::Utf8ToWide(text.c_str(), out.data(), uint32_t(out.size()));
  out.resize(std::min<size_t>(written, text.size()));
  out.resize(std::char_traits<wchar_t>::length(out.c_str()));
  return out;
}

// Null on failure, with the factory's result in *hr (E_FAIL without a factory).
template <typename T>
T* CreateRecordComponent(CConfDataContainer* container, const CLSID& clsid, const IID& iid, HRESULT* hr = nullptr) {
  HRESULT ignored = S_OK;
  if (!hr) hr = &ignored;
  *hr = E_FAIL;
  IComponentFactory* factory = container->GetComponentFactory();
  if (!factory) return nullptr;
  void* out = nullptr;
  *hr = factory->CreateComponent(clsid, iid, nullptr, &out);
  if (FAILED(*hr)) return nullptr;
  // A factory that reports success but hands out nothing counts as a failure, so the caller never
  // logs a success code beside a null component.
  if (!out) *hr = E_FAIL;
  return static_cast<T*>(out);
}

// Takes the pointer by reference and clears it, which lets Stop run any number of times without a
// second Release.
template <typename T>
void ReleaseRecordComponent(T*& component) {
  if (!component) return;
  component->Release();
  component = nullptr;
}

// Removes a name reserved by FileNameFor that nothing was written into.
void DropReservedFile(const std::string& path) {
  std::error_code error;
  // For a missing file file_size sets the error and returns the largest value, not 0, so nothing
  // is removed then. A file with content is kept.
  if (!path.empty() && std::filesystem::file_size(path, error) == 0 && !error) std::filesystem::remove(path, error);
}

}  // namespace

std::string GetRecordFolder() { return platform::DocumentsDir() + "Corvalink Record"; }

CStandardConfRecorder::CStandardConfRecorder(CConfDataContainer* container) : m_container(container) {
  MsgMgr::GetInstance()->RegisterHandler(this);
}

CStandardConfRecorder::~CStandardConfRecorder() {
  Stop();
  MsgMgr::GetInstance()->UnregisterHandler(this);
}

int32_t CStandardConfRecorder::GetMainScreenWidth() { return platform::MainScreenSize().width; }

int32_t CStandardConfRecorder::GetMainScreenHeight() { return platform::MainScreenSize().height; }

void CStandardConfRecorder::SetClockForTest(std::time_t (*clock)()) { g_clock.store(clock); }

// Works from its arguments alone, without touching a component. Types 2 and 3 record video; type 4
// is sound only, so area and quality are skipped for it. Area 3 takes the configured rectangle and
// area 1 the given screen size; any other area leaves the rectangle at zero.
RecordPlan CStandardConfRecorder::Plan(const RecordParam& param, int32_t screenWidth, int32_t screenHeight,
                                       bool audioDevice, uint32_t sampleRate) {
  RecordPlan plan;
  switch (param.nRecordType) {
    case 2:
      plan = {.hasVideo = 1, .fileType = 1, .extension = ".mp4"};
      break;
    case 3:
      plan = {.hasVideo = 1, .extension = ".wmv"};
      break;
    case 4:
      plan.extension = ".wma";
      break;
    default:
      break;
  }
  if (plan.hasVideo) {
    if (param.nRecordRect == 3) {
      plan.left = param.nRecordLeft;
      plan.top = param.nRecordTop;
      plan.width = param.nRecordWidth;
      plan.height = param.nRecordHeight;
    } else if (param.nRecordRect == 1) {
      plan.width = screenWidth;
      plan.height = screenHeight;
    }
    const QualityRow row = QualityOf(param.nRecordQuality);
    // The rate grows with the area in whole units of 1036800 pixels. At quality 3, 1920x1080 is 2
    // units and gives 3000000, 3840x2160 is 8 units and gives 12000000, and a small or empty
    // rectangle still counts as 2. The product is formed in 64 bits and capped so that it fits the
    // 32-bit field.
    const int64_t units = std::max<int64_t>(2, int64_t(plan.width) * int64_t(plan.height) / kPixelsPerUnit);
    plan.frameRate = row.frameRate;
    plan.videoBitrate = int32_t(std::min<int64_t>(int64_t(row.bitratePerUnit) * units, INT32_MAX));
  }
  if (audioDevice) {
    plan.hasAudio = 1;
    // A rate of 0, left when the playback format could not be read, falls into the lower bit rate.
    plan.audioBitrate = sampleRate < 48000 ? 32000 : 64000;
  }
  return plan;
}

std::string CStandardConfRecorder::FileNameFor(const std::string& folder, std::time_t when, const char* extension) {
  std::tm local{};
  localtime_r(&when, &local);
  char stem[128];
  // The numbers are not padded: five minutes and three seconds past nine gives "9-5-3" at the end.
  std::snprintf(stem, sizeof stem, "/%d-%d-%d-%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  const std::string base = folder + stem;
  // The recording controls restart a recording on display changes and every two hours,
  // which may fall in one second: a taken name gets a number, never overwritten. The
  // empty file holds the name until the screen recorder writes it.
  for (int n = 0;; ++n) {
    const std::string name = base + (n ? "-" + std::to_string(n) : "") + extension;
    // Mode "x" creates the file or fails when it exists, so testing and reserving the name are one
    // step.
    if (std::FILE* file = std::fopen(name.c_str(), "wbx")) {
      std::fclose(file);
      return name;
    }
    // Only a taken name is worth another number. With an error such as a missing folder the next
    // number would fail too, so the name goes back unreserved.
    if (errno != EEXIST || n >= 9999) return name;
  }
}

// Result 0 tears down whatever StartComponents had built. After -1 the components stay until the
// next Stop or Start. On an early failure m_fileName may still name the previous recording, which
// survives because only empty files are dropped.
int32_t CStandardConfRecorder::Start() {
  const int32_t result = StartComponents();
  if (result == 0) Stop();
  if (result != 1) DropReservedFile(m_fileName);
  return result;
}

int32_t CStandardConfRecorder::StartComponents() {
  if (!m_container) return 0;
  // A second Start ends the running recording first; otherwise its components and its mix sink
  // would be lost track of.
  if (m_pScreenRecorder) Stop();
  m_pScreenRecorder = CreateRecordComponent<IScreenRecorder>(m_container, CLSID_ScreenRecorder, IID_IScreenRecorder);
  if (!m_pScreenRecorder) {
    CoreLog("Create Screen Recorder Failed.\n");
    return 0;
  }
  RecordParam param;
  if (CConfConfig* config = m_container->GetConfConfig()) config->ReadRecordParam(&param);
  if (!WBASELIB::CreateDirectoryRecursive(param.strRecordPath.c_str())) {
    CoreLog("Create Record Path %s failed.\n", param.strRecordPath.c_str());
    return 0;
  }

  IAudioDevice* device = m_container->GetAudioDevice();
  WAVEFORMATEX format{};
  if (device && FAILED(device->GetPlayDataFormat(&format))) format = {};
  // The screen is measured just for a whole-screen video; the other cases do not use its size.
  const bool video = param.nRecordType == 2 || param.nRecordType == 3;
  const bool onScreen = video && param.nRecordRect == 1;
  const RecordPlan plan = Plan(param, onScreen ? GetMainScreenWidth() : 0, onScreen ? GetMainScreenHeight() : 0,
                               device != nullptr, format.nSamplesPerSec);
  // Without a video type and without an audio device there is nothing to write, so no file name is
  // reserved.
  if (!plan.hasVideo && !plan.hasAudio) {
    CoreLog("Start Screen Recorder failed,no audio and video.\n");
    return 0;
  }
  if (plan.hasAudio) {
    HRESULT made = S_OK;
    m_pAudioGroup = CreateRecordComponent<IAudioGroup>(m_container, CLSID_AudioGroup, IID_IAudioGroup, &made);
    if (!m_pAudioGroup) {
      CoreLog("Create Audio Group Component Failed,hr = 0x%08x.\n", unsigned(made));
      return 0;
    }
    // The recorded sound comes from the mix path whatever the group does.
    if (const HRESULT hr = m_pAudioGroup->Create(&format); FAILED(hr))
      CoreLog("Start Screen Recorder failed,m_pAudioGroup Create failed,hr = 0x%08x.\n", unsigned(hr));
  }

  m_fileName = FileNameFor(param.strRecordPath, RecordNow(), plan.extension);
  ScreenRecordParam start;
  start.size = sizeof start;
  start.hasVideo = plan.hasVideo;
  start.config1 = uint32_t(param.nRecordProfile);
  start.config2 = param.bClipUponWnd;
  start.hwnd = 0;
  start.left = plan.left;
  start.top = plan.top;
  start.width = plan.width;
  start.height = plan.height;
  start.frameRate = plan.frameRate;
  start.videoBitrate = plan.videoBitrate;
  start.hasAudio = plan.hasAudio;
  start.sampleRate = int32_t(format.nSamplesPerSec);
  start.channels = format.nChannels;
  start.bitsPerSample = format.wBitsPerSample;
  start.audioBitrate = plan.audioBitrate;
  start.fileType = plan.fileType;
  const std::wstring wideName = RecordWide(m_fileName);
  if (FAILED(m_pScreenRecorder->StartRecord(&start, wideName.c_str()))) {
    CoreLog("Start Screen Recorder failed,StartRecord failed,wszFileName = %s\n", m_fileName.c_str());
    return -1;
  }

  m_state = kRecording;
  // A video without sound is complete here: it has no audio group, no sources and no mix sink.
  if (!plan.hasAudio) return 1;
  // 100 ms of the playback format: a longer mix frame goes to the file in pieces.
  const uint32_t block = std::max<uint32_t>(1, format.nBlockAlign);
  const uint32_t bytesPerSecond = format.nAvgBytesPerSec ? format.nAvgBytesPerSec : block * format.nSamplesPerSec;
  // Rounded down to whole sample blocks so that no piece splits a sample. 48000 Hz stereo at 16
  // bits has 192000 bytes a second and gives 19200; 11025 Hz mono at 16 bits has 22050, a tenth is
  // 2205, and that becomes 2204.
  m_audioPiece = std::max<uint32_t>(block, bytesPerSecond / 10 / block * block);
  m_localUserId = m_container->GetLocalUserID();
  // OnUserAudioSource ignores streams announced before the recording runs, so those the local user
  // already sends are picked up from the stream list here.
  if (m_streams) {
    std::lock_guard<std::mutex> hold(m_sourceLock);
    for (const CRecordStreamMgr::RecordStream& stream : m_streams->Streams())
      if (stream.bMediaType == kRecordAudioType && stream.dwUserID == m_localUserId) AddSourceLocked(stream.bMediaID);
  }
  m_audioDevice = device;
  m_audioDevice->AddRef();
  // Comes last because frames may arrive on the audio engine's thread from this call on, and
  // OnAudioData reads the recorder and m_audioPiece without a lock.
  m_audioDevice->AddMixDataSink(this, 0);
  return 1;
}

void CStandardConfRecorder::AddSourceLocked(uint8_t mediaId) {
  const uint32_t id = m_pAudioGroup->AddSource(1, nullptr);
  // Id 0 means the group gave no source. The slot stays 0, so a later add for the same media id
  // tries again.
  if (!id) return;
  m_sourceIds[mediaId] = id;
  ++m_sourceCount;
}

// Works from any state, including a half-built start, because each part is released only if it is
// there. m_fileName is kept so that the name can still be asked for afterwards.
void CStandardConfRecorder::Stop() {
  if (m_audioDevice) {
    // Returns once no mix frame is being delivered here.
    m_audioDevice->RemoveMixDataSink(this);
    ReleaseRecordComponent(m_audioDevice);
  }
  {
    std::lock_guard<std::mutex> hold(m_sourceLock);
    m_sourceCount = 0;
    // With the ids at 0, a stream delivery that gets the lock after this finds no source and
    // leaves the audio group alone before it is released.
    std::fill(std::begin(m_sourceIds), std::end(m_sourceIds), 0u);
  }
  ReleaseRecordComponent(m_pAudioGroup);
  if (m_pScreenRecorder) {
    m_pScreenRecorder->StopRecord();
    ReleaseRecordComponent(m_pScreenRecorder);
  }
  m_audioPiece = 0;
  m_state = kStopped;
}

void CStandardConfRecorder::Uninit() {
  Stop();
  m_streams = nullptr;
}

// The mix sink stays registered while paused: OnAudioData does not look at m_state and goes on
// passing frames, so the pause itself is up to the screen recorder.
void CStandardConfRecorder::Pause() {
  if (m_state != kRecording) return;
  m_state = kPaused;
  if (m_pScreenRecorder) m_pScreenRecorder->PauseRecord(1);
}

void CStandardConfRecorder::Resume() {
  if (m_state != kPaused) return;
  m_state = kRecording;
  if (m_pScreenRecorder) m_pScreenRecorder->PauseRecord(0);
}

// Falls back to 0 once Stop has released the recorder, so a caller that wants the final length
// must ask before stopping.
uint64_t CStandardConfRecorder::GetRecordTime() { return m_pScreenRecorder ? m_pScreenRecorder->GetRecordTime() : 0; }

void CStandardConfRecorder::OnUserAudioSource(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add) {
  if (mediaType != kRecordAudioType || !m_pScreenRecorder || !m_pAudioGroup || !m_audioDevice) return;
  if (userId != m_localUserId) return;
  std::lock_guard<std::mutex> hold(m_sourceLock);
  uint32_t& id = m_sourceIds[mediaId];
  if (add) {
    // A repeated add keeps the existing source; a second one would overwrite the id and leave the
    // first with no way to remove it.
    if (id == 0) AddSourceLocked(mediaId);
    return;
  }
  if (id == 0) return;
  // Removed under the lock so that OnUserAudioData cannot write to the source at the same moment.
  m_pAudioGroup->RemoveSource(id);
  id = 0;
  --m_sourceCount;
}

void CStandardConfRecorder::OnUserAudioData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data,
                                            uint32_t length, uint32_t userId) {
  if (mediaType != kRecordAudioType || !m_pScreenRecorder || !m_pAudioGroup) return;
  if (mediaId == 0 || userId != m_localUserId || m_mixFlag) return;
  std::lock_guard<std::mutex> hold(m_sourceLock);
  if (const uint32_t id = m_sourceIds[mediaId]) m_pAudioGroup->WriteSourceData(id, data, length);
}

void CStandardConfRecorder::OnAudioData(const uint8_t* data, uint32_t length, uint64_t tag) {
  // The received sources' own mix (tag 255) is not what the meeting sounded like; the
  // group writes that would follow it have no source to go to and are left out.
  if (tag == kSourcesOnlyTag || !data || !m_pScreenRecorder || m_audioPiece == 0) return;
  const uint32_t piece = m_audioPiece;
  // With pieces of 19200 bytes, a frame of 50000 is written as 19200, 19200 and 11600.
  for (uint32_t at = 0; at < length; at += piece) m_pScreenRecorder->WriteAudioData(data + at, std::min(piece, length - at));
}

bool CStandardConfRecorder::HandleMsg(HandlerMsg* msg) {
  // The in-meeting action handles the component result; nothing is left to do here.
  if (msg && msg->msgId == kComponentResultMsg) return false;
  return false;
}
