#pragma once
// Puts local and remote video into views through one of the room's render managers and
// brings the manager's render events (message 200) back to a target on the main thread.
// The managers belong to the container; the adaptor keeps a plain pointer.
//
// Every live adaptor is in one process-wide registry under one lock. The render callback
// looks its adaptor up and hands the event to the main queue under that lock, and
// destroy (or destruction) leaves the registry under it: no event is handed over for an
// adaptor that has left. The render carries the registration's serial number, not the
// adaptor's address, so a late event of a freed adaptor never reaches another adaptor
// allocated at the same address. An event already handed over runs later against the
// weakly held target.
//
// Threads: main thread; the render callback on the render manager's threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "base/WBaseNotify.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/models/MediaParamObjects.h"

class VideoRenderManagerAdaptor {
 public:
  // The action performed on the target with each event: a dictionary of "nMsgID",
  // "wParam", "lParam" and "dwReserved".
  using Action = std::function<void(NSObject& target, const NSDictionary& event)>;

  // Where the adaptor finds the room's render managers; by default the container's.
  struct Managers {
    std::function<IVideoRenderManager*(int32_t index)> local;
    std::function<IVideoRenderManager*()> remote;
    std::function<bool()> localPerIndex;  // the container's per-index local render flag
    static Managers container();
  };

  VideoRenderManagerAdaptor() = default;
  ~VideoRenderManagerAdaptor();
  VideoRenderManagerAdaptor(const VideoRenderManagerAdaptor&) = delete;
  VideoRenderManagerAdaptor& operator=(const VideoRenderManagerAdaptor&) = delete;

  // Null when there is no such manager; the adaptor is registered otherwise.
  static std::unique_ptr<VideoRenderManagerAdaptor> initForLocalRenderManagerWithIndex(
      uint64_t index, const Managers& managers = Managers::container());
  static std::unique_ptr<VideoRenderManagerAdaptor> initForRemoteRenderManager(
      const Managers& managers = Managers::container());
  // Drops the manager and leaves the registry; later operations answer 0.
  void destroy();

  int64_t addRender(void* view, uint32_t* renderId, std::weak_ptr<NSObject> target, Action action);
  int64_t removeRender(uint32_t renderId);
  int64_t write(uint32_t renderId, const uint8_t* data, uint32_t length);
  int64_t setRenderPos(uint32_t renderId, const NSRect& rect);
  int64_t show(uint32_t renderId, bool show);
  // Texts reach the render as at most 255 characters, terminated.
  int64_t showText(uint32_t renderId, const std::string& text);
  int64_t showText2(uint32_t renderId, const std::string& text, uint32_t color, int32_t num, int32_t den,
                    int32_t xPos, int32_t yPos);
  int64_t showText3(uint32_t renderId, int32_t textIndex, const std::string& text, uint32_t color, int32_t num,
                    int32_t den, int32_t xPos, int32_t yPos);
  int64_t onDraw(uint32_t renderId);
  int64_t savePicture(uint32_t renderId, const std::string& filePath);
  int64_t getState(uint32_t renderId, VideoRender_StateObj* state);
  int64_t setDisplayMode(uint32_t renderId, int32_t mode);
  int64_t readLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* size);
  int64_t setRenderWnd(uint32_t renderId, void* view);
  // Every decoded picture of the render goes to data with user (ReceivedPictureSink.h).
  int64_t setRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data);
  int64_t setSyncTime(uint32_t renderId, IPlaySyncTime* syncTime);
  int64_t pauseRender(uint32_t, bool) { return 0; }

  bool bLocalVideo() const { return m_local; }
  uint64_t renderIndex() const { return m_renderIndex; }
  IVideoRenderManager* videoRenderManager() const { return m_manager; }

  // The manager's event callback (message, wParam, lParam, dwReserved, the adaptor's
  // registration serial): always answers 1.
  static int RenderCallback(uint32_t message, uint64_t wParam, uint64_t lParam, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* notify);
  // Live adaptors (tests).
  static size_t registeredCount();

 private:
  void registerSelf();
  void unregisterSelf();
  // The manager while the container still has it, else null.
  IVideoRenderManager* stillPresentManager() const;

  bool m_local = false;
  uint64_t m_renderIndex = 0;
  IVideoRenderManager* m_manager = nullptr;  // not owned; null after destroy
  uint64_t m_serial = 0;                     // the registry's number for this adaptor
  Managers m_managers;
  // Written under the registry lock: the render threads read them there.
  std::weak_ptr<NSObject> m_target;
  Action m_action;
  WBASE_NOTIFY m_notify;
};
