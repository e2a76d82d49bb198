/*
 * Each call builds a frame, and Send packs it and passes it to the session manager. Init must
 * succeed first, and until SetLoggedIn(true) everything but Login answers false without sending.
 * Insert and modify frames share one buffer, so a frame there lasts only until the next such call.
 */
#include "multiwhiteboard/XMLDocMsgWriter.h"

#include "gantrel/sessionmanager/isessionmanager.h"
#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

// The manager is stored only once the packer is ready, so a new writer whose Init failed still has
// a null manager and Send refuses.
bool XMLDocMsgWriter::Init(ISessionManager2* manager, uint16_t sessionId) {
  m_loggedIn = false;
  if (manager == nullptr || !m_packer.Init(manager, 1)) return false;
  m_manager = manager;
  m_sessionId = sessionId;
  // Room for the largest frame up front, for the inserts and modifies that reuse this buffer.
  m_frame.reserve(kWBDocFrameLimit);
  return true;
}

bool XMLDocMsgWriter::Send(const std::vector<uint8_t>& frame) {
  // Session id 0 counts as no session.
  if (m_manager == nullptr || m_sessionId == 0) return false;
  const uint8_t* body = nullptr;
  uint32_t length = 0;
  if (!m_packer.Pack(reinterpret_cast<const char*>(frame.data()), static_cast<uint32_t>(frame.size()), &body, &length)) {
    // The frame is named in the log by its first two bytes, low byte first: 0x34 0x12 logs as
    // 4660. A frame shorter than that logs as 0.
    WBLog("XMLDocMsgWriter: frame %u of %zu bytes does not pack.\n", frame.size() >= 2 ? frame[0] | (frame[1] << 8) : 0u,
          frame.size());
    return false;
  }
  return m_manager->SendData(m_sessionId, body, length) == 0;
}

// Does not look at m_loggedIn, which is set only after the reply to this frame.
bool XMLDocMsgWriter::Login(uint32_t userId, uint32_t checkCode, const GUID* guid) {
  if (guid == nullptr) return false;
  return Send(BuildWBLoginFrame(userId, checkCode, *guid));
}

bool XMLDocMsgWriter::Logout() { return m_loggedIn && Send(BuildWBShortFrame(WBDOC_BYE)); }
bool XMLDocMsgWriter::GetDoc() { return m_loggedIn && Send(BuildWBShortFrame(WBDOC_GET_DOC)); }
bool XMLDocMsgWriter::ClearDoc() { return m_loggedIn && Send(BuildWBShortFrame(WBDOC_CLEAR_DOC)); }

bool XMLDocMsgWriter::InsertNode(uint8_t mode, uint8_t flag, std::string_view path, std::string_view,
                                 std::string_view xml) {
  if (!m_loggedIn) return false;
  if (!BuildWBInsertFrame(mode, flag, path, xml, &m_frame)) {
    // A string_view need not end in a zero byte, so the path is printed with its length.
    WBLog("XMLDocMsgWriter::InsertNode: %zu bytes at %.*s do not fit in a frame.\n", xml.size(),
          static_cast<int>(path.size()), path.data());
    return false;
  }
  return Send(m_frame);
}

bool XMLDocMsgWriter::ModifyNode(std::string_view path, std::string_view xml) {
  if (!m_loggedIn) return false;
  if (!BuildWBModifyFrame(path, xml, &m_frame)) {
    WBLog("XMLDocMsgWriter::ModifyNode: %zu bytes at %.*s do not fit in a frame.\n", xml.size(),
          static_cast<int>(path.size()), path.data());
    return false;
  }
  return Send(m_frame);
}

bool XMLDocMsgWriter::DeleteNode(std::string_view path) { return m_loggedIn && Send(BuildWBDeleteFrame(path)); }

}  // namespace multiwhiteboard
