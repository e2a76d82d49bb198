#pragma once
// The one writer of conference requests: builds nothing itself yet beyond the common
// tail every write operation ends in (WriteCmd: log the printed command, pack it, send
// it on a session). Log lines never show a secret: the values of UserPassword,
// RoomPassword, ChairPwd, Token and CheckCode print as "*" of the same byte length,
// while the wire carries the real values.
//
// Threads: write operations come from the main thread; the packer's lock serialises
// packing and sending for any caller. The session id is atomic.
#include <tinyxml.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/IConfMsgWriter.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"

class ISessionManager2;

class CConfMsgProcessor : public IConfMsgWriter {
 public:
  CConfMsgProcessor() = default;
  ~CConfMsgProcessor() override;

  // Binds the session manager with compression on; false for a null one.
  bool Init(ISessionManager2* manager);
  // Unbinds it and frees the buffers; later writes send nothing.
  void Uninit();

  void SetSessionID(uint32_t sessionId) override;
  int32_t GetWriterState() override { return 0; }
  uint16_t GetSessionID() const { return m_sessionId.load(); }

  // Sends the command on the session: 0 (nothing sent) for an element without "id",
  // E_UNEXPECTED (nothing sent) before Init or after Uninit, E_FAIL for a text over
  // 65,535 bytes, else the session manager's answer. With log set, logs
  // "Write:%s.\n" with the masked text first.
  HRESULT WriteCmd(const TiXmlElement* cmd, uint16_t sessionId, bool log);

  // The printed command with every secret value masked, for log lines.
  static std::string PrintForLog(const TiXmlElement* cmd);

 private:
  XmlMsgPacker m_packer;
  std::atomic<uint16_t> m_sessionId{0};
};
