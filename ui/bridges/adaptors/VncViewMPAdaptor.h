#pragma once
// Views another user's shared desktop through the container's viewer and brings the
// viewer's events back: the remote desktop's size to the screen-share view's delegate,
// the connection state to the data area's reset flag, both on the main thread.
//
// Threads: main thread; the viewer callback on the viewer's thread. One process-wide
// viewer lock guards the live adaptors, each one's stopped mark and viewer pointer. A
// size event is dispatched under it; stopView marks the adaptor stopped and takes the
// viewer under it, then stops the viewer outside it, so a stop never waits for a viewer
// thread that waits for the lock, and a size event past the lock finds the adaptor
// stopped. The viewer carries the adaptor's registration serial, not its address, so a
// late event of a freed adaptor never reaches another allocated at the same address.
#include <cstdint>
#include <functional>
#include <memory>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "base/WBaseNotify.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/VNCViewDelegate.h"
#include "ui/foundation/models/VNCViewConfigObj.h"

class VncViewMPAdaptor {
 public:
  // How the adaptor starts and stops a viewer; by default through the container.
  struct Viewers {
    std::function<IVncViewMP*(uint32_t userId, const VncViewState& config, const WBASE_NOTIFY* notify)> start;
    std::function<void()> stop;
    std::function<bool()> isTunnelMode;
    static Viewers container();
  };

  explicit VncViewMPAdaptor(Viewers viewers = Viewers::container());
  ~VncViewMPAdaptor();
  VncViewMPAdaptor(const VncViewMPAdaptor&) = delete;
  VncViewMPAdaptor& operator=(const VncViewMPAdaptor&) = delete;

  // Record and object; the object keeps its own views and nZoomPercent. NO for nil.
  static bool CPPTOOC(const VncViewState& record, VNCViewConfigObj* object);
  static bool OCTOCPP(const VNCViewConfigObj* object, VncViewState* record);

  // Non-zero when a viewer component was made.
  int64_t startView(uint64_t userId, const VNCViewConfigObj* config, std::weak_ptr<VNCViewDelegate> delegate);
  int64_t stopView();
  int64_t setConfig(const VNCViewConfigObj* config);
  bool getConfig(VNCViewConfigObj* config);
  // Main thread: the size [width, height] to the delegate.
  void onVncNotifyCallBack(const NSArray& size);

  IVncViewMP* vncViewMP() const;
  std::weak_ptr<VNCViewDelegate> delegate_CallBack() const { return m_delegate; }

  // The viewer's event callback (message 207; `user` is the adaptor's registration
  // serial): 0 when a size event finds no view.
  static int ViewerCallback(uint32_t message, uint64_t wParam, uint64_t lParam, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* notify);

 private:
  Viewers m_viewers;
  std::weak_ptr<VNCViewDelegate> m_delegate;  // main thread
  IVncViewMP* m_viewer = nullptr;             // guarded by the viewer lock; not owned
  bool m_stopped = false;                     // guarded by the viewer lock
  const uint64_t m_serial;                    // the registry's number for this adaptor
  WBASE_NOTIFY m_notify;
};
