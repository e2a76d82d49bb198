#include "clientcommon/meetingcore/MsgMgr.h"

#include <algorithm>
#include <atomic>

#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/main_loop.h"

// The hop to the main thread. Each queued delivery holds a reference, so a delivery
// that runs after the bus is gone finds no target and drops its record.
struct MsgMgr::Bridge {
  std::atomic<MsgMgr*> target;
  std::atomic<int64_t> refs{1};  // the bus's own
  explicit Bridge(MsgMgr* bus) : target(bus) {}
  void Release() {
    if (refs.fetch_sub(1) == 1) delete this;
  }
};

MsgMgr* MsgMgr::GetInstance() {
  static MsgMgr bus(platform::ProcessMainLoop());
  return &bus;
}

MsgMgr::MsgMgr(platform::MainLoop& loop) : m_loop(loop), m_bridge(new Bridge(this)) {}

MsgMgr::~MsgMgr() {
  m_bridge->target.store(nullptr);
  m_bridge->Release();
}

void MsgMgr::PostMsg(uint32_t msgId, uint64_t code, uint64_t param, void* pointer, uint64_t extra) {
  HandlerMsg* msg = m_pool.Alloc();
  if (!msg) {
    meetingcore::CoreLog("MsgMgr::PostMsg no memory for message %u.\n", msgId);
    return;
  }
  *msg = HandlerMsg{msgId, code, param, pointer, extra};
  m_bridge->refs.fetch_add(1);
  m_loop.Post(&MsgMgr::OnMainThread, m_bridge, msg);
}

void MsgMgr::OnMainThread(void* bridgePointer, void* msgPointer) {
  auto* bridge = static_cast<Bridge*>(bridgePointer);
  auto* msg = static_cast<HandlerMsg*>(msgPointer);
  if (MsgMgr* bus = bridge->target.load()) {
    // A record with id 0 is not delivered, but it still goes back to the pool.
    if (msg->msgId != 0)
      bus->HandleMsg(msg);
    else
      bus->m_pool.Free(msg);
  }
  bridge->Release();
}

void MsgMgr::RegisterHandler(MsgHandler* handler) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_handlers.push_back(handler);
}

void MsgMgr::UnregisterHandler(MsgHandler* handler) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

size_t MsgMgr::HandlerCount() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_handlers.size();
}

bool MsgMgr::HandleMsg(HandlerMsg* msg) {
  if (!msg) return false;
  if (msg->msgId == BUS_MSG_CALLBACK) {
    if (msg->code) reinterpret_cast<HandlerMsgCallback*>(msg->code)->OnHandlerMsg(msg);
  } else {
    WBASELIB::WAutoLock hold(&m_lock);
    const std::vector<MsgHandler*> snapshot = m_handlers;
    for (MsgHandler* handler : snapshot) {
      // Unregistered by an earlier handler of this delivery: it gets nothing more.
      if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end()) continue;
      handler->HandleMsg(msg);
    }
  }
  m_pool.Free(msg);
  return true;
}
