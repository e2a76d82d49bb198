/*
 * Takes a session packet through three stages: unpacking, frame check, and dispatch by frame id to
 * one parser call. Document chunks take a detour through the transfer, which yields the text once
 * complete. A periodic stall check closes a transfer that has gone quiet, so both ways end in the
 * parser's LoadDocument.
 */
#include "multiwhiteboard/XMLDocMsgHandler.h"

#include <string>

#include "base/WClock.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

bool XMLDocMsgHandler::Init(IMultiWBContainer* container) {
  // A transfer the last session left unfinished would hold back every document to come.
  m_transfer = WBDocTransfer();
  m_parser.SetContainer(container);
  return m_packer.InitReceiver();
}

bool XMLDocMsgHandler::OnData(const uint8_t* body, uint32_t length) {
  if (body == nullptr || length <= 2) return false;
  const char* text = nullptr;
  uint32_t textLength = 0;
  if (!m_packer.Unpack(body, length, &text, &textLength)) return false;
  WBDocFrame frame;
  if (!ParseWBDocFrame(reinterpret_cast<const uint8_t*>(text), textLength, &frame)) return false;
  switch (frame.id) {
    case WBDOC_BYE: m_parser.OnBye(); break;
    case WBDOC_CLEAR_DOC: m_parser.OnClearDoc(); break;
    case WBDOC_LOGIN_REP: m_parser.OnLoginRep(frame.result); break;
    // The parser ignores the two numbers and the empty text; path and xml decide everything.
    case WBDOC_INSERT: m_parser.InsertWBFileNode(2, 0, frame.path, {}, frame.xml); break;
    case WBDOC_MODIFY: m_parser.ModifyNode(frame.path, frame.xml); break;
    case WBDOC_DELETE: m_parser.DeleteNode(frame.path); break;
    case WBDOC_DOC_CHUNK: {
      std::string doc;
      const auto step = m_transfer.Add(frame, &doc);
      if (step == WBDocTransfer::Step::Dropped) return false;
      // Reached only for a chunk the transfer took, so dropped chunks do not put off the stall
      // time-out.
      m_lastChunkAt = WBASELIB::WGetTickCount();
      if (step == WBDocTransfer::Step::Complete) m_parser.LoadDocument(doc.c_str(), doc.size(), m_transfer.Cut());
      break;
    }
    default: return false;
  }
  return true;
}

void XMLDocMsgHandler::CheckStall() {
  if (!m_transfer.InProgress() || WBASELIB::WGetTickCount() - m_lastChunkAt < m_stallMs) return;
  std::string kept;
  if (!m_transfer.Abandon(&kept)) return;
  WBLog("XMLDocMsgHandler: the document transfer stalled after %u bytes.\n", unsigned(kept.size()));
  // Passing true makes the parser report the document as incomplete, even if the kept text reads
  // well.
  m_parser.LoadDocument(kept.c_str(), kept.size(), true);
}

}  // namespace multiwhiteboard
