#pragma once
// The client's end of the link to the recording and live-push assistant (Kelpdesk): a
// loopback listener on the first free port from the base port (9088, in steps of 2), the
// assistant started with that port and kept alive (a heartbeat every 3 s; three silent
// ticks after 10 s without a command end the old assistant and start a new one), the
// requests of the media stream manager, the inputs the assistant accepted, and the
// layout of the live mix. Only a session whose peer socket belongs to this process's
// user is taken as the assistant.
//
// Threads: the session manager's threads only queue a wake-up (OnSessionNotify). The link
// thread handles every event and reply, sends heartbeats, restarts the assistant and
// calls the callbacks (outside every lock of the endpoint). Requests come from any
// thread. m_inputLock guards the booked inputs, m_callbackLock the callbacks,
// m_assistantLock the assistant's pid; the session id and flags are atomics.
#include <tinyxml.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WClock.h"
#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"
#include "windows/client/meetingcore/AssistantLinkRequests.h"

class ISessionManager2;
struct SESSION_EVENT2;
struct WBASE_NOTIFY;

namespace meetingcore {

class IMeetingDataContainer;
class ISettingsStore;

class StreamMsgProcessor : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kNotifyMessage = 2025;
  static constexpr uint16_t kApplication = 1;
  static constexpr uint32_t kDefaultBasePort = 9088;
  // The local setting that moves the first port tried.
  static constexpr const wchar_t* kBasePortKey = L"User.Assistant.Link.Base.Port";
  static constexpr uint32_t kPortStep = 2;
  static constexpr uint32_t kPortCandidates = 100;
  static constexpr uint32_t kQueueCapacity = 1000;
  static constexpr uint32_t kHeartbeatMs = 3000;
  static constexpr uint32_t kSilenceMs = 10000;
  // How long an old assistant may take to end before it is killed.
  static constexpr int kEndGraceMs = 2000;
  // How long a released assistant that recorded may take to end: it puts its recordings
  // in their final form first (for up to 60 s).
  static constexpr int kFinishGraceMs = 65000;
  // How long a released assistant that recorded may take to answer a heartbeat, the sign
  // that it is not hung and is given kFinishGraceMs.
  static constexpr int kAnswerMs = 2000;

  using AcceptCallback = std::function<void()>;
  using ResultCallback = std::function<void(uint32_t result)>;
  using InputCallback = std::function<void(uint32_t userId, uint8_t mediaType, uint8_t mediaId, int32_t added)>;

  struct InputItem {
    uint8_t bMediaType = 0;
    uint8_t bMediaID = 0;
    uint32_t dwUserID = 0;
    uint32_t dwPosition = 0;
    uint32_t dwInputHandle = 0;
  };

  // What the endpoint takes from the process unless told otherwise (tests and tools).
  struct Options {
    ISessionManager2* sessions = nullptr;  // none: the application component's
    std::wstring dataFolder;               // empty: the application configuration's
    std::string programFolder;             // empty: this program's folder
    ISettingsStore* settings = nullptr;    // none: the application component's local settings
    uint32_t basePort = 0;                 // 0: the setting kBasePortKey, else kDefaultBasePort
    uint32_t (*tick)() = &WBASELIB::WGetTickCount;  // the heartbeat's clock
  };

  StreamMsgProcessor();
  explicit StreamMsgProcessor(Options options);
  ~StreamMsgProcessor() override;
  StreamMsgProcessor(const StreamMsgProcessor&) = delete;
  StreamMsgProcessor& operator=(const StreamMsgProcessor&) = delete;

  // The folder (ending in "/") every processor without its own programFolder starts the
  // assistant from, in place of this program's; set once at program start.
  static void SetDefaultProgramFolder(const std::string& folder);
  // Listener, registration, link thread and the assistant's first start; false only
  // without a session manager (every later failure is logged).
  bool Init(IMeetingDataContainer* container, AcceptCallback accept);
  // Closes the link, stops the link thread and ends the assistant. Once.
  void Release();

  bool SendStartRecordRequest(const ScreenRecordParam& param, const std::wstring& path, ResultCallback callback);
  bool SendRecordOperation(int32_t operation);
  bool StartPushLive(const WAVEFORMATEX& format, InputCallback inputCallback, ResultCallback createCallback);
  void UpdateInput(uint32_t userId, uint8_t mediaType, uint8_t mediaId, int32_t added);
  bool AddInput(uint32_t userId, uint8_t mediaType, uint8_t mediaId);
  bool RemoveInput(uint32_t userId, uint8_t mediaType, uint8_t mediaId);
  bool SendOutputParam();
  void StopPushLive();
  // The handle of the first booked input with all three equal; false when none is.
  bool FindInput(uint8_t mediaType, uint8_t mediaId, uint32_t userId, uint32_t* handle);
  bool SendCmd(const TiXmlElement* cmd);
  bool SendHeartBeat();
  // Starts the assistant, ending the one started before; 0 or the errno of the start.
  int RunAssistProcess();

  uint32_t GetPort() const { return m_port.load(); }
  void SetHasAudio(bool hasAudio) { m_hasAudio.store(hasAudio ? 1 : 0); }
  uint32_t GetRecordTime() const { return m_recordTime.load(); }
  uint16_t GetSessionId() const { return m_session.load(); }
  bool IsContextReady() const { return m_contextReady.load() != 0; }
  pid_t GetAssistantPid();
  std::vector<InputItem> GetBookedInputs();

  int ThreadProcEx() override;

 private:
  struct Notice {
    uint32_t message = 0;
    uint32_t event = 0;
    uint32_t sessionId = 0;
    StreamMsgProcessor* owner = nullptr;
  };

  static int OnSessionNotify(uint32_t message, uint64_t event, uint64_t sessionId, uint32_t reserved, uint64_t user,
                             const WBASE_NOTIFY* notify);
  uint32_t BasePort() const;
  bool Listen();
  void OnSessionEvent(const SESSION_EVENT2& event);
  // Whether the accepted session's peer socket belongs to this process's user.
  bool PeerIsOwnUser(uint16_t session);
  void ProcessMsg(uint16_t session, const uint8_t* data, uint32_t length);
  void OnScreenRecordResponse(TiXmlElement* reply);
  void OnRecordTimeResponse(TiXmlElement* reply);
  void OnStartPushLiveResponse(TiXmlElement* reply);
  void OnAddInputResponse(TiXmlElement* reply);
  void OnRemoveInputResponse(TiXmlElement* reply);
  void CheckHeartbeat();
  // Sends a heartbeat and waits up to kAnswerMs for any reply; false when none came.
  bool AnswersHeartbeat();
  // The booked inputs that go into the mix, in layout order, and the audio handles.
  void CollectInputs(std::list<uint32_t>* audio, std::list<LiveVideoInput>* video, const LiveOutputSettings& live);
  bool SendRequest(uint16_t id, const std::function<void(TiXmlElement*)>& fill);

  Options m_options;
  ISessionManager2* m_sessions = nullptr;
  IMeetingDataContainer* m_container = nullptr;
  std::atomic<uint32_t> m_port{kDefaultBasePort};
  int32_t m_listenId = 0;
  bool m_registered = false;
  std::wstring m_dataFolder;
  std::atomic<uint32_t> m_stop{0};
  std::atomic<bool> m_released{false};
  std::atomic<uint32_t> m_hasAudio{0};
  std::atomic<uint32_t> m_contextReady{0};
  std::atomic<uint16_t> m_session{0};
  std::atomic<uint32_t> m_recordTime{0};
  std::atomic<int32_t> m_contextId{0};
  // The running assistant started a recording (it may still be finishing it).
  std::atomic<bool> m_recorded{false};
  // A recording was asked of the running assistant and not answered yet: it may have
  // started one.
  std::atomic<bool> m_recordAsked{false};
  // Replies handled so far: the link thread counts them, Release waits on the count.
  std::mutex m_replyLock;
  std::condition_variable m_replied;
  uint64_t m_replies = 0;  // guarded by m_replyLock
  // Link thread only (and Release, once it stopped).
  uint32_t m_lastHeard = 0;
  uint32_t m_lastBeat = 0;
  uint16_t m_timeoutCount = 0;
  std::vector<uint16_t> m_openSessions;  // every session accepted and not yet closed

  std::mutex m_callbackLock;
  AcceptCallback m_acceptCallback;
  ResultCallback m_screenRecordCallback;
  ResultCallback m_createContextCallback;
  InputCallback m_inputCallback;

  WBASELIB::WLock m_inputLock;
  std::list<InputItem> m_inputs;  // guarded by m_inputLock

  std::mutex m_assistantLock;
  pid_t m_assistant = 0;  // guarded by m_assistantLock

  WBASELIB::WElementAllocator<Notice> m_pool{100};
  WBASELIB::WMsgQueue<Notice> m_queue{kQueueCapacity};
};

}  // namespace meetingcore
