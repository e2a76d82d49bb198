#pragma once
// The conference command writer: one operation per request, in slot order. The write
// operations of slots 0 to 98 and 101 to 105 arrive with their commands; each sends on
// the session set by SetSessionID and reports nothing (a request that cannot be packed
// or sent is dropped).
#include <cstdint>

class IConfMsgWriter {
 public:
  // Slot 99: the session every later command goes on (its low 16 bits).
  virtual void SetSessionID(uint32_t sessionId) = 0;
  // Slot 100: always 0.
  virtual int32_t GetWriterState() = 0;
  virtual ~IConfMsgWriter() = default;
};
