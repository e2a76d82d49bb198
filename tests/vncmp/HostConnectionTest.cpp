// The host's RFB connection over VNC media messages: the bytes a viewer receives (through
// a second message processor that joins the fragments) and what it may do to the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/host/HostH264Buffer.h"
#include "Sonvix/WVncMP/host/VNCHostConnection.h"
#include "Sonvix/WVncMP/host/VNCHostMsgWriter.h"
#include "Sonvix/WVncMP/host/VNCHostSocket.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "rfb/VNCServerST.h"
#include "rfb/encodings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 32 bits per pixel, depth 24, little-endian, with red at bit 16, green at 8 and blue at 0. A
// pixel is therefore the word 0xRRGGBB, which the desktop's gradient and the white cursor below
// are written in.
const rfb::PixelFormat kHostPF(32, 24, false, true, 255, 255, 255, 16, 8, 0);

// RFB numbers are big-endian. at() throws on a message that is too short, so a truncated one fails
// the test instead of being read past its end.
uint16_t HcU16(const Bytes& b, size_t at) { return uint16_t(b.at(at) << 8 | b.at(at + 1)); }
uint32_t HcU32(const Bytes& b, size_t at) {
  return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// The viewer's end of the media messages: every joined RFB message, in order.
class HcViewerEnd : public vncmp::IVncMPMsgReader, public vncmp::IVncMPMsgWriter {
 public:
  // The object serves as reader and writer for its own processor. Its receive buffer is far larger
  // than the host end's, since whole updates travel in this direction only.
  HcViewerEnd() { proc.AllocRecvBuffer(this, this, this, 8 << 20); }
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t* data, uint32_t length) override {
    // The bytes are copied, so a test can look at them after the callback has returned.
    messages.emplace_back(data, data + length);
    return true;
  }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  // Whatever the viewer's processor sends is dropped: viewer input enters through the fixture's
  // Send instead.
  int32_t SendData(const uint8_t*, uint32_t) override { return 0; }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }

  vncmp::CVncMPMsgProcessor proc;
  std::vector<Bytes> messages;
};

// The host's end: what its processor sends goes straight to the viewer's processor.
class HcHostEnd : public vncmp::IVncMPMsgReader, public vncmp::IVncMPMsgWriter {
 public:
  // The viewer is borrowed, so it has to be created first and outlive this object.
  explicit HcHostEnd(HcViewerEnd* v) : viewer(v) { proc.AllocRecvBuffer(this, this, this, 65536); }
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t*, uint32_t) override { return true; }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  int32_t SendData(const uint8_t* data, uint32_t length) override {
    // The hand-over is a direct call with no thread or queue between, which is why tests can count
    // the viewer's messages right after a tick without waiting.
    viewer->proc.ProcessMsg(data, length);
    return 0;
  }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }

  HcViewerEnd* viewer;
  vncmp::CVncMPMsgProcessor proc;
};

class HcDesktop : public rfb::SDesktop {
 public:
  HcDesktop(int w, int h) : fb(kHostPF, w, h) {
    int stride = 0;
    // The stride comes back in pixels, not bytes, hence the factor 4 on the whole offset below.
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A gradient that differs from pixel to pixel. On a 64 x 32 desktop the terms peak at 252,
        // 248 and 188, so each stays inside its own colour byte; a larger desktop would carry into
        // the neighbouring one.
        const uint32_t v = uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | uint32_t((x + y) * 2);
        std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
      }
  }
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(fb.width(), fb.height()); }
  void PointerEvent(const rfb::Point& pos, int mask) override { pointer.push_back({pos.x, pos.y, mask}); }
  // The third number is only padding, so that key and pointer records have the same shape.
  void KeyEvent(rdr::U32 key, bool down) override { keys.push_back({int(key), down ? 1 : 0, 0}); }
  void ClientCutText(const char*, int len) override { cut.push_back(len); }

  rfb::ManagedPixelBuffer fb;
  std::vector<std::vector<int>> pointer, keys;
  std::vector<int> cut;
};

// Exposes the region the viewer is waiting for.
class HcConnection : public vnchost::CVNCHostConnection {
 public:
  using vnchost::CVNCHostConnection::CVNCHostConnection;
  // The bounding rectangle is empty once no request is open, which is how tests tell an answered
  // request from a pending one.
  rfb::Rect Wanted() const { return wanted.boundingRect(); }
};

struct HcRect {
  int x, y, w, h, encoding;
  Bytes body;  // after the length field, or empty for pseudo-rectangles without one
  // Tells a rectangle with a length of 0 from one that has no length field at all; both have an
  // empty body.
  bool hasLength;
};

// One FramebufferUpdate: the rectangles it says it holds, read the host's way.
std::vector<HcRect> HcParseUpdate(const Bytes& m) {
  // Byte 0 is the message type, 0 for FramebufferUpdate. The count sits in bytes 2 and 3, and the
  // first rectangle starts at byte 4.
  EXPECT_EQ(m.at(0), 0);
  const int count = HcU16(m, 2);
  size_t at = 4;
  std::vector<HcRect> rects;
  for (int i = 0; i < count; ++i) {
    // The fields fill HcRect in declaration order, so reordering its members would break this
    // line. The encoding is made signed because pseudo-encodings are negative numbers.
    HcRect r{HcU16(m, at), HcU16(m, at + 2), HcU16(m, at + 4), HcU16(m, at + 6), int32_t(HcU32(m, at + 8)), {}, false};
    at += 12;
    // These two are just the 12-byte header. For every other encoding, Raw included, this host
    // puts a four-byte length before the body, which standard RFB does not do for Raw.
    if (r.encoding != rfb::pseudoEncodingDesktopSize && r.encoding != rfb::pseudoEncodingLastRect) {
      const uint32_t len = HcU32(m, at);
      at += 4;
      r.body.assign(m.begin() + long(at), m.begin() + long(at + len));
      r.hasLength = true;
      at += len;
    }
    rects.push_back(r);
  }
  // Catches a count that is too low as well as a length that is too short.
  EXPECT_EQ(at, m.size()) << "bytes left after the announced rectangles";
  return rects;
}

class HostConnection : public ::testing::Test {
 protected:
  void Build(int w, int h, const vnchost::VncHostConfig& config) {
    desktop = std::make_unique<HcDesktop>(w, h);
    server = std::make_unique<rfb::VNCServerST>("Host", desktop.get());
    viewer = std::make_unique<HcViewerEnd>();
    host = std::make_unique<HcHostEnd>(viewer.get());
    // The socket writes into the host's processor, which feeds the viewer's, so both ends have to
    // exist before it.
    sock = std::make_unique<vnchost::CVNCHostSocket>(&host->proc, 4194304);
    conn = new HcConnection(server.get(), sock.get(), &h264);
    vnchost::VncHostConfig c = config;
    // The configuration goes in before Init, so the handshake already runs under the share mode
    // and input rights of the test.
    conn->ApplyHostConfig(c);
    ASSERT_TRUE(conn->Init());
  }
  void TearDown() override {
    // This can run twice on one server: table tests call it after each case, and the framework
    // calls it once more at the end. The check covers a test that ended before Build had made both
    // objects.
    if (server && sock) server->removeSocket(sock.get());
  }
  void Send(const Bytes& b) {
    // One call is one delivery. The bytes given here are everything the connection can read in
    // this round, so a message missing its tail is cut short rather than continued by the next
    // Send.
    sock->HostIn()->SetData(b.data(), uint32_t(b.size()));
    conn->ProcessMessages();
  }
  // Version, security None, approval and ClientInit; messages so far dropped.
  void Handshake(const Bytes& encodingsBeforeInit = {}) {
    const std::string v = "RFB 003.008\n";
    // The version message is exactly 12 bytes, the newline included.
    Send(Bytes(v.begin(), v.end()));
    // Security type 1 is None, so no challenge follows.
    Send({1});
    // ClientInit is a single byte, the shared flag.
    Send({1});
    // This assertion leaves only Handshake, not the calling test.
    ASSERT_EQ(conn->state(), rfb::SConnection::Normal);
    (void)encodingsBeforeInit;
    viewer->messages.clear();
  }
  // The viewer's own FramebufferUpdateRequest message.
  void Request(int x, int y, int w, int h, bool incremental) {
    // Message type 3 followed by the incremental flag and four big-endian 16-bit numbers, ten
    // bytes in all. It takes the viewer's path through the message reader, unlike Tick, which
    // calls the connection directly.
    Send({3, uint8_t(incremental), uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), uint8_t(w >> 8),
          uint8_t(w), uint8_t(h >> 8), uint8_t(h)});
  }
  // The host's request on its pacer's tick, for the whole frame buffer.
  void Tick(bool incremental = true) {
    conn->HostUpdateRequest(rfb::Rect(0, 0, desktop->fb.width(), desktop->fb.height()), incremental);
  }
  void Pointer(int x, int y, int mask) {
    // Message type 5: the button mask, then x and y, six bytes in all.
    Send({5, uint8_t(mask), uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
  }
  void SetEncodingsMsg(const std::vector<int32_t>& encs) {
    Bytes b{2, 0, 0, uint8_t(encs.size())};
    for (int32_t e : encs)
      for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(uint32_t(e) >> s));
    Send(b);
  }

  // Not rebuilt by Build, so frames left unread by one table case are still there in the next.
  vnchost::HostH264Buffer h264;
  std::unique_ptr<HcDesktop> desktop;
  std::unique_ptr<rfb::VNCServerST> server;
  std::unique_ptr<HcViewerEnd> viewer;
  std::unique_ptr<HcHostEnd> host;
  std::unique_ptr<vnchost::CVNCHostSocket> sock;
  HcConnection* conn = nullptr;  // owned by the server
};

// ---- The writer on its own ----

struct HcWriterRig {
  // Members are built in declaration order, so viewer and host exist before the stream that writes
  // to them. The stream starts with only 64 bytes, which makes it grow in nearly every update.
  HcWriterRig() : host(&viewer), out(&host.proc, 64), fb(kHostPF, 32, 32) {
    cp.setPF(kHostPF);
    cp.width = 32;
    cp.height = 32;
    // Created last, after the connection parameters it points to have been filled in.
    writer = std::make_unique<vnchost::CVNCHostMsgWriter>(&cp, &out);
  }
  HcViewerEnd viewer;
  HcHostEnd host;
  vnchost::CVNCHostOutStream out;
  rfb::ConnectionParams cp;
  rfb::ManagedPixelBuffer fb;
  std::unique_ptr<vnchost::CVNCHostMsgWriter> writer;
};

TEST(HostMsgWriter, UpdatesCarryThePatchedCountAndBodyLengths) {
  struct Case {
    const char* name;
    int rawRects;           // 16 x 16 Raw rectangles
    int videoLength;        // an H.264 frame of this many bytes, 0 for none
    bool desktopSize;       // a pending DesktopSize pseudo-rectangle
    int count;
    std::vector<uint32_t> lengths;  // body length of each rectangle that has one
  };
  // A 16 x 16 Raw body is 16 * 16 * 4 = 1,024 bytes. A video body is a four-byte inner length, a
  // type byte and the frame, so 1,000 bytes of H.264 make 1,005.
  const Case cases[] = {
      {"three Raw", 3, 0, false, 3, {1024, 1024, 1024}},
      {"one Video of 1000 bytes", 0, 1000, false, 1, {1005}},
      {"DesktopSize has no length", 0, 0, true, 1, {}},
      {"DesktopSize after two Raw", 2, 0, true, 3, {1024, 1024}},
      {"empty update", 0, 0, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, so the message looked at below can only be this case's.
    HcWriterRig rig;
    rig.cp.acceptsDesktopSize = true;
    if (c.desktopSize) {
      // The size change is only noted here and leaves inside the next update, where it adds one to
      // the count: two Raw rectangles give 3.
      ASSERT_TRUE(rig.writer->writeSetDesktopSize());
    }
    rig.writer->writeFramebufferUpdateStart();
    for (int i = 0; i < c.rawRects; ++i) {
      rfb::Rect actual;
      // The rectangles overlap by eight rows, so that three of them fit the 32-row buffer: the
      // last covers rows 16 to 31.
      rig.writer->writeRect(rfb::Rect(0, i * 8, 16, i * 8 + 16), rfb::encodingRaw, &rig.fb, &actual);
    }
    Bytes frame(size_t(c.videoLength), 0xA5);
    if (c.videoLength) rig.writer->WriteVideoRect(rfb::Rect(0, 0, 32, 32), frame.data(), c.videoLength, 1);
    rig.writer->writeFramebufferUpdateEnd();
    // An update that outgrows the 64-byte buffer must still arrive as one message, not as pieces
    // flushed along the way.
    ASSERT_EQ(rig.viewer.messages.size(), 1u);
    const Bytes& m = rig.viewer.messages[0];
    // The count stands before the rectangles, although their number is known only when the update
    // ends.
    EXPECT_EQ(HcU16(m, 2), c.count);
    std::vector<uint32_t> lengths;
    for (const HcRect& r : HcParseUpdate(m)) {
      if (r.hasLength) lengths.push_back(uint32_t(r.body.size()));
      if (r.encoding == rfb::pseudoEncodingDesktopSize) {
        EXPECT_EQ(r.w, 32);
        EXPECT_EQ(r.h, 32);
      }
      if (r.encoding == rfb::encodingVideo) {
        // The inner length counts the type byte and the frame but not itself: 1,001 for a frame of
        // 1,000 bytes, against 1,005 for the outer one.
        EXPECT_EQ(HcU32(r.body, 0), uint32_t(c.videoLength + 1)) << "inner length";
        EXPECT_EQ(r.body.at(4), 49) << "48 + key frame";
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), r.body.begin() + 5));
      }
    }
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(HostMsgWriter, ServerPixelFormatIsMessageTenAndGrowingNeverCutsAMessage) {
  HcWriterRig rig;  // a 64-byte buffer: the 16 x 16 Raw body alone is 1,024 bytes
  // 16-bit big-endian colour with 5, 6 and 5 bits, different from the host's own format in both
  // fields checked below.
  rfb::PixelFormat pf(16, 16, true, true, 31, 63, 31, 11, 5, 0);
  rig.writer->writeServerPixelFormat(pf);
  rig.writer->writeFramebufferUpdateStart();
  rfb::Rect actual;
  rig.writer->writeRect(rfb::Rect(0, 0, 16, 16), rfb::encodingRaw, &rig.fb, &actual);
  rig.writer->writeFramebufferUpdateEnd();
  ASSERT_EQ(rig.viewer.messages.size(), 2u);
  const Bytes& pfMsg = rig.viewer.messages[0];
  // Type, three bytes of padding and the 16-byte pixel format.
  ASSERT_EQ(pfMsg.size(), 20u);
  EXPECT_EQ(Bytes(pfMsg.begin(), pfMsg.begin() + 4), (Bytes{10, 0, 0, 0}));
  EXPECT_EQ(pfMsg[4], 16);  // bits per pixel
  EXPECT_EQ(pfMsg[6], 1);   // big-endian
  EXPECT_EQ(rig.viewer.messages[1].size(), 4u + 12u + 4u + 1024u);
  // The buffer has grown from 64 bytes to hold the whole update at once.
  EXPECT_GE(rig.out.BufferSize(), 1044u);
}

TEST(HostSocket, NamesTheLoopbackPeerWithPortZero) {
  vncmp::CVncMPMsgProcessor proc;
  vnchost::CVNCHostSocket sock(&proc, 2048);
  // The double colon is VNC's notation for a port; a single one would introduce a display number.
  EXPECT_EQ(sock.peerAddressAndPort(), "127.0.0.1::0");
  EXPECT_EQ(sock.peerAddress(), "127.0.0.1");
  EXPECT_EQ(sock.localAddress(), "127.0.0.1");
  EXPECT_TRUE(sock.sameMachine());
}

// ---- The connection ----

TEST_F(HostConnection, ClientInitSetsTheEncodingsOfTheShareMode) {
  struct Case {
    const char* name;
    int mode;
    std::vector<int32_t> clientAsked;  // SetEncodings the viewer sent after ClientInit
    std::vector<int32_t> expected;
  };
  // In RFB's numbering 1 is CopyRect, -239 the cursor shape and -223 DesktopSize. Only mode 0
  // lists CopyRect.
  const Case cases[] = {
      {"whole screen, viewer sent none", 0, {}, {1, -239, -223, 8}},
      {"rectangle: no CopyRect", 3, {}, {-239, -223, 8}},
      {"external H.264: no CopyRect", 4, {}, {-239, -223, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vnchost::VncHostConfig config;
    config.nShareMode = c.mode;
    config.rcShare[2] = 32;
    config.rcShare[3] = 16;
    Build(64, 32, config);
    Handshake();
    // No SetEncodings message has been sent, so this list comes from the host alone.
    EXPECT_EQ(conn->cp.encodingList, c.expected);
    EXPECT_EQ(conn->cp.preferredEncoding, rfb::encodingVideo);
    // The old connection has to leave its server while its socket still exists; the next Build
    // replaces both.
    TearDown();
  }
}

// Every viewer shares this one connection: what one viewer asks of the stream's format
// or encoding is not taken, and a message the host does not take, or one cut short,
// costs only the rest of its own delivery. Input in the same delivery before it counts,
// and the next delivery is read from its start.
TEST_F(HostConnection, AViewerCannotChangeTheSharedStreamAndABadMessageEndsOnlyItsDelivery) {
  using R = vnchost::CVNCHostMsgReader;
  // A complete 20-byte message: 8 bits per pixel, maxima 7, 7 and 3, shifts 0, 3 and 6. Being well
  // formed, it is refused for what it asks and not for its length.
  const Bytes pixelFormat8{0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0};
  const Bytes pointer{5, 0, 0, 10, 0, 5};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    Bytes delivery;
    R::Refused kind;
    size_t pointersTaken;  // of this delivery
  };
  // The length of an unknown type cannot be known, so the valid pointer event after 99 is lost too
  // and the second row counts 1, not 2. Refused messages of known length are stepped over, so the
  // pointer event behind them counts. The cut text announces 256 bytes and brings one; the last
  // SetEncodings announces three entries and brings one, so it counts as cut short, not as refused
  // encodings.
  const Case cases[] = {
      {"a lone byte 99", {99}, R::kUnknownType, 0},
      {"a pointer event, then 99 and what follows it", join({pointer, {99, 5, 0, 0, 1, 0, 1}}), R::kUnknownType, 1},
      {"a lone 5", {5}, R::kCutShort, 0},
      {"a pointer event cut short after a whole one", join({pointer, {5, 0, 0}}), R::kCutShort, 1},
      {"a cut text longer than its delivery", {6, 0, 0, 0, 0, 0, 1, 0, 'x'}, R::kCutShort, 0},
      {"SetPixelFormat 8 bpp, then a pointer event", join({pixelFormat8, pointer}), R::kPixelFormat, 1},
      {"SetEncodings [Raw], then a pointer event", join({{2, 0, 0, 1, 0, 0, 0, 0}, pointer}), R::kEncodings, 1},
      {"SetEncodings cut short", {2, 0, 0, 3, 0, 0, 0, 0}, R::kCutShort, 0},
      {"an update request while paced", {3, 0, 0, 0, 0, 0, 0, 64, 0, 32}, R::kUpdateRequest, 0},
  };
  vnchost::VncHostConfig config;
  // Without this right no pointer event would reach the desktop, and the counts below could not
  // show which messages were read.
  config.bAcceptPointerEvent = 1;
  Build(64, 32, config);
  Handshake();
  // The state right after the handshake is what every case has to leave untouched.
  const std::vector<int32_t> encodings = conn->cp.encodingList;
  const rfb::PixelFormat pf = conn->cp.pixelFormat;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters run on through the whole connection, so each case compares with the value just
    // before its delivery.
    const uint64_t before = conn->RefusedCount(c.kind);
    const size_t pointers = desktop->pointer.size();
    Send(c.delivery);
    EXPECT_EQ(conn->RefusedCount(c.kind), before + 1);
    EXPECT_EQ(desktop->pointer.size(), pointers + c.pointersTaken);
    // The next delivery is whole and taken.
    Pointer(3, 4, 0);
    EXPECT_EQ(desktop->pointer.size(), pointers + c.pointersTaken + 1);
    EXPECT_EQ(conn->state(), rfb::SConnection::Normal);
    EXPECT_EQ(conn->cp.encodingList, encodings);
    EXPECT_EQ(conn->cp.preferredEncoding, rfb::encodingVideo);
    EXPECT_TRUE(conn->cp.pixelFormat.equal(pf));
  }
  // The stream the others see is still Video in the host's format.
  Tick(false);
  // One message in all: neither the refused deliveries nor the pointer events made the host write
  // anything.
  ASSERT_EQ(viewer->messages.size(), 1u);
  const std::vector<HcRect> rects = HcParseUpdate(viewer->messages[0]);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].encoding, rfb::encodingVideo);
}

TEST_F(HostConnection, ARequestIsClippedToTheFrameBuffer) {
  vnchost::VncHostConfig config;
  config.nShareMode = 4;  // no frame waiting: the request stays open to be looked at
  Build(320, 240, config);
  Handshake();
  conn->HostUpdateRequest(rfb::Rect(0, 0, 5000, 5000), true);
  // The 5000 x 5000 request is cut down to the buffer's own 320 x 240.
  EXPECT_TRUE(conn->Wanted().equals(rfb::Rect(0, 0, 320, 240)));
  EXPECT_TRUE(viewer->messages.empty()) << "mode 4 without a frame writes nothing";
}

TEST_F(HostConnection, ANonIncrementalRequestGetsAKeyFrameAndIncrementalOnesDoNot) {
  vnchost::VncHostConfig config;
  Build(64, 32, config);
  Handshake();
  // Each request, the viewer's or the host's own, then the host's next tick. A paced
  // host drops the viewers' requests: no viewer forces key frames on the others.
  const struct {
    bool fromViewer;
    bool incremental;
    int typeByte;
  } steps[] = {{false, false, 49}, {false, true, 48}, {false, true, 48}, {false, false, 49}, {false, true, 48},
               {true, false, 48},  {true, true, 48},  {true, true, 48}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "viewer " << s.fromViewer << " incremental " << s.incremental);
    viewer->messages.clear();
    desktop->fb.fillRect(rfb::Rect(0, 0, 8, 8), uint32_t(viewer->messages.size() * 977 + 5));
    server->AddChanged(rfb::Region(rfb::Rect(0, 0, 8, 8)));
    if (s.fromViewer) {
      // The viewer's request is dropped whatever its flag, and the tick after it is incremental by
      // default. That is why even a viewer's non-incremental request expects 48, no key frame.
      Request(0, 0, 64, 32, s.incremental);
      Tick();
    } else {
      Tick(s.incremental);
    }
    ASSERT_EQ(viewer->messages.size(), 1u);
    const std::vector<HcRect> rects = HcParseUpdate(viewer->messages[0]);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].encoding, rfb::encodingVideo);
    // Four bytes of inner length, the type byte and at least one byte of picture.
    ASSERT_GE(rects[0].body.size(), 6u);
    EXPECT_EQ(HcU32(rects[0].body, 0), rects[0].body.size() - 4);
    // Only the low four bits are compared: 49 is 0x31 and gives 1 for a key frame, 48 is 0x30 and
    // gives 0.
    EXPECT_EQ(rects[0].body[4] & 0x0F, s.typeByte & 0x0F);
  }
}

TEST_F(HostConnection, FramesLeaveOnlyOnTheHostsTicksHoweverOftenTheViewerAsks) {
  struct Case {
    const char* name;
    int mode;
    int viewerRequests;  // before each tick
    int ticks;
    size_t updates;
  };
  const Case cases[] = {
      {"whole screen: requests alone write nothing", 0, 50, 0, 0},
      {"whole screen: one update per tick", 0, 50, 3, 3},
      {"whole screen: a tick without a viewer request", 0, 0, 2, 2},
      {"external H.264: one frame per tick", 4, 20, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vnchost::VncHostConfig config;
    config.nShareMode = c.mode;
    config.rcShare[2] = 64;
    config.rcShare[3] = 32;
    Build(64, 32, config);
    Handshake();
    // A start code and a slice whose header byte 0x41 has NAL type 1, so not a key frame.
    const Bytes inter{0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x03};
    // Ten frames are more than any case has ticks, so in mode 4 the ticks limit the updates and
    // not the supply.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(h264.WriteFrame(inter.data(), uint32_t(inter.size())));
    // One pass more than there are ticks, so requests also come after the last tick and must write
    // nothing. With 50 requests and 3 ticks, 50 * 4 = 200 are refused.
    for (int t = 0; t <= c.ticks; ++t) {
      // The requests alternate between incremental and not, so neither kind can bring a frame out
      // early.
      for (int r = 0; r < c.viewerRequests; ++r) Request(0, 0, 64, 32, r % 2 == 0);
      if (t < c.ticks) Tick();
    }
    EXPECT_EQ(viewer->messages.size(), c.updates);
    // The viewers' requests were dropped; the host's were answered.
    EXPECT_TRUE(conn->Wanted().is_empty());
    EXPECT_EQ(conn->RefusedCount(vnchost::CVNCHostMsgReader::kUpdateRequest),
              uint64_t(c.viewerRequests) * uint64_t(c.ticks + 1));
    TearDown();
    // The external H.264 case uses three of its ten frames and the whole-screen cases need none,
    // so the rest has to be read out; a return of 0 means the buffer is empty.
    while (true) {  // frames left for the next case
      bool key = false;
      WBASELIB::WFlexBuffer out;
      if (h264.ReadFrame(out, key) == 0) break;
    }
  }
}

TEST_F(HostConnection, ExternalH264FramesPassThroughByteIdentical) {
  vnchost::VncHostConfig config;
  config.nShareMode = 4;
  Build(64, 32, config);
  Handshake();
  // The header byte 0x65 has NAL type 5, an IDR picture; 0x41 in the next frame has type 1.
  Bytes idr{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0x43};
  Bytes inter{0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x03};
  ASSERT_TRUE(h264.WriteFrame(idr.data(), uint32_t(idr.size())));
  ASSERT_TRUE(h264.WriteFrame(inter.data(), uint32_t(inter.size())));
  Tick(false);
  Tick();
  Tick();  // no third frame: stays open
  ASSERT_EQ(viewer->messages.size(), 2u);
  const struct {
    const Bytes* frame;
    int typeByte;
  } expect[] = {{&idr, 49}, {&inter, 48}};
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<HcRect> rects = HcParseUpdate(viewer->messages[i]);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].w, 64);
    EXPECT_EQ(rects[0].h, 32);
    // The nine-byte IDR frame makes a body of 14 with an inner length of 10, the eight-byte one 13
    // and 9.
    EXPECT_EQ(rects[0].body.size(), expect[i].frame->size() + 5);
    EXPECT_EQ(HcU32(rects[0].body, 0), expect[i].frame->size() + 1);
    EXPECT_EQ(rects[0].body[4], expect[i].typeByte);
    EXPECT_EQ(Bytes(rects[0].body.begin() + 5, rects[0].body.end()), *expect[i].frame);
  }
  // The third tick found no frame, so its request is still open instead of being answered with an
  // empty update.
  EXPECT_TRUE(conn->isWaiting());
}

TEST_F(HostConnection, InputRightsFollowTheConfigurationAtOnce) {
  struct Step {
    const char* name;
    uint8_t pointer, keyboard, clipboard;
    size_t pointerSeen, keysSeen, cutSeen;  // totals after the step's input
  };
  // The last three numbers are running totals over all steps, so a step that grants nothing
  // repeats those of the step before.
  const Step steps[] = {
      {"defaults grant nothing", 0, 0, 0, 0, 0, 0},
      {"pointer granted", 1, 0, 0, 1, 0, 0},
      {"all granted", 1, 1, 1, 2, 1, 1},
      {"all taken back", 0, 0, 0, 2, 1, 1},
  };
  Build(64, 32, vnchost::VncHostConfig());
  Handshake();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // False only for the first step, which therefore tests the configuration exactly as Build
    // applied it. The last step grants nothing either, but its total of 2 makes the condition
    // true, so the rights really are withdrawn.
    if (s.pointer || s.keyboard || s.clipboard || s.pointerSeen) {
      // Starting from the current configuration leaves everything but the three rights as it was.
      vnchost::VncHostConfig c = conn->Config();
      c.bAcceptPointerEvent = s.pointer;
      c.bAcceptKeyboardEvent = s.keyboard;
      c.bAcceptClipboard = s.clipboard;
      conn->ApplyHostConfig(c);
    }
    Pointer(10, 5, 0);
    Send({4, 1, 0, 0, 0, 0, 0, 0x61});  // key 'a' down
    Send({4, 0, 0, 0, 0, 0, 0, 0x61});
    // Three bytes of padding, a four-byte length of 2, then the text.
    Send({6, 0, 0, 0, 0, 0, 0, 2, 'h', 'i'});
    EXPECT_EQ(desktop->pointer.size(), s.pointerSeen);
    // Each granted step records two entries, key down and key up.
    EXPECT_EQ(desktop->keys.size(), s.keysSeen * 2);
    EXPECT_EQ(desktop->cut.size(), s.cutSeen);
  }
  // The first step's event was dropped, so this one comes from the step that granted the pointer.
  EXPECT_EQ(desktop->pointer.at(0), (std::vector<int>{10, 5, 0}));
}

// The rectangles of one update, pseudo-rectangles (the cursor shape) included.
std::vector<int32_t> HcEncodingsOf(const Bytes& m) {
  std::vector<int32_t> out;
  size_t at = 4;
  for (int i = 0, n = HcU16(m, 2); i < n; ++i) {
    // The encoding is the last four bytes of the 12-byte rectangle header.
    const int32_t enc = int32_t(HcU32(m, at + 8));
    out.push_back(enc);
    at += 12;
    if (enc == rfb::pseudoEncodingDesktopSize || enc == rfb::pseudoEncodingLastRect) continue;
    // Steps over the length field and the body it announces, which the cursor shape carries here
    // as well.
    at += 4 + HcU32(m, at);
  }
  return out;
}

// The desktop's cursor: its shape goes to the viewers before the first update after it
// changed and with every key frame (a viewer may have joined since), and it is drawn
// into the Video picture only while that picture is encoded: the frame buffer keeps
// the desktop's own pixels.
TEST_F(HostConnection, TheCursorShapeGoesWithNewShapesAndKeyFramesAndThePictureIsLeftAsGrabbed) {
  Build(64, 32, vnchost::VncHostConfig());
  Handshake();
  int stride = 0;
  const uint8_t* pixels = desktop->fb.getPixelsR(desktop->fb.getRect(), &stride);
  // A copy of all 32 rows at four bytes per pixel, taken before any cursor exists, to compare with
  // after each update.
  const Bytes grabbed(pixels, pixels + size_t(stride) * 32 * 4);
  const uint32_t white[4 * 4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  // One byte per row with the leftmost pixel in the highest bit: 0xF0 makes all four pixels of a
  // row opaque.
  const uint8_t mask[4] = {0xF0, 0xF0, 0xF0, 0xF0};
  server->changeCursorShape(4, 4, rfb::Point(1, 1), white, mask);
  // The position lies inside the picture, where the gradient is far from white (40, 80, 40 at this
  // point), so a cursor left behind would change the bytes.
  server->moveCursor(rfb::Point(10, 10));
  struct Step {
    const char* name;
    bool incremental;
    bool newShape;
    bool carriesShape;
  };
  const Step steps[] = {
      {"first update after the shape", true, false, true},
      {"the same shape again: none", true, false, false},
      {"a key frame: the shape again", false, false, true},
      {"a new shape", true, true, true},
      {"nothing new", true, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // The pixels are the same and only the hotspot moves from (1, 1), yet this counts as a new
    // shape and has to be sent.
    if (s.newShape) server->changeCursorShape(4, 4, rfb::Point(2, 2), white, mask);
    viewer->messages.clear();
    Tick(s.incremental);
    ASSERT_EQ(viewer->messages.size(), 1u);
    const std::vector<int32_t> encs = HcEncodingsOf(viewer->messages[0]);
    const bool hasShape = std::find(encs.begin(), encs.end(), rfb::pseudoEncodingCursor) != encs.end();
    EXPECT_EQ(hasShape, s.carriesShape);
    // The picture goes along in every step; the shape never replaces it.
    EXPECT_NE(std::find(encs.begin(), encs.end(), rfb::encodingVideo), encs.end());
    // Read again after the update has been written, when a cursor drawn for the encoder must
    // already be gone.
    const uint8_t* now = desktop->fb.getPixelsR(desktop->fb.getRect(), &stride);
    EXPECT_TRUE(Bytes(now, now + grabbed.size()) == grabbed) << "the cursor is not left in the frame buffer";
  }
}

}  // namespace
