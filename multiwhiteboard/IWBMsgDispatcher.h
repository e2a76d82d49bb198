#pragma once
// The whiteboard's one worker thread as its parts see it: each kind of message (session
// notices 6001, file-transfer events 6002, local conversions 6003, operations of the
// user interface 6004) has a handler, and a notify record through which others post it.
//
// Threads: handlers are called on the dispatcher thread only; GetNotify and SetHandler
// on the thread that sets the whiteboard up, before messages flow.
#include <cstdint>

#include "base/WBaseNotify.h"

namespace multiwhiteboard {

inline constexpr uint32_t WB_MSG_SESSION = 6001;
inline constexpr uint32_t WB_MSG_FILE = 6002;
inline constexpr uint32_t WB_MSG_LOCALCONVERT = 6003;
inline constexpr uint32_t WB_MSG_OPERATE = 6004;

// One posted message: the notify's message and its three values. An operation carries
// its code, a board id or value, and a value or pointer; `discard`, when set, frees what
// value3 owns if the record is never handled.
struct WBDispatchMsg {
  uint32_t message = 0;
  uint64_t value1 = 0;
  uint64_t value2 = 0;
  uint64_t value3 = 0;
  void (*discard)(uint64_t value3) = nullptr;
};

class ISessionMsgHandler {
 public:
  virtual void OnSessionMsg(uint16_t sessionId) = 0;
  // About once a second on the dispatcher thread, busy or not: time-outs are checked.
  virtual void OnIdle() {}

 protected:
  ~ISessionMsgHandler() = default;
};

class IFileMangerMsgHandler {
 public:
  virtual void OnFileMsg(const WBDispatchMsg& msg) = 0;

 protected:
  ~IFileMangerMsgHandler() = default;
};

// Boards take local conversions with an operation that does nothing; nothing in the
// client posts them.
class ILocalConvertMsgHander {
 public:
  virtual void OnLocalConvertMsg(const WBDispatchMsg& msg) = 0;

 protected:
  ~ILocalConvertMsgHander() = default;
};

class IOperateMsgHandler {
 public:
  // The handler owns what value3 points to from here on.
  virtual void OnOperateMsg(const WBDispatchMsg& msg) = 0;

 protected:
  ~IOperateMsgHandler() = default;
};

// Each dispatcher gives a callback-mode notify (5) whose message is its own and whose
// user value is the dispatcher; a null handler is ignored.
class ISessionMsgDispatcher {
 public:
  virtual void GetNotify(WBASE_NOTIFY* notify) = 0;
  virtual void SetHandler(ISessionMsgHandler* handler) = 0;

 protected:
  ~ISessionMsgDispatcher() = default;
};

class IFileManagerMsgDispatcher {
 public:
  virtual void GetNotify(WBASE_NOTIFY* notify) = 0;
  virtual void SetHandler(IFileMangerMsgHandler* handler) = 0;

 protected:
  ~IFileManagerMsgDispatcher() = default;
};

class ILocalConvertMsgDispatcher {
 public:
  virtual void GetNotify(WBASE_NOTIFY* notify) = 0;
  virtual void SetHandler(ILocalConvertMsgHander* handler) = 0;

 protected:
  ~ILocalConvertMsgDispatcher() = default;
};

class IOperateMsgDispatcher {
 public:
  virtual void GetNotify(WBASE_NOTIFY* notify) = 0;
  virtual void SetHandler(IOperateMsgHandler* handler) = 0;
  // Posts operation `code` for board id or value `value2` with `value3`; false when the
  // dispatcher is stopped or its queue is full, and then `discard` (if any) has already
  // freed value3.
  virtual bool PostOperate(uint32_t code, uint64_t value2, uint64_t value3, void (*discard)(uint64_t)) = 0;

 protected:
  ~IOperateMsgDispatcher() = default;
};

}  // namespace multiwhiteboard
