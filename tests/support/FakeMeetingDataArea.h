#pragma once
// The meeting window's data area for tests: item controllers the test sets, and the
// viewer-reset flag with the thread that last set it.
//
// Threads: controllers are read from any thread (under a lock); the flag is set wherever
// the caller sets it, which the test checks.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/bridges/window/MeetingDataArea.h"

namespace testsupport {

// A screen-share item controller showing one viewer adaptor.
class FakeVncViewCtrl final : public NSObject, public VncShareItem {
 public:
  explicit FakeVncViewCtrl(VncViewMPAdaptor* adaptor) : m_adaptor(adaptor) {}
  VncViewMPAdaptor* vncViewMPAdaptor() const override { return m_adaptor; }

 private:
  VncViewMPAdaptor* m_adaptor;
};

class FakeMeetingDataArea final : public IMeetingDataArea {
 public:
  std::map<int64_t, std::shared_ptr<NSObject>> dic_MeetingDataCtrls() const override {
    std::lock_guard<std::mutex> hold(m_lock);
    auto snapshot = m_controllers;
    // As a tab closing on the main thread just after the snapshot: it holds the last reference.
    if (m_dropAfterSnapshot) m_controllers.clear();
    return snapshot;
  }
  // The next snapshots leave the area empty, as though every tab closed right after.
  void dropAfterSnapshot() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_dropAfterSnapshot = true;
  }
  void setIsNeedResetVnc(bool reset) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_needReset = reset;
    m_resetThread = std::this_thread::get_id();
    ++m_resetCalls;
  }
  // Any thread.
  void setController(int64_t id, std::shared_ptr<NSObject> controller) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_controllers[id] = std::move(controller);
  }
  bool needReset() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_needReset;
  }
  std::thread::id resetThread() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_resetThread;
  }
  int resetCalls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_resetCalls;
  }

 private:
  mutable std::mutex m_lock;
  mutable std::map<int64_t, std::shared_ptr<NSObject>> m_controllers;  // guarded by m_lock
  bool m_dropAfterSnapshot = false;                                    // guarded by m_lock
  bool m_needReset = false;                                     // guarded by m_lock
  std::thread::id m_resetThread;                                // guarded by m_lock
  int m_resetCalls = 0;                                         // guarded by m_lock
};

}  // namespace testsupport
