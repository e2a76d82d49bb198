// The single-threaded server core with our client: updates, sharing, input rules,
// clipboard rights, idle time-outs on the test clock, the blacklist and hostile clients.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RecordingLogger.h"
#include "platform/clock.h"
#include "rdr/Exception.h"
#include "rdr/MemOutStream.h"
#include "rdr/QueueInStream.h"
#include "rfb/CConnection.h"
#include "rfb/CMsgWriter.h"
#include "rfb/CSecurity.h"
#include "rfb/KeyRemapper.h"
#include "rfb/LogWriter.h"
#include "rfb/ServerCore.h"
#include "rfb/VNCSConnectionST.h"
#include "rfb/VNCServerST.h"
#include "rfb/encodings.h"
#include "tests/support/AllocationCounter.h"

namespace {

const rfb::PixelFormat kFb32(32, 24, false, true, 255, 255, 255, 16, 8, 0);

// A desktop with a test pattern that moves by one pixel each Step, recording input.
class PatternDesktop : public rfb::SDesktop {
 public:
  PatternDesktop() : fb(kFb32, 67, 45) { Paint(); }
  void start(rfb::VNCServer* s) override {
    server = s;
    ++starts;
    s->setPixelBuffer(&fb, nullptr);
  }
  void stop() override { ++stops; }
  rfb::Point FrameBufferSize() override { return rfb::Point(fb.width(), fb.height()); }
  void KeyEvent(rdr::U32 key, bool down) override { keys.push_back({key, down}); }
  void PointerEvent(const rfb::Point& pos, int mask) override { pointer.push_back({pos.x, pos.y, mask}); }
  void ClientCutText(const char* str, int len) override { cuts.push_back(std::string(str, size_t(len))); }
  void FramebufferUpdateRequest() override { ++hints; }

  void Paint() { Paint(fb.getRect()); }
  void Paint(const rfb::Rect& r) {
    int stride = 0;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (int y = r.tl.y; y < r.br.y; ++y)
      for (int x = r.tl.x; x < r.br.x; ++x) {
        const uint32_t v = uint32_t(((x + phase) * 37) & 0xff) << 16 | uint32_t(((y * 11) ^ phase) & 0xff) << 8 |
                           uint32_t((x * y + phase * 5) & 0xff);
        std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
      }
  }
  // Moves the pattern and reports a band as changed.
  void Step() {
    ++phase;
    const rfb::Rect band(5 + phase % 7, 7, 40 + phase % 5, 30);
    Paint(band);
    server->AddChanged(rfb::Region(band));
  }

  struct Key {
    rdr::U32 key;
    bool down;
    bool operator==(const Key& o) const { return key == o.key && down == o.down; }
  };
  rfb::ManagedPixelBuffer fb;
  rfb::VNCServer* server = nullptr;
  int phase = 0, starts = 0, stops = 0, hints = 0;
  std::vector<Key> keys;
  std::vector<std::vector<int>> pointer;
  std::vector<std::string> cuts;
};

class MemSocket : public network::Socket {
 public:
  explicit MemSocket(std::string addr, int port) : address(std::move(addr)), portNo(port) {
    inStream = &in;
    outStream = &out;
  }
  void shutdown() override { ++shutdowns; }
  std::string peerAddress() override { return address; }
  std::string peerAddressAndPort() override { return address + "::" + std::to_string(portNo); }
  rdr::QueueInStream in;
  rdr::MemOutStream out;
  std::string address;
  int portNo;
  int shutdowns = 0;
};

// Our client, drawing what it receives into its own frame buffer.
class ViewClient : public rfb::CConnection {
 public:
  rfb::CSecurity* CreateSecurity(int) override { return new rfb::CSecurityNone(); }
  void serverInit() override {
    rfb::CConnection::serverInit();
    fb = std::make_unique<rfb::ManagedPixelBuffer>(cp.pixelFormat, cp.width, cp.height);
  }
  void SetPixelFormat(const rfb::PixelFormat& pf) override {
    rfb::CConnection::SetPixelFormat(pf);
    if (fb) fb->setPF(pf);
  }
  void FramebufferUpdateEnd() override { ++updates; }
  bool BeginRect(const rfb::Rect&, int) override {
    ++rects;
    return true;
  }
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override { fb->fillRect(r, pix); }
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo&) override { fb->imageRect(r, pixels); }
  void copyRect(const rfb::Rect& r, int sx, int sy) override {
    fb->copyRect(r, rfb::Point(r.tl.x - sx, r.tl.y - sy));
  }
  void ServerCutText(const char* s, int len) override { cuts.push_back(std::string(s, size_t(len))); }
  std::unique_ptr<rfb::ManagedPixelBuffer> fb;
  int updates = 0, rects = 0;
  std::vector<std::string> cuts;
};

struct Peer {
  Peer(const char* addr, int port) : sock(addr, port) {
    client.SetStreams(&fromServer, &toServer);
    client.AddSecType(1);
  }
  MemSocket sock;
  ViewClient client;
  rdr::QueueInStream fromServer;
  rdr::MemOutStream toServer;
  std::string clientError;
  std::string closeText;  // the server's reason, kept when it closed this client
  bool added = false;
};

class ServerCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTypes = rfb::Server::securityTypes.getValue();
    rfb::Server::securityTypes.setParam("None");
    rfb::Server::idleTimeout.setParam(0);
    rfb::Server::neverShared.setParam(false);
    rfb::Server::alwaysShared.setParam(false);
    rfb::Server::disconnectClients.setParam(true);
    rfb::Server::queryConnect.setParam(false);
    platform::FreezeClockForTest();
    server = std::make_unique<rfb::VNCServerST>("pattern", &desktop);
  }
  void TearDown() override {
    server.reset();
    peers.clear();
    platform::ResetClockForTest();
    rfb::Server::securityTypes.setParam(savedTypes.c_str());
    rfb::Server::idleTimeout.setParam(3600);
    rfb::Server::neverShared.setParam(false);
    rfb::Server::disconnectClients.setParam(true);
    rfb::Server::acceptCutText.setParam(true);
    rfb::remapKeys.setParam("");
  }

  Peer& Connect(bool shared = true, const char* addr = "127.0.0.1") {
    peers.push_back(std::make_unique<Peer>(addr, 40000 + int(peers.size())));
    Peer& p = *peers.back();
    p.client.shared = shared;
    p.client.InitialiseProtocol();
    server->addSocket(&p.sock, false);
    p.added = true;
    Pump();
    return p;
  }
  rfb::VNCSConnectionST* ConnOf(Peer& p) { return server->connectionOf(&p.sock); }
  // Moves bytes both ways until both sides are quiet; closed clients are removed.
  void Pump() {
    for (int round = 0; round < 64; ++round) {
      bool moved = false;
      for (auto& pp : peers) {
        Peer& p = *pp;
        if (!p.added) continue;
        if (p.toServer.length() > 0) {
          p.sock.in.append(p.toServer.data(), p.toServer.length());
          p.toServer.clear();
          moved = true;
        }
        if (p.sock.in.avail() > 0 && ConnOf(p) && ConnOf(p)->state() != rfb::SConnection::Closing)
          server->onSocketData(&p.sock);
        if (p.sock.out.length() > 0) {
          p.fromServer.append(p.sock.out.data(), p.sock.out.length());
          p.sock.out.clear();
          moved = true;
        }
        while (p.clientError.empty() && p.fromServer.avail() > 0 && p.client.state() != rfb::CConnection::Invalid) {
          p.fromServer.mark();
          try {
            p.client.processMsg();
          } catch (rdr::EndOfStream&) {
            p.fromServer.rewind();
            break;
          } catch (rdr::Exception& e) {
            p.clientError = e.str();
          }
        }
        if (p.sock.shutdowns > 0 && ConnOf(p)) {
          if (ConnOf(p)->getCloseText()) p.closeText = ConnOf(p)->getCloseText();
          server->removeSocket(&p.sock);
          moved = true;
        }
      }
      if (!moved) return;
    }
  }
  void Request(Peer& p, bool incremental) {
    p.client.getWriter()->writeFramebufferUpdateRequest(rfb::Rect(0, 0, p.client.cp.width, p.client.cp.height),
                                                        incremental);
    Pump();
  }
  // The desktop's pixels in the client's format, against what the client drew.
  static void ExpectSame(rfb::PixelBuffer& src, ViewClient& c, const char* what) {
    rfb::TransImageGetter tig;
    tig.init(&src, c.cp.pixelFormat);
    const rfb::Rect all = src.getRect();
    std::vector<uint8_t> want(size_t(all.area()) * size_t(c.cp.pixelFormat.bpp / 8));
    tig.getImage(want.data(), all);
    int stride = 0;
    const uint8_t* got = c.fb->getPixelsR(all, &stride);
    ASSERT_EQ(stride, all.width());
    std::vector<uint8_t> drawn(got, got + want.size());
    if (c.cp.pixelFormat.bpp == 32) {
      // Only the colour bytes: Tight's decoder marks its pixels with bit 25.
      for (size_t i = 3; i < want.size(); i += 4) want[i] = drawn[i] = 0;
    }
    EXPECT_EQ(0, std::memcmp(want.data(), drawn.data(), want.size())) << what;
  }

  std::string savedTypes;
  PatternDesktop desktop;
  std::unique_ptr<rfb::VNCServerST> server;
  std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(ServerCoreTest, FullAndIncrementalUpdatesMatchThePatternInEveryEncodingAndDepth) {
  struct Case {
    int encoding;
    rfb::PixelFormat pf;
    const char* name;
  };
  const Case cases[] = {
      {rfb::encodingRaw, kFb32, "raw 32"},
      {rfb::encodingRaw, rfb::PixelFormat(16, 16, true, true, 31, 63, 31, 11, 5, 0), "raw 16"},
      {rfb::encodingRaw, rfb::PixelFormat(), "raw 8"},
      {rfb::encodingRRE, kFb32, "rre 32"},
      {rfb::encodingRRE, rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), "rre 16"},
      {rfb::encodingRRE, rfb::PixelFormat(), "rre 8"},
      {rfb::encodingHextile, kFb32, "hextile 32"},
      {rfb::encodingHextile, rfb::PixelFormat(16, 15, true, true, 31, 31, 31, 10, 5, 0), "hextile 16"},
      {rfb::encodingHextile, rfb::PixelFormat(), "hextile 8"},
      {rfb::encodingZRLE, kFb32, "zrle 32"},
      {rfb::encodingZRLE, rfb::PixelFormat(16, 16, true, true, 31, 63, 31, 11, 5, 0), "zrle 16"},
      {rfb::encodingZRLE, rfb::PixelFormat(), "zrle 8"},
      // Tight's updates end with LastRect.
      {rfb::encodingTight, kFb32, "tight 32"},
      {rfb::encodingTight, rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), "tight 16"},
      {rfb::encodingTight, rfb::PixelFormat(), "tight 8"},
  };
  for (const Case& c : cases) {
    Peer& p = Connect();
    ASSERT_EQ(p.client.state(), rfb::CConnection::Normal) << c.name << p.clientError;
    p.client.getWriter()->writeSetPixelFormat(c.pf);
    p.client.SetPixelFormat(c.pf);
    const rdr::S32 encs[] = {c.encoding};
    p.client.getWriter()->writeSetEncodings(1, encs);
    Request(p, false);
    ASSERT_EQ(p.client.updates, 1) << c.name << p.clientError;
    ExpectSame(desktop.fb, p.client, c.name);
    desktop.Step();
    Request(p, true);
    ASSERT_EQ(p.client.updates, 2) << c.name;
    ExpectSame(desktop.fb, p.client, c.name);
    // Nothing changed: an incremental request waits.
    Request(p, true);
    EXPECT_EQ(p.client.updates, 2) << c.name;
    desktop.Step();
    server->updateAllClients();
    Pump();
    EXPECT_EQ(p.client.updates, 3) << c.name;
    ExpectSame(desktop.fb, p.client, c.name);
    p.sock.shutdowns = 1;
    Pump();
  }
}

TEST_F(ServerCoreTest, SharingRules) {
  struct Case {
    const char* name;
    bool neverShared, disconnectClients, secondShared;
    bool firstSurvives, secondSurvives;
    const char* closeText;  // of whichever client is closed
  };
  const Case cases[] = {
      {"never shared refuses at approval", true, false, true, true, false, nullptr},
      {"non-shared closes the others", false, true, false, false, true, "Non-shared connection requested"},
      {"non-shared refused when in use", false, false, false, true, false, "Server is already in use"},
      {"shared joins", false, false, true, true, true, nullptr},
  };
  for (const Case& c : cases) {
    rfb::Server::neverShared.setParam(c.neverShared);
    rfb::Server::disconnectClients.setParam(c.disconnectClients);
    Peer& a = Connect(true);
    ASSERT_EQ(a.client.state(), rfb::CConnection::Normal) << c.name;
    Peer& b = Connect(c.secondShared);
    EXPECT_EQ(ConnOf(a) != nullptr, c.firstSurvives) << c.name;
    EXPECT_EQ(ConnOf(b) != nullptr, c.secondSurvives) << c.name;
    if (c.neverShared) {
      EXPECT_EQ(b.clientError, "The server is already in use") << c.name;
    }
    if (c.closeText) {
      EXPECT_EQ((c.firstSurvives ? b : a).closeText, c.closeText) << c.name;
    }
    for (auto& p : peers) p->sock.shutdowns = 1;
    Pump();
    EXPECT_EQ(server->clientCount(), 0);
  }
}

TEST_F(ServerCoreTest, PointerHeldByOneClientIgnoresTheOthers) {
  Peer& a = Connect();
  Peer& b = Connect();
  const struct {
    Peer* who;
    int x, y, mask;
  } events[] = {{&a, 3, 4, 1}, {&b, 9, 9, 0}, {&b, 9, 9, 4}, {&a, 5, 6, 0}, {&b, 7, 8, 2}, {&a, 1, 2, 1}, {&b, 7, 8, 2}};
  for (const auto& e : events) {
    e.who->client.getWriter()->PointerEvent(rfb::Point(e.x, e.y), e.mask);
    Pump();
  }
  const std::vector<std::vector<int>> want = {{3, 4, 1}, {5, 6, 0}, {7, 8, 2}, {7, 8, 2}};
  EXPECT_EQ(desktop.pointer, want);
  // The holder leaving frees the pointer.
  b.sock.shutdowns = 1;
  Pump();
  a.client.getWriter()->PointerEvent(rfb::Point(1, 1), 0);
  Pump();
  ASSERT_EQ(desktop.pointer.size(), 5u);
  EXPECT_EQ(desktop.pointer.back(), (std::vector<int>{1, 1, 0}));
}

TEST_F(ServerCoreTest, KeysAreRemappedExpandedAndReleasedAsTheServerSays) {
  rfb::remapKeys.setParam("0x61->0x62");
  Peer& a = Connect();
  rfb::CMsgWriter* w = a.client.getWriter();
  w->KeyEvent(0x61, true);       // remapped to b
  w->KeyEvent(0x61, false);
  w->KeyEvent(0x63, false);      // never pressed: dropped
  w->KeyEvent(0xFE20, true);     // ISO Left Tab without shift
  w->KeyEvent(0xFE20, false);
  w->KeyEvent(0xFFE2, true);     // with shift held: plain Tab
  w->KeyEvent(0xFE20, true);
  w->KeyEvent(0x64, true);
  Pump();
  using K = PatternDesktop::Key;
  const std::vector<K> want = {{0x62, true},    {0x62, false},  {0xFFE1, true}, {0xFF09, true},
                               {0xFFE1, false}, {0xFFE1, true}, {0xFF09, false}, {0xFFE1, false},
                               {0xFFE2, true},  {0xFF09, true}, {0x64, true}};
  EXPECT_EQ(desktop.keys, want);
  // Keys still held when the client goes are released at the desktop.
  desktop.keys.clear();
  a.sock.shutdowns = 1;
  Pump();
  std::vector<K> released = desktop.keys;
  ASSERT_EQ(released.size(), 3u);
  for (const K& k : released) EXPECT_FALSE(k.down);
}

TEST_F(ServerCoreTest, ClipboardFollowsRightsAndSettings) {
  Peer& a = Connect();
  a.client.getWriter()->ClientCutText("one", 3);
  Pump();
  rfb::Server::acceptCutText.setParam(false);
  a.client.getWriter()->ClientCutText("two", 3);
  Pump();
  rfb::Server::acceptCutText.setParam(true);
  ConnOf(a)->SetClientRights(rfb::AccessDefault & ~rfb::AccessCutText);
  a.client.getWriter()->ClientCutText("three", 5);
  server->sendClipboard("out", 3);
  Pump();
  EXPECT_EQ(desktop.cuts, (std::vector<std::string>{"one"}));
  EXPECT_TRUE(a.client.cuts.empty());
  ConnOf(a)->SetClientRights(rfb::AccessDefault);
  server->sendClipboard("out", 3);
  Pump();
  EXPECT_EQ(a.client.cuts, (std::vector<std::string>{"out"}));
}

TEST_F(ServerCoreTest, IdleTimeoutAllowsFifteenSecondsBeforeNormalAndTheSettingAfter) {
  rfb::Server::idleTimeout.setParam(10);
  // A client stuck before ClientInit: it never answers the version.
  Peer& early = *peers.emplace_back(std::make_unique<Peer>("127.0.0.2", 1));
  server->addSocket(&early.sock, false);
  early.added = true;
  Peer& a = Connect();
  ASSERT_EQ(ConnOf(a)->state(), rfb::SConnection::Normal);
  EXPECT_EQ(server->nextTimeoutMs(), 10000);
  platform::AdvanceClockForTest(9'000'000);
  EXPECT_EQ(server->nextTimeoutMs(), 1000);
  a.client.getWriter()->KeyEvent(0x41, true);  // activity at 9 s
  Pump();
  const struct {
    int atSeconds;
    rfb::SConnection::stateEnum early, normal;
  } steps[] = {
      {14, rfb::SConnection::ProtocolVersion, rfb::SConnection::Normal},
      {15, rfb::SConnection::Closing, rfb::SConnection::Normal},
      {18, rfb::SConnection::Closing, rfb::SConnection::Normal},
      {19, rfb::SConnection::Closing, rfb::SConnection::Closing},
  };
  int now = 9;
  for (const auto& s : steps) {
    platform::AdvanceClockForTest(int64_t(s.atSeconds - now) * 1'000'000);
    now = s.atSeconds;
    server->nextTimeoutMs();
    EXPECT_EQ(ConnOf(early)->state(), s.early) << s.atSeconds;
    EXPECT_EQ(ConnOf(a)->state(), s.normal) << s.atSeconds;
  }
  EXPECT_STREQ(ConnOf(a)->getCloseText(), "Idle timeout");
  EXPECT_STREQ(ConnOf(early)->getCloseText(), "Idle timeout");
}

TEST_F(ServerCoreTest, ClockJumpsResetTheIdleTimeout) {
  rfb::Server::idleTimeout.setParam(10);
  Peer& a = Connect();
  RecordingLogger& log = TestLog();
  ASSERT_TRUE(rfb::LogWriter::SetLogParams("VNCSConnST:TestLog:100"));
  log.Take();
  platform::AdvanceClockForTest(-5'000'000);
  EXPECT_EQ(server->nextTimeoutMs(), 10000);
  platform::AdvanceClockForTest(200'000'000);
  EXPECT_EQ(server->nextTimeoutMs(), 10000);
  EXPECT_EQ(ConnOf(a)->state(), rfb::SConnection::Normal);
  std::string all;
  for (const std::string& l : log.Take()) all += l + "\n";
  rfb::LogWriter::SetLogParams("VNCSConnST::0");
  EXPECT_NE(all.find("Time has gone backwards - resetting idle timeout"), std::string::npos) << all;
  EXPECT_NE(all.find("Time has gone forwards - resetting idle timeout"), std::string::npos) << all;
}

TEST_F(ServerCoreTest, LastAuthenticatedClientLeavingStopsTheDesktop) {
  Peer& a = Connect();
  Peer& b = Connect();
  EXPECT_EQ(desktop.starts, 1);
  EXPECT_TRUE(server->isDesktopRunning());
  a.sock.shutdowns = 1;
  Pump();
  EXPECT_EQ(desktop.stops, 0);
  b.sock.shutdowns = 1;
  Pump();
  EXPECT_EQ(desktop.stops, 1);
  EXPECT_FALSE(server->isDesktopRunning());
  Peer& c = Connect();
  EXPECT_EQ(c.client.state(), rfb::CConnection::Normal);
  EXPECT_EQ(desktop.starts, 2);
}

TEST_F(ServerCoreTest, BlacklistedHostIsRefusedBeforeAConnectionExists) {
  const int saved = rfb::Server::blacklistThreshold;
  rfb::Server::blacklistThreshold.setParam(2);
  MemSocket s1("10.0.0.9", 1), s2("10.0.0.9", 2), s3("10.0.0.9", 3);
  server->addSocket(&s1, false);
  server->addSocket(&s2, false);
  EXPECT_EQ(server->clientCount(), 2);
  server->addSocket(&s3, false);
  EXPECT_EQ(server->clientCount(), 2);
  EXPECT_EQ(s3.shutdowns, 1);
  const std::string wire(reinterpret_cast<const char*>(s3.out.data()), s3.out.length());
  EXPECT_EQ(wire.substr(0, 12), "RFB 003.003\n");
  EXPECT_NE(wire.find("Too many security failures"), std::string::npos);
  EXPECT_EQ(server->takeRefusedSockets().size(), 1u);
  server->removeSocket(&s1);
  server->removeSocket(&s2);
  rfb::Server::blacklistThreshold.setParam(saved);
}

// Without a password every connection still counts against its host until one is
// approved: five that never finish the handshake pass, the sixth within 10 s is turned
// away, and a handshake that completes later clears the count.
TEST_F(ServerCoreTest, ANoneServerBlocksAHostWhoseConnectionsNeverFinishUntilOneDoes) {
  std::vector<std::unique_ptr<MemSocket>> bad;
  auto attempt = [&] {
    bad.push_back(std::make_unique<MemSocket>("10.0.0.7", 50000 + int(bad.size())));
    const int before = server->clientCount();
    server->addSocket(bad.back().get(), false);
    const bool accepted = server->clientCount() == before + 1;
    if (accepted) server->removeSocket(bad.back().get());  // it went away mid-handshake
    server->takeRefusedSockets();
    return accepted;
  };
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(attempt()) << "attempt " << i + 1;
  EXPECT_FALSE(attempt());
  const std::string wire(reinterpret_cast<const char*>(bad.back()->out.data()), bad.back()->out.length());
  EXPECT_NE(wire.find("Too many security failures"), std::string::npos);
  platform::AdvanceClockForTest(10'000'000);
  Peer& good = Connect(true, "10.0.0.7");
  ASSERT_NE(ConnOf(good), nullptr);
  EXPECT_EQ(ConnOf(good)->state(), rfb::SConnection::Normal);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(attempt()) << "after a success, attempt " << i + 1;
}

TEST_F(ServerCoreTest, GarbageFromOneClientClosesOnlyThatClient) {
  Peer& good = Connect();
  Request(good, false);
  ASSERT_EQ(good.client.updates, 1);
  Peer& bad = Connect();
  const uint8_t junk[] = {0xEE, 1, 2, 3, 4, 5, 6, 7};
  bad.toServer.writeBytes(junk, sizeof junk);
  Pump();
  EXPECT_EQ(ConnOf(bad), nullptr);
  desktop.Step();
  Request(good, true);
  EXPECT_EQ(good.client.updates, 2);
  ExpectSame(desktop.fb, good.client, "after a bad neighbour");
}

TEST_F(ServerCoreTest, CursorIsPaintedForClientsThatCannotDrawIt) {
  Peer& a = Connect();
  Request(a, false);
  // A 4x4 cursor, all white, its mask showing the left half.
  std::vector<uint32_t> pixels(16, 0x00ffffff);
  const uint8_t mask[4] = {0xC0, 0xC0, 0xC0, 0xC0};
  server->changeCursorShape(4, 4, rfb::Point(0, 0), pixels.data(), mask);
  server->moveCursor(rfb::Point(10, 12));
  Request(a, true);
  int stride = 0;
  const uint32_t* got = reinterpret_cast<const uint32_t*>(a.client.fb->getPixelsR(a.client.fb->getRect(), &stride));
  const uint32_t* src = reinterpret_cast<const uint32_t*>(desktop.fb.getPixelsR(desktop.fb.getRect(), &stride));
  EXPECT_EQ(got[12 * stride + 10], 0x00ffffffu);
  EXPECT_EQ(got[13 * stride + 11], 0x00ffffffu);
  EXPECT_EQ(got[12 * stride + 12], src[12 * stride + 12]);
  // Moving the cursor away restores the picture under it.
  server->moveCursor(rfb::Point(40, 30));
  Request(a, true);
  EXPECT_EQ(got[12 * stride + 10], src[12 * stride + 10]);
  EXPECT_EQ(got[30 * stride + 40], 0x00ffffffu);
}

TEST_F(ServerCoreTest, CursorIsPaintedInTightUpdates) {
  Peer& a = Connect();
  const rdr::S32 encs[] = {rfb::encodingTight};
  a.client.getWriter()->writeSetEncodings(1, encs);
  Request(a, false);
  // A 64 x 64 cursor, all white and all shown, cut by the 67 x 45 frame.
  std::vector<uint32_t> pixels(64 * 64, 0x00ffffff);
  const std::vector<uint8_t> mask(8 * 64, 0xFF);
  server->changeCursorShape(64, 64, rfb::Point(0, 0), pixels.data(), mask.data());
  server->moveCursor(rfb::Point(5, 6));
  Request(a, true);
  ASSERT_EQ(a.client.updates, 2) << a.clientError;
  int stride = 0;
  const uint32_t* got = reinterpret_cast<const uint32_t*>(a.client.fb->getPixelsR(a.client.fb->getRect(), &stride));
  EXPECT_EQ(got[6 * stride + 5] & 0xFFFFFF, 0x00ffffffu);
  EXPECT_EQ(got[44 * stride + 66] & 0xFFFFFF, 0x00ffffffu);
}

TEST_F(ServerCoreTest, RequestsReachingPastTheFrameBufferAreCutToIt) {
  Peer& a = Connect();
  a.client.getWriter()->writeFramebufferUpdateRequest(rfb::Rect(30, 20, 30 + 65535, 20 + 65535), false);
  Pump();
  ASSERT_EQ(ConnOf(a)->state(), rfb::SConnection::Normal) << a.clientError;
  EXPECT_EQ(a.client.updates, 1);
  EXPECT_TRUE(a.clientError.empty()) << a.clientError;
  a.client.getWriter()->writeFramebufferUpdateRequest(rfb::Rect(200, 200, 300, 300), false);
  Pump();
  EXPECT_EQ(ConnOf(a)->state(), rfb::SConnection::Normal);
  EXPECT_EQ(a.client.updates, 1) << "nothing of the frame buffer was asked for";
}

TEST_F(ServerCoreTest, AMessageArrivingInPartsWaitsForTheRest) {
  Peer& a = Connect();
  rfb::VNCSConnectionST* conn = ConnOf(a);
  const uint8_t keyDown[8] = {4, 1, 0, 0, 0, 0, 0, 0x41};
  for (size_t cut : {size_t(1), size_t(5)}) {
    desktop.keys.clear();
    a.sock.in.append(keyDown, cut);
    server->onSocketData(&a.sock);
    EXPECT_EQ(conn->state(), rfb::SConnection::Normal);
    EXPECT_TRUE(desktop.keys.empty());
    a.sock.in.append(keyDown + cut, sizeof keyDown - cut);
    server->onSocketData(&a.sock);
    ASSERT_EQ(desktop.keys.size(), 1u) << cut;
    EXPECT_EQ(desktop.keys[0].key, 0x41u);
  }
}

// Long messages that arrive one byte at a time are read once they are whole, not again
// with every byte: each attempt would size their buffers anew (counted here) and read
// all that came so far, a cost of their length squared.
TEST_F(ServerCoreTest, AMessageDrippedByteByByteIsReadOnceWhole) {
  Peer& a = Connect();
  rfb::VNCSConnectionST* conn = ConnOf(a);
  const uint16_t count = 16000;
  const uint32_t len = 60000;
  std::vector<uint8_t> bytes = {2, 0, uint8_t(count >> 8), uint8_t(count)};
  bytes.resize(bytes.size() + size_t(count) * 4, 0);  // Raw, over and over
  bytes.insert(bytes.end(), {6, 0, 0, 0, uint8_t(len >> 24), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)});
  bytes.resize(bytes.size() + len, 'c');
  testsupport::AllocationCount made;
  for (uint8_t b : bytes) {
    a.sock.in.append(&b, 1);
    server->onSocketData(&a.sock);
  }
  const uint64_t allocations = made.Made();
  ASSERT_EQ(conn->state(), rfb::SConnection::Normal);
  ASSERT_EQ(desktop.cuts.size(), 1u);
  EXPECT_EQ(desktop.cuts[0], std::string(len, 'c'));
  EXPECT_LT(allocations, 200u) << "for " << bytes.size() << " bytes";
}

}  // namespace

namespace {

TEST_F(ServerCoreTest, AnOversizedClipboardTextIsSkippedAsItArrivesNotHeldWhole) {
  const int savedMax = rfb::Server::maxCutText;
  rfb::Server::maxCutText.setParam(16);
  Peer& a = Connect();
  rfb::VNCSConnectionST* conn = ConnOf(a);
  const uint32_t len = 200000;
  const uint8_t head[8] = {6, 0, 0, 0, uint8_t(len >> 24), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)};
  a.sock.in.append(head, sizeof head);
  server->onSocketData(&a.sock);
  std::vector<uint8_t> chunk(1000, 'x');
  size_t most = 0;
  for (uint32_t sent = 0; sent < len; sent += uint32_t(chunk.size())) {
    a.sock.in.append(chunk.data(), chunk.size());
    server->onSocketData(&a.sock);
    most = std::max(most, a.sock.in.avail());
  }
  EXPECT_EQ(most, 0u) << "the skipped text is kept in the input queue";
  ASSERT_EQ(conn->state(), rfb::SConnection::Normal);
  desktop.keys.clear();
  const uint8_t keyDown[8] = {4, 1, 0, 0, 0, 0, 0, 0x41};
  a.sock.in.append(keyDown, sizeof keyDown);
  server->onSocketData(&a.sock);
  ASSERT_EQ(desktop.keys.size(), 1u);
  EXPECT_EQ(desktop.keys[0].key, 0x41u);
  EXPECT_TRUE(desktop.cuts.empty());
  rfb::Server::maxCutText.setParam(savedMax);
}

TEST_F(ServerCoreTest, AClientPressingEndlesslyManyKeysHoldsOnlyABoundedNumber) {
  Peer& a = Connect();
  for (uint32_t k = 0; k < 5000; ++k) a.client.getWriter()->KeyEvent(0x10000 + k, true);
  Pump();
  size_t downs = 0;
  for (const auto& k : desktop.keys) downs += k.down ? 1 : 0;
  EXPECT_LE(downs, 256u);
  EXPECT_GE(downs, 64u);
  desktop.keys.clear();
  a.sock.shutdowns = 1;
  Pump();
  EXPECT_EQ(desktop.keys.size(), downs) << "every key held is released when the client goes";
}

}  // namespace

namespace {

// A server that encodes Video itself opts its clients in and sends one frame of the
// even part of the screen per update; one that leaves frames to the host never sends
// encoding 8, so a client asking for it gets Raw.
TEST_F(ServerCoreTest, VideoFramesOnlyFromAServerThatEncodesThem) {
  for (bool serves : {true, false}) {
    SCOPED_TRACE(serves ? "serving Video" : "frames left to the host");
    server->serveVideoFrames = serves;
    Peer& p = Connect();
    p.client.cp.videoOptIn = true;
    const rdr::S32 encs[] = {rfb::encodingVideo};
    p.client.getWriter()->writeSetEncodings(1, encs);
    Pump();
    const int updatesBefore = p.client.updates;
    Request(p, false);
    EXPECT_TRUE(p.clientError.empty()) << p.clientError;
    EXPECT_EQ(p.client.updates - updatesBefore, 1);
    const rfb::SMsgWriter* writer = ConnOf(p)->getWriter();
    EXPECT_EQ(writer->rectsOfEncoding(rfb::encodingVideo), serves ? 1 : 0);
    EXPECT_EQ(writer->rectsOfEncoding(rfb::encodingRaw) > 0, !serves);
  }
}

}  // namespace
