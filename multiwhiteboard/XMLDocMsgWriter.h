#pragma once
// The sending half of the whiteboard document session: frames (login, bye, document
// request, insert, modify, delete) packed with compression and sent on the session.
//
// Threads: the whiteboard's dispatcher thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"

class ISessionManager2;

namespace multiwhiteboard {

// Slot order is the declaration order. Each answers true when the frame was packed and
// the session manager's send answered 0.
class IXMLDocMsgWriter {
 public:
  virtual ~IXMLDocMsgWriter() = default;
  virtual bool Login(uint32_t userId, uint32_t checkCode, const GUID* guid) = 0;
  virtual bool Logout() = 0;
  virtual bool GetDoc() = 0;
  virtual bool ClearDoc() = 0;
  virtual bool InsertNode(uint8_t mode, uint8_t flag, std::string_view path, std::string_view second,
                          std::string_view xml) = 0;
  virtual bool ModifyNode(std::string_view path, std::string_view xml) = 0;
  virtual bool DeleteNode(std::string_view path) = 0;
};

class XMLDocMsgWriter final : public IXMLDocMsgWriter {
 public:
  // Binds the session; logged out until SetLoggedIn. False for a null manager.
  bool Init(ISessionManager2* manager, uint16_t sessionId);
  // Set on a successful login reply, cleared when the session closes. Only Login is sent
  // before it.
  void SetLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }
  bool LoggedIn() const { return m_loggedIn; }

  bool Login(uint32_t userId, uint32_t checkCode, const GUID* guid) override;
  bool Logout() override;
  bool GetDoc() override;
  bool ClearDoc() override;
  // The second string is always sent absent.
  bool InsertNode(uint8_t mode, uint8_t flag, std::string_view path, std::string_view second,
                  std::string_view xml) override;
  bool ModifyNode(std::string_view path, std::string_view xml) override;
  bool DeleteNode(std::string_view path) override;

 private:
  bool Send(const std::vector<uint8_t>& frame);

  ISessionManager2* m_manager = nullptr;  // not owned
  uint16_t m_sessionId = 0;
  bool m_loggedIn = false;
  XmlMsgPacker m_packer;
  std::vector<uint8_t> m_frame;
};

}  // namespace multiwhiteboard
