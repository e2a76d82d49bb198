#pragma once
// The host's one RFB client: a reverse connection whose bytes travel as VNC media
// messages. It applies the host configuration (per-connection input rights, the
// encodings the viewer gets, the share target), makes a non-incremental request owe a
// key frame, and in mode 4 passes frames of the H.264 host buffer straight through as
// Video rectangles. Frames go out only on the host's paced requests (HostUpdateRequest);
// every viewer the relay admits shares this one connection, so while paced the viewers'
// own update requests are dropped (CVNCHostMsgReader), and no viewer can push the host
// past its level's frame rate and bit rate or force key frames on the others. Unpaced
// (a relay of another version, which gets no frame steps) the viewers' requests are what
// drives the frames. Access rests on the relay and the check code:
// the connection offers security None, as viewers expect, and accepts what it is asked
// to accept.
// Threads: the host's worker only; the H.264 buffer has its own lock.
#include <cstdint>
#include <vector>

#include "Sonvix/WVncMP/VncHostConfig.h"
#include "Sonvix/WVncMP/host/VNCHostMsgReader.h"
#include "Sonvix/WVncMP/host/VNCHostMsgWriter.h"
#include "Sonvix/WVncMP/host/VNCHostSocket.h"
#include "base/WFlexBuffer.h"
#include "rfb/PixelBuffer.h"
#include "rfb/Region.h"
#include "rfb/VNCSConnectionST.h"

namespace vnchost {

class HostH264Buffer;

class CVNCHostConnection : public rfb::VNCSConnectionST {
 public:
  // h264 may be null when mode 4 is never used.
  CVNCHostConnection(rfb::VNCServerST* server, CVNCHostSocket* sock, HostH264Buffer* h264);
  ~CVNCHostConnection() override;

  void HandleClientInit(bool shared) override;
  // The viewer's request (and the host's, through HostUpdateRequest).
  void FramebufferUpdateRequest(const rfb::Rect& r, bool incremental) override;
  // Paced, writes an update only inside HostUpdateRequest; any other caller leaves it pending.
  void SendUpdate() override;

  // The host's request on its pacer's tick: the one call that may write a frame, at most one.
  void HostUpdateRequest(const rfb::Rect& r, bool incremental);
  // Paced (the default) when the host runs frame steps; a relay of another version gets no
  // steps, so there the viewer's requests are answered at once.
  void SetPaced(bool paced) { m_bPaced = paced; }

  // Rights take effect at once; the rest once the connection is in Normal state. May
  // clear config.bUseCopyRect (modes other than 0 never use CopyRect).
  int ApplyHostConfig(VncHostConfig& config);

  CVNCHostMsgWriter* HostWriter() { return static_cast<CVNCHostMsgWriter*>(getWriter()); }
  const VncHostConfig& Config() const { return m_config; }
  bool KeyFrameDone() const { return m_bKeyFrameDone; }
  // Viewer messages of one kind refused so far (0 before the handshake is done).
  uint64_t RefusedCount(CVNCHostMsgReader::Refused kind);

 protected:
  std::unique_ptr<rfb::SMsgReader> CreateReader(rdr::InStream* in) override;
  std::unique_ptr<rfb::SMsgWriterV3> CreateWriter(rdr::OutStream* out) override;

 private:
  void ApplyRights(const VncHostConfig& config);
  bool ShareTargetChanged(const VncHostConfig& config) const;
  rfb::Rect ShareRect(const VncHostConfig& config) const;
  void SendH264Frame();
  // Has the writer send the desktop's cursor shape before the next update when the
  // shape is new, or the update is a key frame (a viewer may have joined since).
  void OfferNewCursorShape();
  // Draws the desktop's cursor into the frame buffer, keeping what it covers, and puts
  // that back once the update is written.
  void DrawCursor(rfb::FullFramePixelBuffer* fb);
  void EraseCursor(rfb::FullFramePixelBuffer* fb);

  CVNCHostSocket* m_sock;
  HostH264Buffer* m_h264;
  VncHostConfig m_config;
  rfb::Region m_lastUpdate;
  bool m_bKeyFrameDone = true;
  bool m_bPaced = true;
  bool m_bFrameDue = false;  // inside HostUpdateRequest, until its update is written
  WBASELIB::WFlexBuffer m_frame;
  uint64_t m_cursorSerial = 0;  // of the shape last offered
  rfb::Rect m_cursorUnder;
  std::vector<uint8_t> m_underPixels;
};

}  // namespace vnchost
