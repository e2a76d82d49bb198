#pragma once
// The receiving half of the whiteboard document session: unpacks each session packet,
// checks the frame and hands it to the parser; document chunks are collected until the
// whole document is there. A frame that fails its checks is dropped and changes nothing.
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

 private:
  XmlMsgPacker m_packer;
  WBDocTransfer m_transfer;
  XMLDocMsgParser m_parser;
};

}  // namespace multiwhiteboard
