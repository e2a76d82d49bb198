#pragma once
// The packed body of a conference command: one flag byte (0 stored text, 1 zlib
// stream) and the printed command. Texts longer than 256 bytes are compressed when
// compression is on; a text longer than 65,535 bytes is not packed, so a body is at most
// 65,536 bytes. A received body may unpack to 65,536 bytes, as peers may send; the
// receive buffer holds one byte more, so an unpacked text always ends in a zero byte.
//
// Threads: one packer per writer or reader; its lock serialises printing, packing,
// sending and unpacking, which share the buffers. Init and Release from the owner.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/WLock.h"
#include "base/wtypes.h"

class ISessionManager2;

// The two 64 KiB buffers of a packer.
class MsgPack {
 public:
  static constexpr uint32_t kBufferSize = 0x10000;
  // The longest unpacked text, and the receive buffer with room for its zero byte.
  static constexpr uint32_t kMaxUnpacked = kBufferSize;
  static constexpr uint32_t kRecvBufferSize = kBufferSize + 1;

  virtual ~MsgPack() = default;
  // Frees both buffers; the packer sends and unpacks nothing until it is set up again.
  void Release();

 protected:
  WBASELIB::WLock m_lock;
  std::unique_ptr<uint8_t[]> m_sendBuffer;  // guarded by m_lock
  std::unique_ptr<uint8_t[]> m_recvBuffer;  // guarded by m_lock
};

class XmlMsgPacker : public MsgPack {
 public:
  static constexpr uint32_t kMaxText = 0xFFFF;
  static constexpr uint32_t kStoredLimit = 256;  // texts up to this length are never compressed

  // Binds the session manager and allocates the buffers; false for a null manager.
  // Switch 1 turns compression on.
  bool Init(ISessionManager2* manager, int32_t compress);
  // Buffers for unpacking only (a reader sends nothing).
  bool InitReceiver();
  // Unbinds the session manager and frees the buffers.
  void Uninit();
  bool IsBound();

  // E_UNEXPECTED when not bound, E_FAIL when the element does not pack, else the
  // session manager's answer to the send.
  HRESULT SendXml(const TiXmlElement* element, uint16_t sessionId);
  // The body lies in the send buffer until the next pack.
  bool PackXml(const TiXmlElement* element, const uint8_t** body, uint32_t* length);
  bool Pack(const char* text, uint32_t length, const uint8_t** body, uint32_t* bodyLength);
  // The text lies zero-terminated in the receive buffer until the next unpack.
  bool Unpack(const uint8_t* body, uint32_t length, const char** text, uint32_t* textLength);
  // Unpacks and parses into cmd; true only when the root element is "cmd".
  bool RecvXml(const uint8_t* data, uint32_t length, TiXmlElement* cmd);

  // The element in its printed form (compact, as it goes on the wire).
  static std::string Print(const TiXmlElement* element);
  // The same into *out, replacing its text but keeping its storage.
  static void Print(const TiXmlElement* element, std::string* out);
  // Text as a value prints: outside text goes into log lines this way, so it cannot
  // break a line or fake markup.
  static std::string Escape(const std::string& text);

 private:
  bool Allocate();

  ISessionManager2* m_manager = nullptr;  // not owned; guarded by m_lock
  std::string m_print;                    // guarded by m_lock
  int32_t m_compress = 0;                 // guarded by m_lock
};
