#include "Sonvix/WVncMP/host/VNCHostSocket.h"

#include <cstdio>

namespace vnchost {

namespace {
constexpr uint32_t kLoopback = 0x7F000001;

std::string FormatAddress(uint32_t addr) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (addr >> 24) & 0xFF, (addr >> 16) & 0xFF, (addr >> 8) & 0xFF,
                addr & 0xFF);
  return text;
}
}  // namespace

CVNCHostSocket::CVNCHostSocket(vncmp::CVncMPMsgProcessor* processor, uint32_t outBufferSize)
    : m_in(std::make_unique<CVNCHostInStream>()),
      m_out(std::make_unique<CVNCHostOutStream>(processor, outBufferSize)),
      m_localAddr(kLoopback),
      m_peerAddr(kLoopback) {
  inStream = m_in.get();
  outStream = m_out.get();
}

CVNCHostSocket::~CVNCHostSocket() {
  inStream = nullptr;
  outStream = nullptr;
}

std::string CVNCHostSocket::peerAddress() { return FormatAddress(m_peerAddr); }

std::string CVNCHostSocket::localAddress() { return FormatAddress(m_localAddr); }

std::string CVNCHostSocket::peerAddressAndPort() { return peerAddress() + "::" + std::to_string(peerPort()); }

}  // namespace vnchost
