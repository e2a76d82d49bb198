// What a sharer sends the screen-share viewer: after the handshake, server messages of any
// content (length-prefixed rectangles of every encoding, message 10, cut text, colour
// maps) reach the viewer's connection drawing into the memory window, each as one joined
// VncData message would hand it over (u16 little-endian length, then the bytes). The
// first byte picks the delivery mode and the desktop size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/WVncMP/IVncMPMsgReader.h"
#include "Sonvix/WVncMP/IVncMPMsgWriter.h"
#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/view/VNCViewConnection.h"
#include "Sonvix/WVncMP/view/ViewWindowMem.h"
#include "rdr/Exception.h"

namespace {

struct Quiet final : vncmp::IVncMPMsgReader, vncmp::IVncMPMsgWriter, VNCRenderSink {
  virtual ~Quiet() = default;
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t*, uint32_t) override { return true; }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  int32_t SendData(const uint8_t*, uint32_t) override { return 0; }
  bool OnKeyFrameArrived() override { return true; }
  bool OnFirstFrameDrawn() override { return true; }
  void OnDecodedFrame(int32_t, int32_t, uint32_t, const uint8_t*) override {}
  void OnEncodedFrame(const uint8_t*, uint32_t, int32_t, int32_t, uint32_t, uint32_t, bool) override {}
  void OnRawRect(const uint8_t*, uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static int token;
  Quiet quiet;
  vncmp::CVncMPMsgProcessor processor;
  processor.AllocRecvBuffer(&token, &quiet, &quiet, 1 << 16);
  const int mode = (data[0] & 1) ? 1 : 2;
  vncview::mem::CViewWindowMem memWindow(nullptr, nullptr, &quiet);
  vncview::CViewWindowNull nullWindow(nullptr, nullptr);
  vncview::CVNCViewConnection conn;
  conn.SetViewWindow(mode == 2 ? static_cast<vncview::CViewWindow*>(&memWindow) : &nullWindow);
  VncViewState config;
  config.bServerCutText = 1;
  conn.ApplyViewConfig(config, mode, &quiet);
  conn.Start(&processor);
  const uint16_t w = uint16_t(16 + (data[0] >> 4) * 4), h = uint16_t(8 + ((data[0] >> 1) & 7) * 4);
  // 32-bit true colour; the fuzzer may change it with message 10.
  std::vector<uint8_t> init = {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h), 32, 24, 0, 1, 0, 255, 0, 255,
                               0, 255, 16, 8, 0, 0, 0, 0, 0, 0, 0, 1, 'f'};
  const std::vector<std::vector<uint8_t>> handshake = {
      {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'}, {1, 1}, {0, 0, 0, 0}, init};
  try {
    for (const auto& m : handshake) conn.ProcessData(m.data(), uint32_t(m.size()));
    size_t at = 1;
    while (at + 2 <= size) {
      size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
      at += 2;
      if (n > size - at) n = size - at;
      // Each message in a buffer of its own size, so a read past it is seen.
      std::vector<uint8_t> message(data + at, data + at + n);
      conn.ProcessData(message.data(), uint32_t(message.size()));
      at += n;
    }
  } catch (const rdr::Exception&) {
  }
  return 0;
}
