#pragma once
// The message-pump contract of the Windows client: the pooled message record, the
// handler interface pumps deliver to, and the outside pump component (MsgPumpFactory)
// as the client calls it. The stand-in in windows/client/standins implements it.
//
// A record comes from one MessagePool and knows it: ReleaseMessage gives it back to
// that pool whichever thread or handler lets it go. A pump hands each queued record to
// one handler once; a record it cannot deliver (no handler, stopped) it gives back
// itself. A delivered record is the handler's to give back.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace commonutil {

class MessagePool;

struct Message {
  uint32_t type = 0;
  uint64_t value1 = 0;  // widened: the client carries object addresses in both values
  uint64_t value2 = 0;
  void* payload = nullptr;
  MessagePool* pool = nullptr;  // the pool the record came from
};

// Gives the record back to the pool it came from; null does nothing.
void ReleaseMessage(Message* message);

template <class T>
class IHandler {
 public:
  virtual ~IHandler() = default;
  virtual bool HandleProcess(T message) = 0;
};

// Pumps deliver on their own thread, one message at a time.
class IMsgHandler : public IHandler<Message*> {
 public:
  uint32_t m_handlerId = 0;  // assigned by the pump's AddHandler; 0 until then
  uint32_t m_pumpWord = 0;   // the pump's own use
};

// The pump object; not an IUnknown, destroyed through IMsgPumpFactory::Destroy.
// Threads: any thread may post; the rest on the thread that owns the pump.
class IMsgPump {
 public:
  virtual int Reserved0() = 0;  // not called by the client
  virtual int Reserved1() = 0;  // not called by the client
  // Binds the pump to its host (null: unbinds); non-zero when bound or unbound.
  virtual int SetHost(void* host) = 0;
  virtual int Reserved2() = 0;  // not called by the client
  // Queues the record for the handler mapped under key, else under type; non-zero
  // when queued (then the pump owns the record until it delivers it).
  virtual int Post(uint32_t type, uint32_t key, Message* message, uint32_t reserved) = 0;
  // Gives the handler an id (from 1); non-zero when added.
  virtual int AddHandler(IMsgHandler* handler) = 0;
  virtual int MapHandler(uint32_t key, IMsgHandler* handler) = 0;
  virtual void UnmapHandler(uint32_t key) = 0;
  // Drops the handler and its keys; returns once no delivery to it runs on another
  // thread, so the caller may destroy it.
  virtual void RemoveHandler(IMsgHandler* handler) = 0;
  // Nothing is delivered after it returns; undelivered records go back to their pools.
  virtual void Stop() = 0;

 protected:
  ~IMsgPump() = default;
};

}  // namespace commonutil

// {32EB6143-FE08-6593-BA1F-05BAEE9DB18A}
inline constexpr CLSID CLSID_MsgPumpFactory = {
    0x32EB6143, 0xFE08, 0x6593, {0xBA, 0x1F, 0x05, 0xBA, 0xEE, 0x9D, 0xB1, 0x8A}};
// {9BCA0C14-FCFC-A234-9EAA-DFEC8233E890}
inline constexpr IID IID_IMsgPumpFactory = {
    0x9BCA0C14, 0xFCFC, 0xA234, {0x9E, 0xAA, 0xDF, 0xEC, 0x82, 0x33, 0xE8, 0x90}};

// Kinds of object the factory makes.
enum : int { kMsgPumpMain = 0, kMsgPumpHost = 1, kMsgPumpThread = 2 };

class IMsgPumpFactory : public IUnknown {
 public:
  virtual int Reserved0() = 0;  // not called by the client
  // kMsgPumpMain and kMsgPumpThread make an IMsgPump, kMsgPumpHost the main pump's host.
  // Non-zero when made.
  virtual int Create(int kind, void** object) = 0;
  virtual int Reserved1() = 0;  // not called by the client
  // Destroys what *object points at (a pump is stopped first); the caller clears it.
  virtual void Destroy(void** object) = 0;

 protected:
  ~IMsgPumpFactory() = default;
};
