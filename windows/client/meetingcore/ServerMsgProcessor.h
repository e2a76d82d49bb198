#pragma once
// The client's end of one framework session to one server: opens and closes it, sends
// commands on it, and turns every session event into a SessionData record. Events are
// pulled and parsed on a pump with a thread of its own; each record then reaches the
// owner's callback on the application pump's thread.
//
// Threads: Init, Create1/2, Closed, SetCallback and the destructor on the application
// pump's thread; SendData and SendProtocolMsg from any thread (the packer's lock
// serialises them). The event processor runs on the own pump's thread only; the callback
// is replaced and called on the application pump's thread only. A record belongs to the
// own pump's thread until posted, to the application pump's thread afterwards; records
// still queued when the processor goes are freed by it (m_recordsLock guards that list).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/SessionData.h"
#include "windows/client/meetingcore/SessionMsg.h"

class ISessionManager2;
class IMsgPumpFactory;
class TiXmlElement;

namespace meetingcore {

// (event type, record): the record is freed when the callback returns.
using SessionCallback = std::function<void(int, SessionData*)>;

class ServerMsgProcessor : public commonutil::IMsgHandler {
 public:
  static constexpr uint32_t kMsgSessionEvents = 10000;  // own pump: a session has events waiting
  static constexpr uint32_t kMsgSessionRecord = 1003;   // application pump: one record for the owner

  // Takes ownership of the event processor.
  explicit ServerMsgProcessor(ISessionEventProcess* process);
  ~ServerMsgProcessor() override;
  ServerMsgProcessor(const ServerMsgProcessor&) = delete;
  ServerMsgProcessor& operator=(const ServerMsgProcessor&) = delete;

  // Session manager and pump factory from the application components; false, nothing
  // changed, when either is missing or appPump is null.
  bool Init(commonutil::AppMsgPump* appPump) { return Init(appPump, nullptr, nullptr); }
  // manager and factory, when not null, are used instead of the application components'
  // ones (components that are not the application's own).
  bool Init(commonutil::AppMsgPump* appPump, ISessionManager2* manager, IMsgPumpFactory* factory = nullptr);
  // The packer for unpacking only, without a session manager: a reader of recorded
  // bodies (the decode tool).
  bool InitReceiver() { return m_packer.InitReceiver(); }
  // Closes any earlier session, then opens one; the session id, 0 on failure.
  uint16_t Create1(const std::wstring& link, uint16_t appId, SessionCallback callback);
  uint16_t Create2(const std::string& link, uint16_t appId, SessionCallback callback);
  void Closed();
  void SetCallback(SessionCallback callback);
  bool SendData(TiXmlElement* cmd);
  // Unpacks and parses one body into cmd; logs and answers false when it does not.
  bool ProcessSessionData(const uint8_t* data, uint32_t length, TiXmlElement* cmd);
  bool HandleProcess(commonutil::Message* message) override { return HandleMsg(message); }
  bool HandleMsg(commonutil::Message* message);

  // One command: writer(cmd, args...) fills it; false without a session (writer not
  // called) or when the writer or the send fails.
  template <class Writer, class... Args>
  bool SendProtocolMsg(Writer&& writer, Args... args) {
    return SendCmd(*this, std::forward<Writer>(writer), std::move(args)...);
  }
  template <class Writer>
  bool SendProtocolMsg2(Writer&& writer, uint32_t first, uint32_t second) {
    return SendCmd(*this, std::forward<Writer>(writer), first, second);
  }
  template <class Writer>
  bool SendProtocolMsg3(Writer&& writer, uint32_t first, uint32_t second, uint32_t third) {
    return SendCmd(*this, std::forward<Writer>(writer), first, second, third);
  }
  // The member form: object->*writer(cmd) is the writer.
  template <class Object>
  bool SendProtocolMsg(Object* object, bool (Object::*writer)(TiXmlElement*)) {
    return SendCmd(*this, [object, writer](TiXmlElement* cmd) { return object && (object->*writer)(cmd); });
  }

  uint16_t SessionId() const { return m_sessionId.load(); }
  ISessionManager2* SessionManager() const { return m_manager; }
  ISessionEventProcess* EventProcess() { return m_process.get(); }
  // The own pump's record pool (tests: records return to the pool they came from).
  commonutil::AppMsgPump& OwnPump() { return m_ownPump; }

 private:
  uint16_t Open(const char* link, uint16_t appId, SessionCallback callback, const char* logName);
  void PullEvents(uint16_t sessionId);
  // Frees the record; false when it is not one of this processor's (already freed).
  bool TakeRecord(SessionData* record);

  ISessionManager2* m_manager = nullptr;
  IMsgPumpFactory* m_pumpFactory = nullptr;
  void* m_ownPumpObject = nullptr;
  commonutil::AppMsgPump m_ownPump;
  commonutil::AppMsgPump* m_appPump = nullptr;
  std::atomic<uint16_t> m_sessionId{0};
  std::unique_ptr<ISessionEventProcess> m_process;
  XmlMsgPacker m_packer;
  SessionCallback m_callback;
  bool m_ownMapped = false;
  std::mutex m_recordsLock;
  std::unordered_set<SessionData*> m_records;  // guarded by m_recordsLock: posted, not yet handled
};

}  // namespace meetingcore
