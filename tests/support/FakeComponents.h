#pragma once
// The fake component kit: the room's engine components ("AudioDevice", "VideoDevice",
// "VideoRenderManager", "VNCRenderManager", "MultiAVMP", "FileManager2",
// "MultiWhiteBoard", "MultiWBGraphicsHelper", "RemoteFileConvert", "VncHostMP",
// "VncViewMP", the host's "SystemSoundSource", the recorder's "ScreenRecorder" and "AudioGroup" of FakeRecordComponents.h,
// and the access connection "JwpConnection" of FakeJwpConnection.h)
// registered with the real
// framework under their real class ids, ahead of any real module, so that the core
// creates them through its component factory as it will create the real ones.
//
//   testsupport::FakeComponents kit;            // before the framework starts
//   kit.microphones = {L"Built-in", L"USB"};     // what each new component is made with
//   kit.FailCreation("VideoDevice#1");           // the second video device fails
//   kit.SetResult("AudioDevice.StartCapture", E_FAIL);
//   ... start the framework, run the core ...
//   kit.Trace().Calls();                         // "Kit.Create(AudioDevice)", "AudioDevice.StartCapture(1)", ...
//
// Every call of every fake, with its arguments and thread, goes into one ordered trace.
// The kit keeps a reference to everything it made, so the test can inspect components
// the core has released (RefCount() - 1 is what others still hold). One kit at a time.
//
// Threads: create and destroy on the test's thread; the fakes may be called from any.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "filetransfer/IFileManager.h"
#include "tests/support/FileManagerStubs.h"
#include "multiwhiteboard/IMultiWBGraphicsHelper.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "tests/support/FakeDongleAVEnv.h"
#include "tests/support/FakeJwpConnection.h"
#include "tests/support/FakeRecordComponents.h"
#include "tests/support/FakeRoomDevices.h"

namespace testsupport {

class FakeRenderManager final : public RenderManagerDefaults<IVideoRenderManager>, public FakeComponentBase,
                                public RenderEvents {
 public:
  explicit FakeRenderManager(std::string tag) : FakeComponentBase(std::move(tag)) {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) override;
  // A video view's render: as AddRender2.
  HRESULT AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) override {
    return AddRender2(window, notify, renderId, window);
  }
  HRESULT RemoveRender(uint32_t renderId) override {
    Forget(renderId);
    return Note("RemoveRender", std::to_string(renderId));
  }
  FAKE_RENDER_MANAGER_VIEW_OPERATIONS()
  // The screen-share view's parameter and option operations.
  HRESULT SetRenderRect(uint32_t renderId, const VideoRenderRect* rect) override;
  HRESULT SetDisplayMode(uint32_t renderId, int32_t mode) override {
    return Note("SetDisplayMode", std::to_string(renderId) + "," + std::to_string(mode));
  }
  FAKE_RENDER_MANAGER_STREAM_OPERATIONS()
  // The next `count` AddRender2 calls answer E_FAIL.
  void FailAddRender(int count) { m_addRenderFailures = count; }

 private:
  std::atomic<uint32_t> m_nextRender{1};
  std::atomic<int> m_addRenderFailures{0};
};

// Traces each operation as "MultiAVMP.<Operation>(<arguments>)"; a source or device
// argument is traced by its kit tag ("AudioDevice", "VideoDevice#1") or "0".
class FakeMultiAVMP final : public IMultiAVMP, public FakeComponentBase {
 public:
  FakeMultiAVMP() : FakeComponentBase("MultiAVMP") {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(sonvix::IJwpConnection* connection, IUnknown* audioDevice, IUnknown* videoRenderManager,
                     IUnknown* vncRenderManager, void* configCenter) override;
  HRESULT AddSourceDefault(uint8_t mediaType, const char* mediaId, IUnknown* source) override;
  HRESULT AddSource(uint8_t mediaType, const char* mediaId, IUnknown* source, int32_t sessionType) override;
  HRESULT RemoveSource(uint8_t mediaType, const char* mediaId) override;
  HRESULT RemoveAllSources() override { return Note("RemoveAllSources"); }
  // The next `count` AddSource calls answer E_FAIL.
  void FailAddSource(int count) { m_addSourceFailures = count; }
  HRESULT EnableWinSizeAdaptive(uint8_t mediaType, const char* mediaId, uint8_t enable) override;
  HRESULT EnableSend(uint8_t mediaType, const char* mediaId, uint8_t enable) override;
  HRESULT StartRecvMediaDefault(const char* userId, uint8_t mediaType, const char* mediaId,
                                uint32_t renderId) override;
  HRESULT StartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint32_t renderId,
                         int32_t sessionType) override;
  HRESULT StopRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId) override;
  HRESULT PauseRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint8_t pause) override;
  // Keeps the sink for the user, type and id; a null sink lets it go, a null one for
  // media type 0 every sink.
  HRESULT SetDataSink(const char* userId, uint64_t userData, uint8_t mediaType, const char* mediaId,
                      wmultiavmp::IMediaDataSink* sink) override;
  // The receive side: hands a frame to the sink kept for that user, type and id, as the
  // processor's threads do (any thread); false without one. Once SetDataSink has let a
  // sink go, no frame reaches it.
  bool Deliver(uint32_t userId, uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
               uint64_t sizeWord);
  // Answers `statistic`, which the test sets (all zero at first).
  HRESULT GetMediaStatistic(MediaStatistic* out) override {
    if (!out) return E_POINTER;
    *out = statistic;
    return Note("GetMediaStatistic");
  }
  HRESULT EnableReuseUdpPort(uint8_t enable) override { return Note("EnableReuseUdpPort", std::to_string(enable)); }
  HRESULT WriteMediaSample(const char* userId, uint8_t mediaType, const char* mediaId, const uint8_t* data,
                           uint32_t length) override;
  HRESULT SimulationLogin(const char* userId, uint8_t mediaType, const char* mediaId) override;
  HRESULT FlushRecvReport(const char* streamId) override;
  HRESULT GetSenderNetState(uint8_t mediaType, const char* mediaId, int32_t* loss, int32_t* rtt,
                            int32_t* jitter) override;
  HRESULT GetReceiverStatistic(const char* userId, uint8_t mediaType, const char* mediaId, int32_t* loss, int32_t* rtt,
                               int32_t* jitter, int32_t* frameRate, int32_t* kbps) override;
  HRESULT RestartRecvMedia(const char* streamId, const char* streamServer) override;
  HRESULT RerequestAllRecv(uint32_t unused1, uint32_t unused2) override;
  HRESULT StartRecvMediaByStream(const char* userId, uint8_t mediaType, const char* mediaId, const char* mediaOwner,
                                 uint32_t ignored, int32_t sessionType) override;

  MediaStatistic statistic{};

 private:
  std::atomic<int> m_addSourceFailures{0};
  std::mutex m_sinkLock;  // held while a frame is handed over
  std::map<std::tuple<std::string, uint8_t, std::string>, wmultiavmp::IMediaDataSink*> m_sinks;
};

// Traces "FileManager2.Initialize(<folder>,<tempFolder>)", "FileManager2.Login(<every
// argument in order, the user name, passwords and token each as "***", the
// notify as "notify" or "0">)" and "FileManager2.Logout()". Keeps the notify of the last
// Login, through which the test plays the file server's events, and that Login's
// secrets; a scripted login result is reported at once.
class FakeFileManager2 final : public FileManagerStubs, public FakeComponentBase {
 public:
  explicit FakeFileManager2(std::optional<uint32_t> loginResult)
      : FakeComponentBase("FileManager2"), m_loginResult(loginResult) {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(ISessionManager2* sessionManager, const wchar_t* folder, const wchar_t* tempFolder) override;
  HRESULT Login(uint16_t appId, const char* addrLink, const char* roomNodeId, int32_t terminalType, uint32_t roomId,
                int32_t loginType, const char* localNodeId, const wchar_t* userName, const char* userPassword,
                const char* roomPassword, const char* token, IFileListNotify* notify) override;
  HRESULT Logout() override;
  // Null before the first Login and after Logout.
  IFileListNotify* Notify() const { return m_notify; }
  // The last Login's user name, user password, room password and token (UTF-8).
  std::vector<std::string> LoginSecrets() const;

 private:
  std::optional<uint32_t> m_loginResult;
  IFileListNotify* m_notify = nullptr;
  mutable std::mutex m_secretLock;
  std::vector<std::string> m_secrets;  // guarded by m_secretLock
};

// Traces each operation as "MultiWhiteBoard.<Operation>(<arguments>)"; an object as
// "<type>:<id>", a GUID as its first 8 hex digits. Keeps the objects it is handed. Fires
// any notify slot on a thread of its own, as the core's dispatcher does; Destroy, like
// the core's, waits for a callback under way, stops the firing and forgets the notify,
// so that no callback follows it.
class FakeWhiteBoard final : public IWMultiWhiteBoard, public FakeComponentBase {
 public:
  using Callback = std::function<void(multiwhiteboard::IMultiWhiteBoardNotify*)>;
  FakeWhiteBoard() : FakeComponentBase("MultiWhiteBoard") {}
  ~FakeWhiteBoard() override;
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(ISessionManager2* sessionManager, IFileManager* fileManager) override;
  HRESULT Create(int32_t mode, const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                 const char* addrLink, const wchar_t* userDataPath, multiwhiteboard::IMultiWhiteBoardNotify* notify) override;
  HRESULT Destroy() override;
  HRESULT SetAccessMode(uint32_t mask, uint32_t how = 0) override {
    return Note("SetAccessMode", std::to_string(mask) + (how ? "," + std::to_string(how) : ""));
  }
  HRESULT SetWBFolder(const wchar_t* folder) override;
  HRESULT SetDefaultConvertDocOutType(int32_t type) override {
    return Note("SetDefaultConvertDocOutType", std::to_string(type));
  }
  // Traced as the GUID's first 8 hex digits, or "0".
  HRESULT SetParentGuid(const GUID* guid) override;
  const char* GetFileFilter(uint32_t flags) override {
    Note("GetFileFilter", std::to_string(flags));
    return "";
  }
  HRESULT SetDefaultDownloadPageCount(uint32_t count) override {
    return Note("SetDefaultDownloadPageCount", std::to_string(count));
  }
  // Answers the result set for "GetCount" (0: an idle whiteboard).
  uint32_t GetCount() override { return static_cast<uint32_t>(Note("GetCount")); }
  HRESULT Clear() override { return Note("Clear"); }
  HRESULT Close(uint32_t boardId) override { return Note("Close", std::to_string(boardId)); }
  // "Open(user,rights,path,width,height,length)"; answers the result set for "Open".
  uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* filePath, const uint32_t* size,
                uint32_t length) override;
  // "Open(user,rights,item:<file GUID head>)".
  uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM* item) override;
  HRESULT UploadDocument(uint32_t boardId, bool saveInServer) override {
    return Note("UploadDocument", std::to_string(boardId) + "," + std::to_string(saveInServer));
  }
  HRESULT SetBkColorIndex(uint32_t boardId, int32_t index) override {
    return Note("SetBkColorIndex", std::to_string(boardId) + "," + std::to_string(index));
  }
  HRESULT SetCurPage(uint32_t boardId, int32_t page) override {
    return Note("SetCurPage", std::to_string(boardId) + "," + std::to_string(page));
  }
  HRESULT SetCurZoom(uint32_t boardId, int32_t zoom) override {
    return Note("SetCurZoom", std::to_string(boardId) + "," + std::to_string(zoom));
  }
  HRESULT SetRotateAngle(uint32_t boardId, int32_t direction) override {
    return Note("SetRotateAngle", std::to_string(boardId) + "," + std::to_string(direction));
  }
  HRESULT SetScroll(uint32_t boardId, const multiwhiteboard::WBPoint* point) override;
  HRESULT SetActive(uint32_t boardId, bool active) override {
    return Note("SetActive", std::to_string(boardId) + "," + std::to_string(active));
  }
  HRESULT SetIndicator(uint32_t boardId, multiwhiteboard::WBPoint point) override {
    return Note("SetIndicator", std::to_string(boardId) + "," + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  // "AddObject(board,page,<type>:<id>)"; the object is kept (Objects).
  HRESULT AddObject(uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object) override;
  HRESULT ModifyObject(uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object) override;
  HRESULT DelObject(uint32_t boardId, int32_t page, uint32_t objectId) override {
    return Note("DelObject", std::to_string(boardId) + "," + std::to_string(page) + "," + std::to_string(objectId));
  }

  // The notify of the last Create, until Destroy.
  multiwhiteboard::IMultiWhiteBoardNotify* BoundNotify() const;
  // Runs the callback with the bound notify on a thread of its own and returns when it is
  // done; false, and nothing called, without a notify.
  bool Fire(const Callback& callback);
  // Calls the callback again and again on a thread of its own, until StopFiring or
  // Destroy; answers how many calls it made when stopped.
  void StartFiring(Callback callback);
  uint64_t StopFiring();
  // The objects AddObject and ModifyObject were handed, in order.
  std::vector<const multiwhiteboard::WBGraphicsObj*> Objects() const;

 private:
  HRESULT Keep(const char* operation, uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object);
  // Waits for a callback under way and forgets the notify.
  void Unbind();

  mutable std::mutex m_notifyLock;  // held while a callback runs
  multiwhiteboard::IMultiWhiteBoardNotify* m_notify = nullptr;  // guarded by m_notifyLock
  std::mutex m_firingLock;
  std::thread m_firing;             // guarded by m_firingLock
  std::atomic<bool> m_stop{false};
  std::atomic<uint64_t> m_fired{0};
  mutable std::mutex m_objectsLock;
  std::vector<std::unique_ptr<multiwhiteboard::WBGraphicsObj>> m_objects;  // guarded by m_objectsLock
};

// Traces "MultiWBGraphicsHelper.Initialize(board|0)".
class FakeWBGraphicsHelper final : public IMultiWBGraphicsHelper, public FakeComponentBase {
 public:
  FakeWBGraphicsHelper() : FakeComponentBase("MultiWBGraphicsHelper") {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(IWMultiWhiteBoard* whiteBoard) override { return Note("Initialize", whiteBoard ? "board" : "0"); }
  // The object operations: not traced, they make and edit nothing.
  HRESULT Destroy() override { return S_OK; }
  WBGraphicsObj* AllocEmptyWBGraphicsObj(uint32_t) override { return nullptr; }
  WBGraphicsObj* AllocWBGraphicsObj(const WBGraphicsObj*) override { return nullptr; }
  HRESULT FreeWBGraphincsObj(WBGraphicsObj**) override { return S_OK; }
  WBGraphicsObj* ModifyPointAttributes(WBGraphicsObj** o, const std::vector<multiwhiteboard::WBPoint>*, const uint32_t*,
                                       const uint32_t*) override {
    return o ? *o : nullptr;
  }
  WBGraphicsObj* ModifyLineAttributes(WBGraphicsObj** o, const int32_t*) override { return o ? *o : nullptr; }
  WBGraphicsObj* ModifyPlaneAttributes(WBGraphicsObj** o, const int32_t*, const uint32_t*, const int32_t*) override {
    return o ? *o : nullptr;
  }
  WBGraphicsObj* ModifyTextAttributes(WBGraphicsObj** o, const char*, const uint32_t*,
                                      const multiwhiteboard::WBLogFont*) override {
    return o ? *o : nullptr;
  }
  WBGraphicsObj* ModifyPictureAttributes(WBGraphicsObj** o, const char*, const uint32_t*, const uint32_t*) override {
    return o ? *o : nullptr;
  }
  int32_t GetDefaultLineStyle() override { return 0; }
  int32_t GetDefaultLineWidth() override { return 0; }
  HRESULT GetDefaultLineColor(uint32_t*) override { return S_OK; }
  int32_t GetDefaultFillMode() override { return 0; }
  int32_t GetDefaultFillStyle() override { return 0; }
  HRESULT GetDefaultFillColor(uint32_t*) override { return S_OK; }
  HRESULT GetDefaultTextColor(uint32_t*) override { return S_OK; }
  HRESULT GetDefaultFont(multiwhiteboard::WBLogFont*) override { return S_OK; }
};

// Traces each operation as "RemoteFileConvert.<Operation>(<arguments>)":
// "Initialize(files|0)", "Create(notify|0)", "Convert(<parent GUID head>,path,flag,
// format,value)", "Cancel(id)", "Destroy()". Convert answers the result set for
// "Convert" (0: none started). Fires any notify slot on a thread of its own; Destroy
// waits for a callback under way and forgets the notify.
class FakeRemoteFileConvert final : public IRemoteFileConvert, public FakeComponentBase {
 public:
  using Callback = std::function<void(IRemoteFileConvertNotify*)>;
  FakeRemoteFileConvert() : FakeComponentBase("RemoteFileConvert") {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(IFileManager* fileManager) override { return Note("Initialize", fileManager ? "files" : "0"); }
  HRESULT Create(IRemoteFileConvertNotify* notify) override;
  HRESULT Destroy() override;
  uint32_t Convert(const GUID* parent, const char* path, uint8_t saveInServer, const char* outputFormat,
                   uint32_t quality) override;
  HRESULT Cancel(uint32_t convertId) override { return Note("Cancel", std::to_string(convertId)); }

  IRemoteFileConvertNotify* BoundNotify() const;
  // As FakeWhiteBoard::Fire.
  bool Fire(const Callback& callback);

 private:
  mutable std::mutex m_notifyLock;  // held while a callback runs
  IRemoteFileConvertNotify* m_notify = nullptr;  // guarded by m_notifyLock
};

// Traces "VncHostMP.<Operation>(<arguments>)"; a GUID as its first 8 hex digits.
class FakeVncHost final : public IVncHostMP, public FakeComponentBase {
 public:
  FakeVncHost() : FakeComponentBase("VncHostMP") {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify, IMultiAVMP* multiAVMP,
                     IAudioDevice* audioDevice) override;
  HRESULT StartHost(const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                    const char* addrLink, void* hostParam) override;
  HRESULT StartHostJwp(void* hostParam) override;
  HRESULT SetHostConfig(const vnchost::VncHostConfig* config) override;
  HRESULT GetHostInfo(vnchost::VncHostConfig* config) override;
  HRESULT SetAudioVolume(int32_t volume) override { return Note("SetAudioVolume", std::to_string(volume)); }
  HRESULT GetAudioVolume(int32_t* volume) override;
  HRESULT StopHost() override { return Note("StopHost"); }
  HRESULT WriteH264Data(const uint8_t*, uint32_t length) override {
    return Note("WriteH264Data", std::to_string(length));
  }
  HRESULT WriteAudioData(const uint8_t*, uint32_t length) override {
    return Note("WriteAudioData", std::to_string(length));
  }
  HRESULT Reserved11() override { return HRESULT(0x80004001u); }
  HRESULT WriteH264Nals(const vnchost::VncHostNalList* nals) override;
  // Not traced: the tap is set from other threads. Calls run under the tap's lock, as the
  // real host's capture thread runs them.
  HRESULT SetShareOption(void* owner, VncShareFrameCallback callback) override;
  // Hands one picture to the tap as the capture thread would; false without a tap.
  bool DeliverFrame(const VncShareFrame& frame);

 private:
  vnchost::VncHostConfig m_config;
  std::mutex m_tapLock;
  void* m_tapOwner = nullptr;                  // guarded by m_tapLock
  VncShareFrameCallback m_tapCallback = nullptr;  // guarded by m_tapLock
};

// Traces "SystemSoundSource.Start(<avnet|0>,<audio|0>,<aec|0>,<mode>,<media id>)", "Stop()",
// "SetVolume(<level>)" and "WriteAudioData(<length>)". Like the real source, Start refuses
// (0x80004005) without a media processor or when started, else answers its scripted code
// and, on 0, adds itself to the processor as an audio source (1, media id, kind 2); Stop
// removes it again. The volume is kept in percent as the real one keeps it.
class FakeSystemSoundSource final : public ISystemSoundSource, public FakeComponentBase {
 public:
  FakeSystemSoundSource() : FakeComponentBase("SystemSoundSource") {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Start(IMultiAVMP* multiAVMP, IAudioDevice* audioDevice, ISystemSoundSourceAec* aec, int32_t shareMode,
                const char* mediaId) override;
  HRESULT Stop() override;
  int32_t SetVolume(int32_t level) override;
  int32_t GetVolume() override;
  int32_t WriteAudioData(const uint8_t* data, uint32_t length) override;

  bool Started() const { return m_started.load(); }
  // The echo hook of the last Start (not referenced).
  ISystemSoundSourceAec* EchoHook() const { return m_aec.load(); }

 private:
  std::mutex m_lock;
  std::atomic<bool> m_started{false};
  std::atomic<ISystemSoundSourceAec*> m_aec{nullptr};
  IMultiAVMP* m_multiAVMP = nullptr;  // guarded by m_lock
  std::string m_mediaId;              // guarded by m_lock
  std::atomic<int32_t> m_percent{100};
};

// "MediaGraber": a file's kinds come from its name: one holding "picture" has a picture
// (the grabber is its video source), "sound" a sound; "broken" is refused. Traces
// "MediaGraber.Open(<name>)", "Update(<value>)", "Close", "SetSourceType(<type>)",
// "SetParam(<id>,<int>)" and "EnableEncDataOutput(<0|1>)".
class FakeMediaGraber final : public IMediaGraber,
                              public IAudioEncSource,
                              public IVideoEncSource,
                              public FakeComponentBase {
 public:
  FakeMediaGraber() : FakeComponentBase("MediaGraber") {}
  HRESULT QueryInterface(REFIID iid, void** out) override { return NonDelegatingQueryInterface(iid, out); }
  uint32_t AddRef() override { return NonDelegatingAddRef(); }
  uint32_t Release() override { return NonDelegatingRelease(); }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Open(const wchar_t* file, MediaShareFileInfo* info) override;
  HRESULT Update(MediaShareFileInfo* info, int32_t value) override;
  void Close() override { Note("Close"); }
  HRESULT AddDataSink(IAudioDataSink*, uint64_t) override { return Note("AddDataSink"); }
  HRESULT RemoveDataSink(IAudioDataSink*) override { return Note("RemoveDataSink"); }
  HRESULT SetParam(uint32_t id, const void* value, uint32_t size) override;
  HRESULT GetParam(uint32_t, void*, uint32_t) override { return E_FAIL; }
  HRESULT SetSourceType(uint32_t type) override { return Note("SetSourceType", std::to_string(type)); }
  HRESULT EnableEncDataOutput(bool enable) override { return Note("EnableEncDataOutput", enable ? "1" : "0"); }
  HRESULT AdjustVideoParamByWndSize(const WndSize*, uint32_t) override { return S_OK; }
  HRESULT SetV0NetBitRate(uint32_t) override { return S_OK; }
  HRESULT ForceEncodeVideoKeyFrame() override { return S_OK; }
  HRESULT AddEncDataSink(IVideoEncDataSink*, uint64_t, int32_t) override { return S_OK; }
  HRESULT RemoveEncDataSink(IVideoEncDataSink*) override { return S_OK; }
  HRESULT SetV1NetBitrate(uint32_t, uint32_t) override { return S_OK; }
  HRESULT AdjustSpatialLayer() override { return S_OK; }
};

// "VncViewMP#0", "#1", ... Traces "<Tag>.<Operation>(<arguments>)"; its state's two
// window bindings are set until SetConfig clears them, traced as "SetConfig(<window>,<view>)"
// with 1 for a binding that is set.
class FakeVncView final : public IVncViewMP, public FakeComponentBase {
 public:
  explicit FakeVncView(std::string tag) : FakeComponentBase(std::move(tag)) {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify) override;
  HRESULT StartView(const GUID& serverGuid, uint32_t localUserId, uint32_t viewedUserId, uint32_t checkCode,
                    uint16_t appId, const char* addrLink, void* viewParam) override;
  HRESULT StopView() override { return Note("StopView"); }
  HRESULT GetViewState(VncViewState* out) override;
  HRESULT SetConfig(const VncViewState* state) override;
  HRESULT SetRenderCallback(int32_t, VNCRenderSink*) override { return Note("SetRenderCallback"); }
  HRESULT StartNoNetView(const VncViewState*) override { return Note("StartNoNetView"); }
  HRESULT WriteVncData(const uint8_t*, uint32_t) override { return Note("WriteVncData"); }
  HRESULT SetRawCallback(ICommonDataSink*) override { return Note("SetRawCallback"); }
  // Not traced: the share registers its frame hand-off with every view it starts.
  HRESULT RegisterRawCallback(void*, VNCFrameCallback) override { return S_OK; }
  HRESULT GetRemoteScreenInfo(VNCScreenInfo*) override { return Note("GetRemoteScreenInfo"); }
  bool PostViewMessage(uint32_t, uint64_t, uint64_t) override { return Note("PostViewMessage") == S_OK; }

 private:
  std::mutex m_stateLock;
  static VncViewState InitialState() {
    VncViewState state;
    state.pWindow = reinterpret_cast<void*>(uintptr_t(1));
    state.pView = reinterpret_cast<void*>(uintptr_t(2));
    return state;
  }
  VncViewState m_state = InitialState();
};

// Every start ("start <id>") and stop ("stop <id>") of a participant's audio (media
// type 1) that the fake media processor was asked for, in the order of the trace.
std::vector<std::string> AudioReceptionOf(const ComponentTrace& trace);

class FakeComponents {
 public:
  // Registers the kit's module for the framework's next start-up.
  FakeComponents();
  // Unregisters it and releases the kit's own references.
  ~FakeComponents();
  FakeComponents(const FakeComponents&) = delete;
  FakeComponents& operator=(const FakeComponents&) = delete;

  ComponentTrace& Trace() { return m_trace; }

  // What each new component is made with.
  std::vector<std::wstring> microphones{L"Microphone 0"};
  std::vector<std::wstring> speakers{L"Speaker 0"};
  std::vector<std::wstring> cameras{L"Camera 0"};
  std::vector<int32_t> cameraIds;  // empty: the positions
  // The built-in "ScreenRecorder" answers instead of the kit's (set before the
  // framework starts).
  bool realScreenRecorder = false;
  // The real "FileManager2" answers instead of the kit's, when its module is registered
  // (set before the framework starts).
  bool realFileManager = false;
  // The real "MultiWhiteBoard", "MultiWBGraphicsHelper" and "RemoteFileConvert" answer
  // instead of the kit's, when their module is registered (set before the framework starts).
  bool realWhiteBoard = false;
  // The real "VideoRenderManager", "MultiAVMP" and "JwpConnection" answer instead of the
  // kit's, when their modules are registered (set before the framework starts): the
  // room's videos then come from stream servers and are drawn.
  bool realMediaPath = false;
  // The real "VideoDevice" answers instead of the kit's, when its module is registered
  // (set before the framework starts): the local cameras are then the process's camera
  // backend's.
  bool realVideoDevice = false;
  // The kit's "AVEnv", which answers the dongle device manager, instead of the real one
  // (set before the framework starts).
  bool dongleAVEnv = false;
  // The real "VncHostMP" and "VncViewMP" answer instead of the kit's, when their module
  // is registered (set before the framework starts): desktop shares then go through the
  // room's screen-share server.
  bool realScreenShare = false;
  // The real "JwpConnection" answers instead of the kit's, when its module is registered
  // (set before the framework starts): the online service then signs in at a real access
  // point.
  bool realAccessConnection = false;
  // How long each new screen recorder's StartRecord works (ms).
  uint32_t screenRecorderStartMs = 0;
  // What follows the accepted calls of each access connection made from now on.
  JwpConnectionScript jwpScript;
  // The file server's login result each new file manager reports at Login (none: no answer).
  std::optional<uint32_t> fileLoginResult = 0;
  // Creation of that component fails: "AudioDevice", or "VideoDevice#2" (the third one).
  void FailCreation(const std::string& name) { m_failing.insert(name); }
  void ClearFailures() { m_failing.clear(); }
  // What a failed creation answers.
  HRESULT creationFailure = E_FAIL;
  // "<Tag>.<Operation>" answers `code` in every component made from now on.
  void SetResult(const std::string& call, HRESULT code) { m_results.emplace_back(call, code); }
  // The same from a JSON script (names in UTF-8; every member optional):
  //   {"microphones": ["Built-in", "USB"], "speakers": [...], "cameras": [...],
  //    "cameraIds": [3, 7], "fail": ["VideoDevice#1"],
  //    "results": {"AudioDevice.StartCapture": -2147467259, "JwpConnection.JoinGroup": 2},
  //    "jwp": {"loginResult": 0, "gatewayResult": 0, "joinResult": 0, "leaveResult": 0,
  //            "logoutResult": 0},   (null: no callback follows)
  //    "realFileManager": true}
  // False, with the reason in *error and nothing changed, for a text that is not such
  // an object.
  bool LoadScript(const std::string& json, std::string* error);
  // A kit with the script of a file loaded; null, with the reason in error, when the file
  // cannot be read or its script not loaded.
  static std::unique_ptr<FakeComponents> FromScriptFile(const std::string& path, std::string* error);

  // What the kit made, in order (null or empty before).
  FakeAudioDevice* Audio() const;
  std::vector<FakeVideoDevice*> Videos() const;
  FakeRenderManager* RenderManager(const std::string& tag) const;
  FakeMultiAVMP* MultiAVMP() const;
  FakeFileManager2* FileManager() const;
  // Every file manager made, in order.
  std::vector<FakeFileManager2*> FileManagers() const;
  FakeWhiteBoard* WhiteBoard() const;
  FakeWBGraphicsHelper* GraphicsHelper() const;
  FakeRemoteFileConvert* FileConvert() const;
  FakeVncHost* VncHost() const;
  // The first sound source made, or null.
  FakeSystemSoundSource* SoundSource() const;
  // Every screen recorder and audio group made, in order.
  std::vector<FakeScreenRecorder*> ScreenRecorders() const;
  std::vector<FakeAudioGroup*> AudioGroups() const;
  // Every viewer made, in order.
  std::vector<FakeVncView*> VncViews() const;
  // The last "AVEnv" made, or null.
  FakeDongleAVEnv* DongleAVEnv() const;
  // Every component made whose references are not all given back yet, besides the kit's.
  std::vector<std::string> StillHeld() const;
  // "JwpConnection#0", "#1", ... in the order made.
  std::vector<FakeJwpConnection*> JwpConnections() const;

  // Called by the module: a new component for the class name, or null.
  FakeComponentBase* Make(const std::string& name);

 private:
  ComponentTrace m_trace;
  std::set<std::string> m_failing;
  std::vector<std::pair<std::string, HRESULT>> m_results;
  std::vector<FakeComponentBase*> m_made;  // one reference each
  int m_videoCount = 0;
  int m_jwpCount = 0;
  int m_viewCount = 0;
};

}  // namespace testsupport
