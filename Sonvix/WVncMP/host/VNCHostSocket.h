#pragma once
// The host's and viewer's RFB "socket": no descriptor, its bytes come in and go out as
// VNC media messages. The input stream hands out the block last given to SetData; the
// output stream gives each flushed RFB message to the processor. Both streams are
// owned. Peer and local address are 127.0.0.1 port 0. Used on the owner's worker only.
#include <cstdint>
#include <memory>
#include <string>

#include "Sonvix/WVncMP/host/VNCHostInStream.h"
#include "Sonvix/WVncMP/host/VNCHostOutStream.h"
#include "rfb/Socket.h"

namespace vncmp {
class CVncMPMsgProcessor;
}

namespace vnchost {

class CVNCHostSocket : public network::Socket {
 public:
  CVNCHostSocket(vncmp::CVncMPMsgProcessor* processor, uint32_t outBufferSize);
  ~CVNCHostSocket() override;

  // Never shuts: the session, not the socket, ends the connection.
  void shutdown() override {}
  std::string peerAddress() override;
  std::string peerAddressAndPort() override;
  std::string localAddress();
  int localPort() const { return 0; }
  int peerPort() const { return 0; }
  bool sameMachine() const { return m_localAddr == m_peerAddr; }

  CVNCHostInStream* HostIn() { return m_in.get(); }
  CVNCHostOutStream* HostOut() { return m_out.get(); }

 private:
  std::unique_ptr<CVNCHostInStream> m_in;
  std::unique_ptr<CVNCHostOutStream> m_out;
  uint32_t m_localAddr;
  uint32_t m_peerAddr;
};

}  // namespace vnchost
