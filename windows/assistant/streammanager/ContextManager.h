#pragma once
// streammanager::ContextManager answers every request of the link: it owns the screen
// recorder (4096, 4098, 4099) and the live-push contexts (4100 to 4104), and answers
// the heartbeat (4105). Context handles count up from 10001, one per 4100, failed ones
// included; a handle is never used twice in a process.
//
// Threads: the stream manager's worker makes every call, one request at a time. m_lock
// guards the context table, which tests may read from their own thread. A stopped
// recording is finished (encoders flushed, file closed) on a thread of its own, so the
// worker goes on answering meanwhile; the destructor waits for those threads.
#include <tinyxml.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/WLock.h"
#include "windows/assistant/streammanager/Context.h"
#include "windows/assistant/streammanager/ScreenRecord.h"

class IComponentFactory;
class ISessionManager2;
class IMemoryAllocator;

namespace streammanager {

class StreamManager;

// Who asked for a context: kept for every context made until the manager ends.
struct HandleSession {
  int32_t handle = 0;
  uint16_t sessionId = 0;
};

class ContextManager {
 public:
  static constexpr int32_t kFirstContextHandle = 10001;
  static constexpr uint16_t kContextInitFailed = 30000;
  static constexpr uint16_t kNoContext = 30001;
  static constexpr uint16_t kOutputFailed = 30014;
  static constexpr uint16_t kNoOutputContext = 30015;

  ContextManager(IComponentFactory* factory, ISessionManager2* sessions, StreamManager* owner,
                 IMemoryAllocator* allocator, uint32_t port);
  ~ContextManager();
  ContextManager(const ContextManager&) = delete;
  ContextManager& operator=(const ContextManager&) = delete;

  void HandleRequest(uint16_t commandId, TiXmlElement* request, uint16_t sessionId);
  // Sends the element on that session, printed compactly; nothing without a session.
  void SendResponse(uint16_t sessionId, TiXmlElement* reply);

  std::shared_ptr<Context> GetContext(int32_t handle);
  bool DeleteContextByHandle(int32_t handle);

  // For tests and status.
  std::vector<int32_t> ContextHandles();
  ScreenRecord* screenRecord() const { return m_recorder.get(); }

 private:
  void OnScreenRecord(TiXmlElement* request, uint16_t sessionId);
  void OnRecordOperation(TiXmlElement* request, uint16_t sessionId);
  void OnRecordTime(uint16_t sessionId);
  void CreateContext(TiXmlElement* request, uint16_t sessionId);
  void CreateContextResponse(uint16_t sessionId, int32_t handle, int32_t result);
  void CreateInput(TiXmlElement* request, uint16_t sessionId);
  void RemoveInput(TiXmlElement* request, uint16_t sessionId);
  void SetOutParam(TiXmlElement* request, uint16_t sessionId);
  void DestoryContext(TiXmlElement* request);
  // Hands the recording to a thread of its own that stops and releases it.
  void FinishRecording(std::unique_ptr<ScreenRecord> recorder);
  // Joins the finishing threads that are done; all of them when `all`.
  void JoinFinished(bool all);
  // Replies with the id and the named integer fields, in order.
  void Reply(uint16_t sessionId, uint16_t id, std::initializer_list<std::pair<const char*, int32_t>> fields);

  IComponentFactory* m_factory;
  ISessionManager2* m_sessions;
  StreamManager* m_owner;
  IMemoryAllocator* m_allocator;
  const uint32_t m_port;
  std::unique_ptr<ScreenRecord> m_recorder;
  // The record time of the last stopped recording, answered until the next one starts.
  uint64_t m_stoppedRecordTime = 0;
  struct Finishing {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Finishing> m_finishing;
  int32_t m_lastHandle = kFirstContextHandle - 1;
  WBASELIB::WLock m_lock;
  std::map<int32_t, std::shared_ptr<Context>> m_contexts;  // guarded by m_lock
  std::vector<HandleSession> m_handleSessions;
};

}  // namespace streammanager
