#pragma once
// One recording: the "ScreenRecorder" component records the main screen (or the
// configured rectangle) and the meeting's mix as heard; an "AudioGroup" takes the local
// user's own streams. The quality, type and area come from RecordParam.
//
// Threads: built, started, paused, stopped and deleted on the main thread, where
// OnUserAudioSource also runs. OnAudioData (the device's mix) runs on the audio
// engine's thread from AddMixDataSink until RemoveMixDataSink returns; OnUserAudioData
// on the media processor's threads under the owner's lock. m_sourceLock guards the
// source ids and count against OnUserAudioData.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "clientcommon/meetingcore/CConfRecorderInstance.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"

class CConfDataContainer;
class CRecordStreamMgr;

// The default record folder: "<home>/Documents/Corvalink Record" (UTF-8).
std::string GetRecordFolder();

// What Start hands the screen recorder, worked out from the settings.
struct RecordPlan {
  uint8_t hasVideo = 0;
  uint8_t hasAudio = 0;
  uint32_t fileType = 0;  // 1 for MP4
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameRate = 0;
  int32_t videoBitrate = 0;
  int32_t audioBitrate = 0;
  const char* extension = "";
};

class CStandardConfRecorder final : public IAudioDataSink, public CConfRecorderInstance, public MsgHandler {
 public:
  static constexpr uint32_t kStopped = 0;
  static constexpr uint32_t kPaused = 1;
  static constexpr uint32_t kRecording = 2;
  // The mix frames' tag that marks the received sources alone.
  static constexpr uint32_t kSourcesOnlyTag = 255;

  explicit CStandardConfRecorder(CConfDataContainer* container);
  ~CStandardConfRecorder() override;
  CStandardConfRecorder(const CStandardConfRecorder&) = delete;
  CStandardConfRecorder& operator=(const CStandardConfRecorder&) = delete;

  // The main screen in device pixels; 0 without a display.
  static int32_t GetMainScreenWidth();
  static int32_t GetMainScreenHeight();
  // Frame rate and video bit rate of a quality on a width x height rectangle, the
  // extension and the flags of a record type; screen gives the area-1 size.
  static RecordPlan Plan(const RecordParam& param, int32_t screenWidth, int32_t screenHeight, bool audioDevice,
                         uint32_t sampleRate);
  // "<folder>/<year>-<month>-<day>-<hour>-<minute>-<second><extension>" in local time,
  // with "-1", "-2" ... before the extension while the name is taken.
  static std::string FileNameFor(const std::string& folder, std::time_t when, const char* extension);
  // The wall clock StartRecord reads; null restores time(). For tests.
  static void SetClockForTest(std::time_t (*clock)());

  // CConfRecorderInstance.
  void SetLocalAudioState(bool on) override { m_localAudio = on; }
  void OnUserAudioSource(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add) override;
  uint32_t GetState() override { return m_state; }
  void Stop() override;
  int32_t Start() override;
  void Pause() override;
  void Resume() override;
  uint64_t GetRecordTime() override;
  std::string GetRecordFileName() override { return m_fileName; }
  void SetMixFlag(bool mix) override { m_mixFlag = mix; }
  void Uninit() override;
  void SetRecordStreamMgr(CRecordStreamMgr* streams) override { m_streams = streams; }
  void OnUserAudioData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                       uint32_t userId) override;

  // IAudioDataSink: the device's mix as heard.
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t tag) override;

  // MsgHandler: message 1128 is known and left alone.
  bool HandleMsg(HandlerMsg* msg) override;

 private:
  int32_t StartComponents();
  // A new audio-group source for the media id, counted; m_sourceLock held.
  void AddSourceLocked(uint8_t mediaId);

  CConfDataContainer* m_container;
  CRecordStreamMgr* m_streams = nullptr;
  IScreenRecorder* m_pScreenRecorder = nullptr;
  std::atomic<uint32_t> m_state{kStopped};
  std::mutex m_sourceLock;
  uint32_t m_sourceIds[256] = {};  // guarded by m_sourceLock
  uint32_t m_sourceCount = 0;      // guarded by m_sourceLock
  std::atomic<bool> m_mixFlag{false};
  bool m_localAudio = false;
  IAudioGroup* m_pAudioGroup = nullptr;
  IAudioDevice* m_audioDevice = nullptr;  // one reference while the mix sink is registered
  uint32_t m_localUserId = 0;
  // The longest write to the file: 100 ms of the playback format. Set before the mix
  // sink is registered, cleared after it is removed.
  uint32_t m_audioPiece = 0;
  std::string m_fileName;
};
