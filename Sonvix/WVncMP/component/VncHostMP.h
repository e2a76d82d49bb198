#pragma once
// "VncHostMP": shares the desktop with the viewers behind a relay. It runs an RFB server
// on the desktop with one reverse connection whose bytes travel as VNC media messages,
// either on a session of its own to the relay (StartHost, logged in with HostLogin) or
// through the media sender (StartHostJwp, the sender's events stand for the login). A
// worker thread does all RFB work, handles the session events, the relay's feedback and
// paces the update requests. The viewers' input waits in a bounded queue and reaches the
// display a share per pass of the worker, so a flood of it (wheel steps are each a click)
// delays the frame steps by one share at most.
// Threads: callers enter IVncHostMP and IAvmpVncSource from any thread; session
// callbacks only post to the worker. m_cfgLock guards the configuration and the flags
// callers and the worker share; m_recvLock the media sender's received messages.
// m_audioLock orders the starts and stops of the sound share (callers and worker);
// m_imageLock guards GetImage's buffer. Notifications (codes 1, 2, 3, 4, 8) are called
// on the worker.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/WVncMP/IImageGetter.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/IVncMPMsgReader.h"
#include "Sonvix/WVncMP/IVncMPMsgWriter.h"
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/component/WindowAecImpl.h"
#include "Sonvix/WVncMP/host/HostFlowControl.h"
#include "Sonvix/WVncMP/host/HostH264Buffer.h"
#include "Sonvix/WVncMP/host/HostInputQueue.h"
#include "Sonvix/WVncMP/host/VNCHostConnection.h"
#include "Sonvix/WVncMP/host/VNCHostSocket.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "rfb/SDesktop.h"
#include "rfb/VNCServerST.h"

namespace vnchost {

enum : uint32_t {
  kNotifyLoggedIn = 1,
  kNotifyLoginFailed = 2,
  kNotifyBye = 3,
  kNotifyWorkerEnded = 4,
  kNotifyParams = 8,
};

// The main display as GetImage copies it: its size now, and a copy at that size into
// BGRA rows of width * 4 bytes (false when it cannot be read, or is no longer that size).
struct ScreenImageSource {
  std::function<rfb::Point()> size;
  std::function<bool(uint8_t* pixels, int width, int height)> copy;
  // Sets where each captured picture also goes (SetShareOption).
  std::function<void(void* owner, VncShareFrameCallback callback)> tap;
};

class CVncHostMP : public IVncHostMP,
                   public IImageGetter,
                   public FRAMEWORKSDK::CFrameUnknown,
                   public WBASELIB::WThread,
                   public rfb::VNCServerST,
                   public vncmp::IVncMPMsgReader,
                   public vncmp::IVncMPMsgWriter,
                   public wmultiavmp::IAvmpVncSource {
 public:
  enum : uint32_t { kMsgSessionEvent = 1100, kMsgGeometry = 1101, kMsgWake = 1106 };
  // The worker's clock in ms; tests drive it.
  using Clock = std::function<uint64_t()>;
  // The desktop's shared rectangle follows the configuration (empty: all of it).
  using SetDesktopRect = std::function<void(const rfb::Rect&)>;

  // With a factory the host makes its sound source ("SystemSoundSource"); without one it
  // shares no sound.
  CVncHostMP(IUnknown* outer, IComponentFactory* componentFactory, std::unique_ptr<rfb::SDesktop> sharedDesktop,
             SetDesktopRect setRect, ScreenImageSource screenImage = {});
  ~CVncHostMP() override;

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return GetOwner()->AddRef(); }
  uint32_t Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IVncHostMP
  HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify, IMultiAVMP* multiAVMP,
                     IAudioDevice* audioDevice) override;
  HRESULT StartHost(const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                    const char* addrLink, void* hostParam) override;
  HRESULT StartHostJwp(void* hostParam) override;
  HRESULT SetHostConfig(const VncHostConfig* config) override;
  HRESULT GetHostInfo(VncHostConfig* config) override;
  HRESULT SetAudioVolume(int32_t volume) override;
  HRESULT GetAudioVolume(int32_t* volume) override;
  HRESULT StopHost() override;
  HRESULT WriteH264Data(const uint8_t* data, uint32_t length) override;
  HRESULT WriteAudioData(const uint8_t* data, uint32_t length) override;
  HRESULT Reserved11() override { return HRESULT(0x80004001u); }
  HRESULT WriteH264Nals(const VncHostNalList* nals) override;
  // Any thread: the desktop's frame tap; E_NOTIMPL for a desktop without one.
  HRESULT SetShareOption(void* owner, VncShareFrameCallback callback) override;

  // IImageGetter
  uint8_t* GetImage() override;

  // IAvmpVncSource (the media sender's threads)
  HRESULT AddSender(wmultiavmp::IAvmpVncSender* sender) override;
  HRESULT RemoveSender(wmultiavmp::IAvmpVncSender* sender) override;
  HRESULT Notify(uint32_t code, const uint8_t* data, uint32_t length) override;

  // The processor's reader and writer (worker)
  void OnHostLoginRep(const uint8_t* identifier, uint32_t value, uint16_t result, uint8_t version) override;
  void OnHostBye(const uint8_t* identifier, uint32_t userId) override;
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t* data, uint32_t length) override;
  void OnFeedBack(uint16_t total, uint16_t weak, uint16_t delay, uint16_t netFlowCmd) override;
  int32_t SendData(const uint8_t* data, uint32_t length) override;
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }

  int ThreadProcEx() override;

  void SetClock(Clock clock) { m_clock = std::move(clock); }
  // For tests: whether a connection exists and how many were made.
  bool HasConnection() const { return m_hasConnection.load(); }
  int ConnectionsMade() const { return m_connectionsMade.load(); }
  // Viewers' input deliveries dropped because the display was that far behind.
  uint64_t InputDropped() const { return m_inputDropped.load(); }

  // Input waiting for the display: what the host keeps, and what it hands over per turn
  // before its frame step.
  static constexpr size_t kInputQueueBytes = 256 * 1024;
  static constexpr size_t kInputQueueDeliveries = 4096;
  static constexpr int kInputMessagesPerTurn = 128;
  bool AudioShared() const { return m_bAudioShared.load(); }
  const WindowAecImpl& EchoHook() const { return m_aec; }

 private:
  uint64_t Now() const { return m_clock ? m_clock() : uint64_t(WBASELIB::WGetTickCount()); }
  void SendNotify(uint32_t code, uint64_t p1 = 0, uint64_t p2 = 0);
  void StoreConfig(const VncHostConfig& config, bool starting);
  VncHostConfig ConfigCopy();
  void HandleSessionMessage(uint64_t value);
  void HandleSessionEvent(const SESSION_EVENT2* event);
  void CheckGeometry();
  void FrameStep(uint32_t* waitMs);
  void DropConnection();
  // Hands the display at most one turn's share of the waiting input.
  void DrainInput();
  void CloseOwnSession();
  void StartAudioShare();
  void StopAudioShare();
  static int SessionNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                           const WBASE_NOTIFY* notify);

  ISessionManager2* m_pSessionManager = nullptr;
  WBASE_NOTIFY m_notify;
  IMultiAVMP* m_pMultiAVMP = nullptr;
  IAudioDevice* m_pAudioDevice = nullptr;
  std::unique_ptr<rfb::SDesktop> m_desktop;
  SetDesktopRect m_setDesktopRect;
  Clock m_clock;

  vncmp::CVncMPMsgProcessor m_processor;
  HostH264Buffer m_h264;
  HostFlowControl m_flow;

  WBASELIB::WLock m_cfgLock;
  VncHostConfig m_config;          // guarded by m_cfgLock
  bool m_bConfigPending = false;   // guarded by m_cfgLock: the connection has not seen it
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bLoggedIn{false};
  std::atomic<bool> m_bJwpMode{false};
  std::atomic<bool> m_bAudioShared{false};  // written under m_audioLock

  WBASELIB::WLock m_audioLock;
  ISystemSoundSource* m_pSoundSource = nullptr;  // one reference, from construction
  WindowAecImpl m_aec;

  WBASELIB::WLock m_imageLock;
  ScreenImageSource m_screenImage;
  std::vector<uint8_t> m_image;  // guarded by m_imageLock; freed at stop

  uint8_t m_identifier[16] = {};
  uint32_t m_dwLocalUserID = 0;
  uint32_t m_dwCheckCode = 0;
  uint16_t m_wAppID = 0;
  std::atomic<uint16_t> m_wSessionID{0};
  uint8_t m_nVersion = 0;

  // Worker only.
  rfb::Rect m_desktopRect;
  bool m_bGeometryKnown = false;
  rfb::Rect m_requestRect;
  uint16_t m_sessionEventsLeft = 0;  // the session whose last turn left events unread
  // The viewers' input waiting for the display; the front delivery is in the connection's
  // in-stream once m_inputStarted.
  HostInputQueue m_input{kInputQueueBytes, kInputQueueDeliveries};
  bool m_inputStarted = false;
  uint64_t m_inputDropsLogged = 0;  // dropped deliveries at the last log line
  uint32_t m_inputDropsLoggedAt = 0;

  WBASELIB::WLock m_senderLock;
  wmultiavmp::IAvmpVncSender* m_pSender = nullptr;  // guarded by m_senderLock
  WBASELIB::WLock m_recvLock;
  std::deque<std::vector<uint8_t>> m_received;  // guarded by m_recvLock

  std::unique_ptr<CVNCHostSocket> m_socket;
  CVNCHostConnection* m_conn = nullptr;  // owned by the server
  std::atomic<bool> m_hasConnection{false};
  std::atomic<int> m_connectionsMade{0};
  std::atomic<uint64_t> m_inputDropped{0};
};

}  // namespace vnchost
