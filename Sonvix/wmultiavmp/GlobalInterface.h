#pragma once
// The shared services of the module's media sessions and of the access connection,
// obtained once from the objects the application hands over, and one A/V play-sync
// clock per remote user.
//
// Initialize and Release run on the owner's thread while no session uses the object;
// GetPlaySyncTime may be called from any thread (m_lock guards the clock map).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "base/WLock.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/itimermanager.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace wmultiavmp {

// One play-out clock per remote user, shared by the user's audio and video.
using CAVPlaySyncTime = ::CAVPlaySyncTime;

class CGlobalInterface {
 public:
  CGlobalInterface() = default;
  virtual ~CGlobalInterface();
  CGlobalInterface(const CGlobalInterface&) = delete;
  CGlobalInterface& operator=(const CGlobalInterface&) = delete;

  // Each object may be null except the session manager object. Stops at the first
  // mandatory interface that cannot be had and returns that query's error; what was
  // obtained before stays until Release.
  HRESULT Initialize(IUnknown* framework, IUnknown* audioDevice, IUnknown* videoRenderManager,
                     IUnknown* vncRenderManager, IUnknown* sessionManager, sonvix::IJwpConnection* connection);
  void Release();
  // The access connection's own instance holds only a session manager (one reference).
  void SetSessionManager(ISessionManager2* manager);

  // The clock of a key (a source user id), made on first use; lives until Release.
  CAVPlaySyncTime* GetPlaySyncTime(const std::string& key);
  size_t GetPlaySyncTimeCount();

  sonvix::IJwpConnection* GetJwpConnection() const { return m_pJwpConnection; }
  IJwpAv* GetJwpAv() const { return m_pJwpAv; }
  ISessionManager2* GetSessionManager() const { return m_pSessionManager; }
  IAudioDevice* GetAudioDevice() const { return m_pAudioDevice; }
  IVideoRenderManager* GetVideoRenderManager() const { return m_pVideoRenderManager; }
  IVncRenderManager* GetVncRenderManager() const { return m_pVncRenderManager; }
  IInnerVncViewRM* GetVncInnerRenderManager() const { return m_pVncInnerRenderManager; }
  ITimerAllocator* GetTimerAllocator() const { return m_pTimerAllocator; }
  IConfigCenter* GetConfigCenter() const { return m_pConfigCenter; }

 private:
  sonvix::IJwpConnection* m_pJwpConnection = nullptr;
  IJwpAv* m_pJwpAv = nullptr;  // not owned
  ISessionManager2* m_pSessionManager = nullptr;
  IAudioDevice* m_pAudioDevice = nullptr;
  IVideoRenderManager* m_pVideoRenderManager = nullptr;
  IVncRenderManager* m_pVncRenderManager = nullptr;
  IInnerVncViewRM* m_pVncInnerRenderManager = nullptr;
  ITimerAllocator* m_pTimerAllocator = nullptr;
  IConfigCenter* m_pConfigCenter = nullptr;
  std::map<std::string, std::unique_ptr<CAVPlaySyncTime>> m_clocks;  // guarded by m_lock
  WBASELIB::WLock m_lock;
};

}  // namespace wmultiavmp
