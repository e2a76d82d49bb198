#pragma once
// Reads the viewer's client messages exactly as the protocol 3.x reader; it keeps the
// host's input stream for its owner.
#include "Sonvix/WVncMP/host/VNCHostInStream.h"
#include "rfb/SMsgReader.h"

namespace vnchost {

class CVNCHostMsgReader : public rfb::SMsgReaderV3 {
 public:
  CVNCHostMsgReader(rfb::SMsgHandler* owner, CVNCHostInStream* in) : rfb::SMsgReaderV3(owner, in), m_in(in) {}
  CVNCHostInStream* HostIn() { return m_in; }

 private:
  CVNCHostInStream* m_in;
};

}  // namespace vnchost
