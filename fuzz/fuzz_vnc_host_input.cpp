// What a viewer sends the screen-share host: after the handshake, client messages of any
// content reach the host's connection, each as one VNC media message would hand it over
// (u16 little-endian length, then the bytes). The first byte picks the share mode.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/host/HostH264Buffer.h"
#include "Sonvix/WVncMP/host/VNCHostConnection.h"
#include "Sonvix/WVncMP/host/VNCHostSocket.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "rfb/VNCServerST.h"

namespace {

class FuzzHostDesktop : public rfb::SDesktop {
 public:
  FuzzHostDesktop() : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), 32, 16) {}
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(32, 16); }
  rfb::ManagedPixelBuffer fb;
};

void Feed(vnchost::CVNCHostSocket& sock, vnchost::CVNCHostConnection* conn, const uint8_t* data, size_t length) {
  sock.HostIn()->SetData(data, uint32_t(length));
  conn->ProcessMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzHostDesktop desktop;
  rfb::VNCServerST server("fuzz", &desktop);
  vncmp::CVncMPMsgProcessor processor;
  vnchost::HostH264Buffer h264;
  vnchost::CVNCHostSocket sock(&processor, 4096);
  auto* conn = new vnchost::CVNCHostConnection(&server, &sock, &h264);
  vnchost::VncHostConfig config;
  config.nShareMode = data[0] % 5;
  config.rcShare[2] = 16;
  config.rcShare[3] = 8;
  config.bAcceptPointerEvent = 1;
  conn->ApplyHostConfig(config);
  if (conn->Init()) {
    static const uint8_t kVersion[] = {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'};
    static const uint8_t kNone[] = {1};
    static const uint8_t kShared[] = {1};
    Feed(sock, conn, kVersion, sizeof kVersion);
    Feed(sock, conn, kNone, sizeof kNone);
    Feed(sock, conn, kShared, sizeof kShared);
    size_t at = 1;
    while (at + 2 <= size && conn->state() != rfb::SConnection::Closing) {
      size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
      at += 2;
      if (n > size - at) n = size - at;
      Feed(sock, conn, data + at, n);
      at += n;
    }
  }
  server.removeSocket(&sock);
  return 0;
}
