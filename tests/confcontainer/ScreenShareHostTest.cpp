// The screen-share host through the real container on an Xvfb display of the test's own.
// Tunnel mode: StartVncHost adds the real host to the real media processor, whose media
// sender publishes the share on the fake stream server, where a viewer of the test's own
// takes it (the access connection that tells the processor where to publish is the
// test's). Direct mode: the host logs in at the relay fixture on a session of its own.
// The host's notifies reach the main thread through the bus with their codes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/avqostransfer/CTlvPacket.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "tests/support/AccessConnectionDouble.h"
#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/main_loop.h"
#include "rdr/Exception.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/RootPattern.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/TempDir.h"
#include "tests/support/VncRelay.h"
#include "tests/support/VncVideoExtractor.h"
#include "tests/support/XvfbServer.h"

namespace containertest {

namespace screenshare {

using Bytes = std::vector<uint8_t>;
using testsupport::VncVideoPayload;

constexpr uint16_t kStreamApp = 21;  // the access connection's application id for media sessions
constexpr uint16_t kRelayApp = 22;
constexpr uint32_t kLocalUser = 5001;
constexpr uint32_t kCheckCode = 0xC0DE0042;
constexpr uint32_t kWaitMs = 20000;
constexpr int kWidth = 320, kHeight = 240;
const char* const kStreamId = "vnc-5001-0";
const std::string kVersion = "RFB 003.008\n";

// Runs the main loop until done() holds or time is up.
bool WaitUntil(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    platform::ProcessMainLoop().PumpFor(5);
  }
  return true;
}

void PutLe16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// The access connection's stream business: it keeps the media processor's listener so
// the test can say what the access point would (publish the screen there, or stop).
class AccessStreams final : public IJwpAv {
 public:
  bool HandleBusiness(const char*, int32_t, const rapidjson::Document&) override { return false; }
  void SetListener(IJwpAvListener* listener) override { m_listener.store(listener); }
  bool ReportStream(const char*, uint16_t, uint16_t, int32_t, int32_t) override { return true; }
  bool RequestRecv(uint8_t, const char*, const char*, const char*, const char*, bool, const char*) override {
    return false;
  }
  bool PauseMedia(uint8_t, const char*, const char*, const char*, const char*, bool) override { return false; }
  bool RequestSend(uint8_t, const char*, const char*, const char*, bool) override { return true; }
  bool SendResult(uint8_t, const char*, bool) override { return true; }
  IJwpAvListener* Listener() const { return m_listener.load(); }

 private:
  std::atomic<IJwpAvListener*> m_listener{nullptr};
};

// An access connection to an access point (server type 2) that is already there: the
// media processor asks it for its stream business and its media application id.
class AccessConnection final : public testsupport::AccessConnectionDouble {
 public:
  AccessConnection() : AccessConnectionDouble(&streams, {"app", "5001", "group", kStreamApp, S_OK}) {}

  AccessStreams streams;
};

// What the user interface's action sees of the host: the notify codes, on the main thread.
class HostNotes final : public IConfEventCallback {
 public:
  void OnVncHostNotify(uint32_t code, uint64_t param1, uint64_t param2) override {
    codes.push_back(code);
    if (code == 8) params.push_back({param1, param2});
  }
  size_t Count(uint32_t code) const {
    size_t n = 0;
    for (uint32_t c : codes) n += c == code;
    return n;
  }
  std::vector<uint32_t> codes;
  std::vector<std::pair<uint64_t, uint64_t>> params;
};

// The far side of a share: a session to the stream server (a subscriber of the stream,
// in the access point's framing) or to the relay (a viewer of the media messages). The
// media messages it gets are joined back into RFB messages, and the Video rectangles'
// payloads are taken out of them; its replies go back through its own processor.
class ShareViewer : public vncmp::IVncMPMsgReader, public vncmp::IVncMPMsgWriter {
 public:
  ShareViewer(ISessionManager2* manager, const std::string& link, uint16_t appId, bool streamServer)
      : m_manager(manager),
        m_streamServer(streamServer),
        m_pump(manager, [this](uint32_t, SESSION_EVENT2* event) { OnEvent(event); }) {
    std::lock_guard<std::mutex> hold(m_lock);
    static int allocator;
    m_processor.AllocRecvBuffer(&allocator, this, this, 16u << 20);
    const WBASE_NOTIFY notify = m_pump.Notify();
    m_session = m_manager->CreateSession(link.c_str(), 0, appId, &notify);
  }
  ~ShareViewer() override {
    m_pump.Stop();
    if (m_session) m_manager->CloseSession(m_session);
    m_processor.ReleaseBuffers();
  }

  // Logged in at the stream server, or the session is up (relay).
  bool Ready() const { return m_ready.load(); }
  std::vector<Bytes> Messages() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_messages;
  }
  size_t MessageCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_messages.size();
  }
  std::vector<VncVideoPayload> Video() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_video;
  }
  size_t VideoCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_video.size();
  }
  uint64_t VncDataSeen() const { return m_vncData.load(); }
  bool BadData() const { return m_badData.load(); }

  void ViewLogin(const uint8_t* identifier, uint32_t user, uint32_t host, uint32_t check) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_processor.SendViewLogin(identifier, user, host, check);
  }
  // RFB bytes to the host, as one VncData message.
  void Reply(const Bytes& rfb) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_processor.WriteData(rfb.data(), uint32_t(rfb.size()));
  }
  // A relay's FeedBack naming `viewers` viewers: the host paces its frames for them.
  void FeedBack(uint16_t viewers) {
    Bytes message(12, 0);
    PutLe16(message, 0, 0x1305);
    PutLe16(message, 4, viewers);
    PutLe16(message, 8, 10);
    std::lock_guard<std::mutex> hold(m_lock);
    SendData(message.data(), uint32_t(message.size()));
  }
  // The viewer's side of the RFB 3.8 opening with security None, after the host's
  // version; true when the ServerInit came.
  bool Handshake() {
    if (!WaitUntil([&] { return MessageCount() >= 1; })) return false;
    if (Messages()[0] != Bytes(kVersion.begin(), kVersion.end())) return false;
    Reply(Bytes(kVersion.begin(), kVersion.end()));
    if (!WaitUntil([&] { return MessageCount() >= 2; })) return false;
    Reply({1});
    if (!WaitUntil([&] { return MessageCount() >= 3; })) return false;
    Reply({1});
    return WaitUntil([&] { return MessageCount() >= 4; });
  }

  // Writer: to the session, wrapped as screen data of the stream for the stream server.
  int32_t SendData(const uint8_t* data, uint32_t length) override {
    if (!m_streamServer) return m_manager->SendData(m_session, data, length);
    avqos_transfer::CTlvPacket message;
    message.AddUInt8(10, 24);
    message.AddBytes(40, data, length, true);
    message.Serialize();
    return m_manager->SendData(m_session, message.GetData(), message.GetLength());
  }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }
  // Reader.
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t* data, uint32_t length) override {
    m_messages.emplace_back(data, data + length);
    return true;
  }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}

 private:
  void OnEvent(SESSION_EVENT2* event) {
    // The constructor holds the lock until the session id is known.
    std::lock_guard<std::mutex> hold(m_lock);
    if (event->type == SESSION_EVENT_CREATED) {
      if (!m_streamServer) {
        m_ready = true;
        return;
      }
      avqos_transfer::CTlvPacket login;
      login.AddUInt8(10, 12);
      login.AddString(20, kStreamId);
      login.AddString(21, "subscribe-token");
      login.AddString(22, "group;viewer");
      login.AddString(23, "test");
      login.AddUInt16(24, 0);
      login.Serialize();
      m_manager->SendData(m_session, login.GetData(), login.GetLength());
      return;
    }
    if (event->type == SESSION_EVENT_SENDREADY) m_processor.FlushSendQueue();
    if (event->type != SESSION_EVENT_DATA) return;
    if (!m_streamServer) {
      Take(event->data, event->length);
      return;
    }
    avqos_transfer::CTlvPacket message;
    uint8_t type = 0;
    if (!message.Parse(event->data, event->length) || !message.GetUInt8(10, &type)) return;
    if (type == 13) {
      uint8_t result = 1;
      m_ready = message.GetUInt8(11, &result) && result == 0;
      return;
    }
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    if (type == 24 && message.GetBytes(40, &payload, &length)) Take(payload, length);
  }
  // One media message from the host.
  void Take(const uint8_t* data, uint32_t length) {
    if (m_badData) return;
    if (length >= 2 && (data[0] | data[1] << 8) == 0x1304) {
      ++m_vncData;
      m_extractor.Feed(data, length, &m_video);
    }
    try {
      m_processor.ProcessMsg(data, length);
    } catch (const rdr::Exception&) {
      m_badData = true;
    }
  }

  ISessionManager2* m_manager;
  bool m_streamServer;
  std::mutex m_lock;  // the processor, the extractor and the records: test thread and pump
  vncmp::CVncMPMsgProcessor m_processor;
  testsupport::VncVideoExtractor m_extractor;
  std::vector<Bytes> m_messages;
  std::vector<VncVideoPayload> m_video;
  std::atomic<bool> m_ready{false}, m_badData{false};
  std::atomic<uint64_t> m_vncData{0};
  uint16_t m_session = 0;
  testsupport::SessionEventPump m_pump;
};

// PSNR in dB of the first picture of an H.264 stream against the display's own pixels
// (xwd), the stream's rows bottom first as the wire carries them; -1 when either cannot
// be read.
double FirstPicturePsnr(const Bytes& stream, const std::string& display, const testsupport::TempDir& dir,
                        std::string* probe) {
  const std::string path = dir / "share.h264";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
  *probe = testsupport::ShellOutput(
      "timeout 20 ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " +
      path);
  const std::string decoded = dir / "first.rgb";
  testsupport::ShellOutput("timeout 20 ffmpeg -v error -y -i " + path + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                           decoded);
  const std::string raw = testsupport::ReadFile(decoded);
  const std::string xwd = testsupport::ShellOutput("timeout 20 xwd -root -silent -display " + display);
  const size_t pixels = size_t(kWidth) * size_t(kHeight);
  if (raw.size() != pixels * 3 || xwd.size() < pixels * 4) return -1;
  // xwd's pixels are its last width x height x 4 bytes (BGRX on this server).
  const auto* screen = reinterpret_cast<const uint8_t*>(xwd.data()) + (xwd.size() - pixels * 4);
  const auto* picture = reinterpret_cast<const uint8_t*>(raw.data());
  double se = 0;
  for (size_t y = 0; y < size_t(kHeight); ++y)
    for (size_t x = 0; x < size_t(kWidth); ++x) {
      const uint8_t* s = screen + (y * kWidth + x) * 4;
      const uint8_t* d = picture + ((kHeight - 1 - y) * kWidth + x) * 3;
      for (int c = 0; c < 3; ++c) {
        const double diff = double(d[c]) - double(s[2 - c]);
        se += diff * diff;
      }
    }
  const double mse = se / (double(pixels) * 3.0);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class ScreenShareHost : public ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    m_xvfb = std::make_unique<testsupport::XvfbServer>(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24");
    ASSERT_FALSE(m_xvfb->display().empty());
    // Two colours in blocks placed so that a picture upside down would not match.
    PaintPattern();
    const char* before = std::getenv("DISPLAY");
    m_savedDisplay = before ? before : "";
    // The host's desktop opens the display the environment names.
    setenv("DISPLAY", m_xvfb->display().c_str(), 1);
    Start();
    CConfDataContainer& c = *m_container;
    c.SetLocalUserID(kLocalUser);
    // What the user interface's action hears of the host, beside the container's handler.
    m_handler = std::make_unique<CommonMsgHandler>(&m_notes);
  }

  void TearDown() override {
    m_viewer.reset();
    if (m_container) {
      CConfDataContainer& c = *m_container;
      c.StopVncHost();
      if (c.m_pMultiAVMP) {
        c.m_pMultiAVMP->RemoveAllSources();
        c.m_pMultiAVMP->Release();
        c.m_pMultiAVMP = nullptr;
      }
      c.m_tunnel_type = 0;
    }
    m_streams.reset();
    m_relay.reset();
    platform::ProcessMainLoop().RunUntilIdle();
    m_handler.reset();
    ContainerFixture::TearDown();
    if (m_savedDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", m_savedDisplay.c_str(), 1);
    m_xvfb.reset();
  }

  void PaintPattern() { ASSERT_TRUE(testsupport::PaintRootPattern(m_xvfb->display(), m_dir.path())); }

  // Tunnel mode on the real media processor, told by the test's access connection.
  void UseMediaProcessor() {
    CConfDataContainer& c = *m_container;
    m_streams = std::make_unique<testsupport::FakeStreamServer>(c.GetComponentFactory(), kStreamApp,
                                                                SESSION_SECURITY_NONE);
    m_streamPort = m_streams->Listen("tcp");
    ASSERT_NE(m_streamPort, 0);
    // The publisher comes through the front, whose replies the test may hold.
    ASSERT_TRUE(m_streams->FrontWithHold());
    void* out = nullptr;
    ASSERT_EQ(c.GetComponentFactory()->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &out), S_OK);
    auto* processor = static_cast<IMultiAVMP*>(out);
    ASSERT_EQ(processor->Initialize(&m_connection, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_NE(m_connection.streams.Listener(), nullptr);
    c.m_pMultiAVMP = processor;
    c.m_tunnel_type = 1;
  }

  // The access point tells the processor to publish the screen (media type 0, id "0")
  // on the stream server, or to stop.
  void Publish(bool send) {
    m_connection.streams.Listener()->OnMediaSendReq_Jwp(0, "0", send ? 1 : 0, m_streams->AddrLink().c_str(),
                                                        kStreamId, "publish-token");
  }

  // A viewer subscribed to the share's stream, straight at the server (not held).
  void Subscribe() {
    m_viewer.reset();
    const std::string link = "TCP:127.0.0.1:" + std::to_string(m_streamPort) + ";";
    m_viewer = std::make_unique<ShareViewer>(m_container->GetSessionManager(), link, kStreamApp, true);
    ASSERT_TRUE(WaitUntil([&] { return m_viewer->Ready(); })) << "the viewer's subscription";
  }

  // The publisher's session at the stream server; 0 while none logged in.
  uint16_t Publisher() {
    uint16_t id = 0;
    for (const auto& login : m_streams->Logins())
      if (login.publisher && login.streamId == kStreamId) id = login.sessionId;
    return id;
  }

  vnchost::VncHostConfig ScreenConfig(int32_t mode) {
    vnchost::VncHostConfig config;
    config.nShareMode = mode;
    config.rcShare[2] = kWidth;
    config.rcShare[3] = kHeight;
    config.bShareSound = 0;
    return config;
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::XvfbServer> m_xvfb;
  std::string m_savedDisplay;
  HostNotes m_notes;
  std::unique_ptr<CommonMsgHandler> m_handler;
  AccessConnection m_connection;
  std::unique_ptr<testsupport::FakeStreamServer> m_streams;
  uint16_t m_streamPort = 0;
  std::unique_ptr<testsupport::VncRelay> m_relay;
  std::unique_ptr<ShareViewer> m_viewer;
};

// The whole screen share through the media sender: the viewer gets the RFB opening and
// Video rectangles that make an H.264 stream of the display, key frame first; the access
// point's stop reaches the host as a bye (0x1003) and a new publish logs it in again with
// a new connection; StopVncHost ends the share.
TEST_F(ScreenShareHost, MediaSenderModeCarriesTheScreenAndEndsWithByeAndStop) {
  UseMediaProcessor();
  CConfDataContainer& c = *m_container;
  vnchost::VncHostConfig config = ScreenConfig(vnchost::kShareWholeScreen);
  ASSERT_NE(c.StartVncHost(&config), nullptr);
  Subscribe();
  Publish(true);
  // The media sender's login stands for the relay's: notify 1 on the main thread.
  ASSERT_TRUE(WaitUntil([&] { return m_notes.Count(1) == 1; })) << "no login notify";
  ASSERT_TRUE(m_viewer->Handshake()) << "the RFB opening through the stream server";
  const Bytes serverInit = m_viewer->Messages()[3];
  ASSERT_GE(serverInit.size(), 24u);
  EXPECT_EQ((serverInit[0] << 8 | serverInit[1]), kWidth);
  EXPECT_EQ((serverInit[2] << 8 | serverInit[3]), kHeight);
  m_viewer->FeedBack(1);
  ASSERT_TRUE(WaitUntil([&] { return m_viewer->VideoCount() >= 3; })) << "no Video rectangles";
  const std::vector<VncVideoPayload> video = m_viewer->Video();
  EXPECT_EQ(video[0].typeByte, 49) << "a key frame first";
  Bytes stream;
  for (const VncVideoPayload& p : video) stream.insert(stream.end(), p.data.begin(), p.data.end());
  std::string probe;
  const double psnr = FirstPicturePsnr(stream, m_xvfb->display(), m_dir, &probe);
  EXPECT_EQ(probe, "h264,320,240\n");
  EXPECT_GE(psnr, 35.0);
  EXPECT_FALSE(m_viewer->BadData());

  // The access point withdraws the stream: the sender stops and tells the host 0x1003,
  // which the host takes as the relay's bye.
  Publish(false);
  ASSERT_TRUE(WaitUntil([&] { return m_notes.Count(3) == 1; })) << "no bye notify";
  // Published again: a new login, and a new connection greets the new viewer from the start.
  Subscribe();
  Publish(true);
  ASSERT_TRUE(WaitUntil([&] { return m_notes.Count(1) == 2; })) << "no second login notify";
  ASSERT_TRUE(m_viewer->Handshake()) << "a new connection after the bye";

  // StopVncHost: the publisher leaves the stream server and nothing more comes.
  const uint16_t publisher = Publisher();
  ASSERT_NE(publisher, 0);
  c.StopVncHost();
  EXPECT_EQ(c.m_pVncHost, nullptr);
  ASSERT_TRUE(m_streams->WaitUntil([&] { return m_streams->Server().HasCode(publisher, SESSION_EVENT_CLOSED); },
                                   kWaitMs))
      << "the publisher's session stays open";
  const uint64_t seen = m_viewer->VncDataSeen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(m_viewer->VncDataSeen(), seen) << "data after StopVncHost";
  EXPECT_EQ(m_notes.Count(4), 0u) << "the worker ended on its own";
}

// A stream server that holds back its acknowledgements fills the media sender's window:
// the host queues what the sender cannot take and stops asking for frames; once the
// acknowledgements come, the sender's ready-to-send (0x1007) makes the host flush its
// queue, and every frame arrives once, in order, byte for byte.
TEST_F(ScreenShareHost, ReadyToSendFlushesWhatTheHostQueuedWhileTheWindowWasFull) {
  UseMediaProcessor();
  CConfDataContainer& c = *m_container;
  vnchost::VncHostConfig config = ScreenConfig(vnchost::kShareExternalH264);
  IVncHostMP* host = c.StartVncHost(&config);
  ASSERT_NE(host, nullptr);
  Subscribe();
  Publish(true);
  ASSERT_TRUE(WaitUntil([&] { return m_notes.Count(1) == 1; })) << "no login notify";
  ASSERT_TRUE(m_viewer->Handshake());
  m_viewer->FeedBack(1);

  // 40 frames of 40,000 bytes, each an IDR unit numbered in its payload: 1.6 MB, three
  // times the send window of the sender's session.
  constexpr int kFrames = 40;
  constexpr size_t kFrameBytes = 40000;
  std::vector<Bytes> frames;
  for (int n = 0; n < kFrames; ++n) {
    Bytes frame(kFrameBytes);
    frame[0] = frame[1] = frame[2] = 0;
    frame[3] = 1;
    frame[4] = 0x65;
    for (size_t i = 5; i < frame.size(); ++i) frame[i] = uint8_t((i * 7 + size_t(n) * 13) | 1);
    frame[5] = uint8_t(n);
    frames.push_back(std::move(frame));
  }
  m_streams->HoldAcknowledgements(true);
  for (const Bytes& frame : frames) ASSERT_EQ(host->WriteH264Data(frame.data(), uint32_t(frame.size())), S_OK);
  // The viewer sees the frames stop short of the end: the window is full.
  size_t stalledAt = 0;
  ASSERT_TRUE(WaitUntil([&] {
    const size_t before = m_viewer->VideoCount();
    platform::ProcessMainLoop().PumpFor(700);
    stalledAt = m_viewer->VideoCount();
    return stalledAt == before && stalledAt > 0;
  }));
  EXPECT_LT(stalledAt, size_t(kFrames)) << "the held acknowledgements did not stop the sender";

  m_streams->HoldAcknowledgements(false);
  ASSERT_TRUE(WaitUntil([&] { return m_viewer->VideoCount() >= size_t(kFrames); }))
      << "after the window opened the viewer got " << m_viewer->VideoCount() << " of " << kFrames;
  const std::vector<VncVideoPayload> video = m_viewer->Video();
  ASSERT_EQ(video.size(), size_t(kFrames));
  for (int n = 0; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(video[size_t(n)].typeByte, 49);
    EXPECT_TRUE(video[size_t(n)].data == frames[size_t(n)]);
  }
  EXPECT_FALSE(m_viewer->BadData());
}

// Direct mode: StartVncHost logs the host in at the room's screen-share server (the
// relay fixture) with the room's identifier, the local user and the check code; a viewer
// there gets the screen; StopVncHost says bye twice.
TEST_F(ScreenShareHost, DirectModeReachesTheRelay) {
  CConfDataContainer& c = *m_container;
  m_relay = std::make_unique<testsupport::VncRelay>(c.GetComponentFactory());
  ASSERT_NE(m_relay->Start(kRelayApp), 0);
  m_relay->SetHostLoginReply(0, 1);
  m_relay->SetFeedBackScript(1, std::vector<testsupport::VncRelayFeedBack>(200, {10, 0}));
  RoomServerEntry vnc;
  vnc.wAppID = kRelayApp;
  vnc.dwCheckCode = kCheckCode;
  vnc.strAddr = m_relay->AddrLink();
  uint8_t identifier[16];
  for (int i = 0; i < 16; ++i) identifier[i] = uint8_t(0xA0 + i);
  std::memcpy(&vnc.guid, identifier, sizeof identifier);
  c.m_roomService.vncServer = vnc;
  c.m_tunnel_type = 2;

  vnchost::VncHostConfig config = ScreenConfig(vnchost::kShareWholeScreen);
  ASSERT_NE(c.StartVncHost(&config), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return m_notes.Count(1) == 1; })) << "no login notify";
  Bytes login{0x00, 0x13, 0x01, 0x00};
  login.insert(login.end(), identifier, identifier + 16);
  for (uint32_t v : {kLocalUser, kCheckCode})
    for (int s = 0; s < 32; s += 8) login.push_back(uint8_t(v >> s));
  Bytes passed;
  for (const auto& p : m_relay->Passed())
    if (p.type == testsupport::VncRelay::kHostLogin) passed = p.bytes;
  EXPECT_EQ(passed, login);

  m_viewer = std::make_unique<ShareViewer>(c.GetSessionManager(), m_relay->AddrLink(), kRelayApp, false);
  ASSERT_TRUE(WaitUntil([&] { return m_viewer->Ready(); }));
  m_viewer->ViewLogin(identifier, 7001, kLocalUser, kCheckCode);
  ASSERT_TRUE(m_viewer->Handshake()) << "the RFB opening through the relay";
  ASSERT_TRUE(WaitUntil([&] { return m_viewer->VideoCount() >= 1; })) << "no Video rectangles";
  EXPECT_EQ(m_viewer->Video()[0].typeByte, 49) << "a key frame first";

  c.StopVncHost();
  EXPECT_EQ(c.m_pVncHost, nullptr);
  auto byes = [&] {
    size_t n = 0;
    for (const auto& p : m_relay->Passed()) n += p.type == testsupport::VncRelay::kHostBye;
    return n;
  };
  ASSERT_TRUE(m_relay->WaitUntil([&] { return byes() >= 2; }, kWaitMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(byes(), 2u);
}

}  // namespace screenshare

}  // namespace containertest
