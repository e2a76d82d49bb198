#pragma once
// The recording and live-push side of a meeting: it mixes the meeting's sound (played
// audio, system sound, the local capture) in an "AudioGroup" at the pace of the played
// audio, takes the wanted users' streams from the media processor into the
// shared-memory channels, records locally ("ScreenRecorder") or through the assistant
// (Kelpdesk), steers the assistant's live-push context and starts recording or push
// again whenever the assistant comes back.
//
// Threads: the pump thread sets up, starts and stops; the media processor's threads
// (OnMediaData) and the share component's callers (WriteVideoFrame, WritePicture) write
// frames under the frame lock; the audio device's thread mixes (OnAudioData) and is the
// only writer of channel 1 and the screen-record audio channel. The link thread's
// callbacks and the pump's operations change the state under m_stateLock, which is never
// held across a call into the endpoint; the media and audio threads only read the
// atomics. A component the media or audio threads use is released only once none of
// them is inside it (m_mediaUsers).
//
// Teardown (destructor, on the pump thread): components, the assistant link's last call,
// the event, the shared-memory channels, the output streams, the path and the waiting
// inputs, then the locks, callbacks and shared pointers. Nothing else may use the
// manager by then.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "base/WLock.h"
#include "platform/winport/NamedSemaphore.h"
#include "windows/client/meetingcore/AssistantLinkRequests.h"

class IAudioDevice;
class IAudioGroup;
class IComponentFactory;
class IScreenRecorder;

namespace winport {
class SharedMemory;
}

namespace meetingcore {

class AVShareUtil;
class IMeetingDataContainer;
class MeetingUserManager;
class OutputStream;
class ScreenRecordAudioWriter;
class StreamMsgProcessor;

// One wanted input of a recording or push mix.
struct StreamInput {
  uint8_t mediaType = 0;
  uint8_t mediaId = 0;
  uint32_t userId = 0;
  uint32_t userValue = 0;
};

// The room's record settings from the meeting's local record values: mode, quality,
// profile, capture area, the capture rectangle (left, top, width, height), clip upon
// window and capture window, in that order, and the record folder.
ScreenRecordSettings RecordSettingsOf(const int32_t (&values)[16]);

class MediaStreamManager : public wmultiavmp::IMediaDataSink, public IAudioDataSink {
 public:
  // The teardown's steps, in their order.
  enum class TeardownStep {
    kComponentsReleased,
    kLinkCalled,
    kEventClosed,
    kChannelReleased,
    kOutputsFreed,
    kPathAndInputsCleared,
    kMembersDestroyed,
  };
  using TeardownObserver = std::function<void(TeardownStep)>;
  using PictureCallback = std::function<void(int32_t on)>;

  // The results of StartRecord.
  enum RecordResult : int32_t {
    kRecordStarted = 0,
    kRecordNoMedia = 1,
    kRecordNoDiskSpace = 2,
    kRecordNoRecorder = 3,
    kRecordStartFailed = 4,
  };
  // The sink kinds the manager registers with the audio device.
  static constexpr uint64_t kCaptureKind = 240;
  static constexpr uint64_t kPlayKind = 241;
  static constexpr uint64_t kSystemKind = 242;
  static constexpr uint32_t kMixBytes = 2048;
  static constexpr uint64_t kMinFreeBytes = 524'288'000;
  // A file name's bytes on Linux, and the bytes below which request 4096's path must stay.
  static constexpr size_t kFileNameBytes = 255;
  static constexpr size_t kAssistantPathBytes = 260;

  MediaStreamManager();
  virtual ~MediaStreamManager();
  MediaStreamManager(const MediaStreamManager&) = delete;
  MediaStreamManager& operator=(const MediaStreamManager&) = delete;

  // The component factory (null: the application component's) and the endpoint (null:
  // a new one), both before Init; for tools and tests.
  void SetComponentFactory(IComponentFactory* factory) { m_factory = factory; }
  void SetLink(std::shared_ptr<StreamMsgProcessor> link) { m_link = std::move(link); }
  // The main screen's size for a whole-screen recording (none: platform::MainScreenSize).
  void SetScreenSize(int32_t width, int32_t height) { m_screenWidth = width, m_screenHeight = height; }

  bool Init(IMeetingDataContainer* container, IAudioDevice* audioDevice);
  void SetMultiAVMP(std::shared_ptr<AVShareUtil> media);

  void OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                   uint64_t sizeWord) override;
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t kind) override;

  void SetInputMedia(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool added, uint32_t userValue);
  // The wanted inputs, in the order they were added.
  std::list<StreamInput> Inputs() const {
    WBASELIB::WAutoLock hold(m_listLock.get());
    return m_inputs;
  }
  int32_t StartRecord();
  void StopRecord();
  void PauseRecord();
  void RestoreRecord();
  uint32_t GetRecordState() const { return m_recordState.load(); }
  uint32_t GetRecordTime();
  std::wstring GetRecordFileName();
  bool StartPushLive(PictureCallback type6, PictureCallback type3);
  void StopPushLive();
  void UpdateLiveLayout();
  uint32_t GetMediaStreamLastTime();
  void SetSystemAudioMode(bool on) { m_systemAudio.store(on ? 1 : 0); }
  void WriteVideoFrame(uint8_t mediaType, uint8_t mediaId, uint32_t width, uint32_t height, uint32_t length,
                       const uint8_t* data);
  void WritePicture(uint32_t width, uint32_t height, uint32_t length, const uint8_t* data);

  // Prepares the mix, sets the record state to 2 and registers for the wanted streams.
  void AttachMediaSinks();
  void SaveAudioSource();
  // Only once nothing records or pushes any more.
  void ReleaseAudio();
  // Detaches from the audio device and the media processor, releases both components
  // and frees the mix buffer.
  void ReleaseComponents();

  // Bits of GetActiveFlags.
  static constexpr uint32_t kLocalRecordBit = 1u << 0;
  static constexpr uint32_t kAssistantRecordBit = 1u << 1;
  static constexpr uint32_t kPushBit = 1u << 2;
  uint32_t GetActiveFlags() const { return m_flags.load(); }
  std::shared_ptr<StreamMsgProcessor> Link() const;

  // The components, the event and the channel the manager holds from now on; each takes
  // over one reference (the channel is released through SharedMemory::Release).
  void HoldComponents(IAudioGroup* audioGroup, IScreenRecorder* screenRecorder);
  void HoldEvent(std::unique_ptr<winport::NamedSemaphore> event);
  void HoldChannel(winport::SharedMemory* channel);

  bool HoldsComponents() const { return m_audioGroup.load() || m_screenRecorder.load(); }
  // Told after each teardown step, so that the order can be checked from outside.
  void SetTeardownObserver(TeardownObserver observer) { m_teardownObserver = std::move(observer); }

 private:
  // Endpoint callbacks (link thread).
  void OnAssistantConnected();
  void OnCreateContextResult(uint32_t result);
  void OnInputChanged(uint32_t userId, uint8_t logicalType, uint8_t mediaId, int32_t added);
  void OnScreenRecordResult(uint32_t result);

  // again: a restart for the returning assistant, which goes on only while what it
  // restarts still runs or waits for its answer, seen under the state lock.
  int32_t StartRecordAs(bool again);
  bool StartPushAs(PictureCallback type6, PictureCallback type3, bool again);
  void RouteFrame(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                  uint32_t sizeWord);
  bool CreateAudioGroupComponent();
  // Takes the audio group out of use and releases it once no media or audio thread is
  // inside it; detaches the three sinks first.
  void DropAudioGroup();
  void WaitForMediaUsers() const;
  void SetSink(uint32_t userId, uint8_t mediaType, uint8_t mediaId, uint32_t userValue, bool on);
  uint32_t RefreshLocalUser();
  uint32_t LocalAudioState();
  // The file name of a recording started now, "" when no name fits.
  std::wstring RecordFileName(const std::wstring& folder, int32_t mode);
  bool AnyActive() const { return m_flags.load() != 0; }

  // Held by the landed first form, kept in its order.
  std::atomic<IAudioGroup*> m_audioGroup{nullptr};  // one reference
  std::atomic<IScreenRecorder*> m_screenRecorder{nullptr};  // one reference
  std::shared_ptr<StreamMsgProcessor> m_link;       // the assistant link
  std::shared_ptr<AVShareUtil> m_shared;            // the media processor
  PictureCallback m_type6Callback;
  PictureCallback m_type3Callback;
  std::unique_ptr<WBASELIB::WLock> m_frameLock;
  std::unique_ptr<WBASELIB::WLock> m_listLock;
  std::list<StreamInput> m_inputs;  // guarded by m_listLock
  uint8_t* m_buffer = nullptr;      // the mix buffer, owned; audio thread only once made
  std::atomic<uint32_t> m_flags{0};
  uint32_t m_counters[2] = {0, 0};
  std::wstring m_outputPath;  // the record file name, guarded by m_stateLock
  std::unique_ptr<winport::NamedSemaphore> m_event;  // none until held
  winport::SharedMemory* m_channel = nullptr;        // ended by its own Release
  void* m_channelCallback = nullptr;
  std::unique_ptr<std::map<uint8_t, std::shared_ptr<OutputStream>>> m_outputs;
  TeardownObserver m_teardownObserver;

  // The pump's operations and the link thread's callbacks.
  std::recursive_mutex m_stateLock;
  IComponentFactory* m_factory = nullptr;
  IMeetingDataContainer* m_container = nullptr;
  MeetingUserManager* m_users = nullptr;
  IAudioDevice* m_audioDevice = nullptr;
  uint32_t m_linkPort = 0;
  int32_t m_screenWidth = 0;
  int32_t m_screenHeight = 0;
  std::unique_ptr<ScreenRecordAudioWriter> m_recordAudio;
  // What the assistant recording was started with, for its restart.
  ScreenRecordSettings m_assistantSettings;
  std::wstring m_assistantFolder;
  std::atomic<uint32_t> m_sourceTable[256] = {};
  std::atomic<uint32_t> m_playSource{0};
  std::atomic<uint32_t> m_systemSource{0};
  std::atomic<uint32_t> m_captureSource{0};
  std::atomic<uint32_t> m_localUser{0};
  std::atomic<uint32_t> m_localAudioState{0};
  std::atomic<uint32_t> m_lastStreamTime{0};
  std::atomic<uint32_t> m_recordState{0};
  std::atomic<uint32_t> m_systemAudio{0};
  // A push or an assistant recording asked for and not answered yet; a stop clears it,
  // and an answer that finds it cleared ends what it started.
  std::atomic<bool> m_pushPending{false};
  std::atomic<bool> m_recordPending{false};
  // Media and audio threads inside the audio group or the channels right now.
  mutable std::atomic<uint32_t> m_mediaUsers{0};
  // The audio group is held and the sinks are registered.
  bool m_sinksAdded = false;  // guarded by m_stateLock
};

}  // namespace meetingcore
