#pragma once
// The receiving half of the whiteboard document session: unpacks each session packet,
// checks the frame and hands it to the parser; document chunks are collected until the
// whole document is there. A frame that fails its checks is dropped and changes nothing.
// A document transfer that gets no chunk for the stall time-out ends: what came is read
// and the user is told the rest could not be loaded.
//
// Threads: the whiteboard's dispatcher thread only.
#include <cstdint>

#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/XMLDocMsgParser.h"

namespace multiwhiteboard {

class XMLDocMsgHandler {
 public:
  // Sets up unpacking for a new session, with no document transfer in progress, and
  // gives the container (borrowed) to the parser.
  bool Init(IMultiWBContainer* container);
  // False when the packet was dropped.
  bool OnData(const uint8_t* body, uint32_t length);
  XMLDocMsgParser& Parser() { return m_parser; }
  // Ends a document transfer that has stalled; called now and then.
  void CheckStall();
  void SetStallTimeoutMs(uint32_t ms) { m_stallMs = ms; }

  static constexpr uint32_t kDefaultStallMs = 30000;

 private:
  XmlMsgPacker m_packer;
  WBDocTransfer m_transfer;
  XMLDocMsgParser m_parser;
  uint32_t m_stallMs = kDefaultStallMs;
  uint32_t m_lastChunkAt = 0;  // WGetTickCount of the last chunk taken
};

}  // namespace multiwhiteboard
