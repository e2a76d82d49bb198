#pragma once
// The platform of a meeting whose cameras travel the real media path, for tests and
// benchmarks that run `meetingui --media` beside `avmptool meeting` publishers: nginx
// answering the publishers' access-point query, the fake access point (which is also the
// room's AV server, an older gateway handing out stream servers) and the fake stream
// server, all in this process. A publisher's group join "G<user>" sends its camera 0 to
// the stream server as stream "v<user>"; the room client's subscription to that camera
// (8715 with Recv 1) names the same stream, and to its microphone "a<user>". Header
// only: link corva_jwpsupport, corva_streamserver and corva_testsupport (and
// corva_testframework for the default framework).
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeAccessPoint.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace testsupport {

class MediaRoomPlatform {
 public:
  static constexpr const char* kMeetingGuid = "{0a1b2c3d-0000-1111-2222-33334444abcd}";

  // On the framework of the program (the test program's own by default).
  explicit MediaRoomPlatform(IComponentFactory* framework = Framework())
      : m_stream(framework, 1, SESSION_SECURITY_NONE), m_cp(framework) {
    if (!m_nginx.Running() || (m_streamPort = m_stream.Listen("tcp")) == 0) return;
    m_streamLink = Link(m_streamPort);
    AccessPointScript script;
    script.cpVersion = "3.1";  // the gateway hands out stream servers (8715, 8716)
    script.sessionAnswer = [this](const std::string& text, uint16_t session) { return Answer(text, session); };
    m_cp.SetScript(script);
    if ((m_cpPort = m_cp.Listen()) == 0) return;
    m_nginx.SetAnswer("cp", R"({"code":0,"result":")" + Link(m_cpPort) + R"("})");
  }

  bool Started() const { return m_cpPort != 0; }
  // Before any client comes: the stream server takes datagram sessions on its port too,
  // and clients are handed its UDP link, the one a client's media sessions open by
  // default. False when the port is taken for UDP.
  bool StreamsOverUdp() {
    if (!m_stream.AlsoListenUdp()) return false;
    std::lock_guard<std::mutex> hold(m_sessionsMutex);
    m_streamLink = m_stream.UdpAddrLink();
    return true;
  }
  // Before any client comes: each camera stream ("v...") runs through the QoS relay, as
  // a deployment's stream server has it, rather than being forwarded byte for byte; so a
  // member who subscribes to a camera already sending has its source asked for a key
  // frame at once. Sound is still forwarded.
  void RelayCameraStreams() { m_stream.SetRelayMode(true, 2, "st:v"); }
  // Before any client comes: the first room client whose gateway login arrives is handed
  // `link` instead of the stream server's for every stream it sends or receives (an
  // impairment relay in front of the server, for one member).
  void FirstMemberStreamsVia(const std::string& link) {
    std::lock_guard<std::mutex> hold(m_sessionsMutex);
    m_viaLink = link;
  }
  // From now on each room client's gateway login is told to publish its camera 0 as
  // stream "v<user>" and its microphone 0 as "a<user>" (the 18000s the gateway sends
  // once the room lets the user broadcast). A client may take that login's answer before
  // its media engine listens, so a subscription to a stream nobody publishes yet tells
  // its owner again, unless AskEachClientOnce; that is also how a subscription to another
  // media id N has its owner publish "v<user>-N".
  void PublishRoomClientCameras() { m_publishRoomClients = true; }
  // Each room client is also told to publish its media-file share, media id 240, as
  // streams "v<user>-240" and "a<user>-240"; a subscription to media id 240 gets them.
  void PublishRoomClientShares() { m_publishShares = true; }
  // From now on a client is told to publish only in its gateway login's answer, as a
  // real access point tells it.
  void AskEachClientOnce() { m_askAgain = false; }
  // From now on a room client's pause of a stream (8707) holds that stream at the stream
  // server, as the gateway has it do, until the client resumes it.
  void PauseStreamsOnRequest() { m_pauseStreams = true; }
  std::string NginxError() const { return m_nginx.ErrorLog(); }
  const NginxServer& Nginx() const { return m_nginx; }
  FakeAccessPoint& AccessPoint() { return m_cp; }
  FakeStreamServer& Streams() { return m_stream; }
  static std::string Link(uint16_t port) { return "TCP:127.0.0.1:" + std::to_string(port) + ";"; }
  // The stream server's link as clients are handed it.
  std::string StreamLink() {
    std::lock_guard<std::mutex> hold(m_sessionsMutex);
    return m_streamLink;
  }
  // `avmptool subscribe` to one stream of the platform's stream server for `seconds`,
  // writing what it receives to `out` (`extra`: --device virtual for sound); its output
  // goes to out.txt.
  std::unique_ptr<ChildProcess> Subscribe(const std::string& avmptool, const std::string& streamId,
                                          const std::string& type, const std::string& mediaId,
                                          const std::string& out, int seconds,
                                          const std::vector<std::string>& extra = {}) {
    const std::string link = StreamLink();
    std::vector<std::string> argv{avmptool, "subscribe", "--server", link, "--app", "1", "--transport",
                                  link.rfind("UDP:", 0) == 0 ? "udp" : "tcp", "--type", type, "--media-id", mediaId,
                                  "--stream", streamId, "--token", "t", "--out", out, "--seconds",
                                  std::to_string(seconds)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(argv, out + ".txt");
  }

  // The room login's element naming the access point as the room's AV server.
  std::string AvServerElement() const {
    return "<AVServer><AppID val=\"1\"/><CheckCode val=\"77\"/><Guid val=\"" + std::string(kMeetingGuid) +
           "\"/><Addr val=\"" + Link(m_cpPort) + "\"/></AVServer>";
  }

  // A room script of confserver (join.script's form): `users` in the room, each
  // broadcasting camera 0, and the access point as the room's AV server.
  std::string RoomScript(const std::string& joinScript, const std::vector<std::string>& users) const {
    std::istringstream in(BroadcastingUsersScript(joinScript, users));
    std::string script;
    for (std::string line; std::getline(in, line);) {
      if (line.find("<cmd id=\"6601\"") != std::string::npos)
        line.insert(line.rfind("</cmd>"), AvServerElement());
      script += line + "\n";
    }
    return script;
  }

  // `joinScript` whose room login is followed by the users, each broadcasting camera 0.
  static std::string BroadcastingUsersScript(const std::string& joinScript, const std::vector<std::string>& users) {
    std::string elements;
    for (const std::string& id : users)
      elements += "<User><UserID val=\"" + id + "\"/><Right val=\"1\"/><UserLevel val=\"0\"/><Name val=\"u" + id +
                  "\"/><DisplayName val=\"u" + id +
                  "\"/><Role val=\"attendee\"/><DataState val=\"0\"/><VNCState val=\"0\"/><Video><ID val=\"0\"/>"
                  "<Name val=\"cam\"/><State val=\"2\"/></Video></User>";
    std::istringstream join(joinScript);
    std::string script;
    for (std::string line; std::getline(join, line);) {
      script += line + "\n";
      if (line.find("<RoleEnd/>") != std::string::npos)
        script += "6501 stored <cmd id=\"6602\">" + elements + "</cmd>\n";
    }
    return script;
  }

  // `avmptool meeting` publishing `clip` as camera 0 of `user`, with a home of its own
  // under `folder`; its output goes to folder/publisher-<user>.txt. With `speech` (48 kHz
  // mono WAV) its microphone 0 plays that file round and round as stream "a<user>".
  std::unique_ptr<ChildProcess> Publish(const std::string& avmptool, const std::string& folder, const std::string& user,
                                        const std::string& clip, int fps = 25, const std::string& speech = "") {
    const std::string home = folder + "/home-" + user;
    Shell("mkdir -p '" + home + "/Documents'");
    std::vector<std::string> withSpeech;
    if (!speech.empty()) {
      std::lock_guard<std::mutex> hold(m_sessionsMutex);
      m_speakers.insert(user);
      withSpeech = {"--audio", speech};
    }
    std::vector<std::string> argv{"/usr/bin/env", "HOME=" + home, "CORVALINK_HOME=" + home,
                                  "XDG_CONFIG_HOME=" + home + "/.config", avmptool, "meeting", "--jwp",
                                  m_nginx.HttpsUrl("/cp/server/address"), "--ca", m_nginx.CaFile(), "--app", "app",
                                  "--token", "tok", "--user", user, "--group", "G" + user, "--publish",
                                  speech.empty() ? "video" : "video,audio", "--video", clip, "--fps",
                                  std::to_string(fps)};
    argv.insert(argv.end(), withSpeech.begin(), withSpeech.end());
    return std::make_unique<ChildProcess>(argv, folder + "/publisher-" + user + ".txt");
  }

  // The gateway's pause (or resume) of a user's camera 0 in this meeting, as a room
  // client whose room user id is `frontUser` sends it.
  static std::string PauseOf(const std::string& user, bool pause, const std::string& frontUser = "5001") {
    return std::string(R"(<cmd id="8707"><Pause val=")") + (pause ? "1" : "0") +
           R"(" /><MediaType val="2" /><MediaID val="0" /><Guid val=")" + kMeetingGuid + R"(" /><FrontUserID val=")" +
           frontUser + R"(" /><SrcUserID val=")" + user + R"(" /></cmd>)";
  }

  // The stream server's open subscriptions to a stream.
  size_t Subscribers(const std::string& streamId) {
    const auto open = m_stream.Server().OpenSessions();
    size_t count = 0;
    for (const auto& login : m_stream.Logins())
      if (!login.publisher && login.streamId == streamId &&
          std::find(open.begin(), open.end(), login.sessionId) != open.end())
        ++count;
    return count;
  }

  // What the access point and the stream server saw, for a failure's message.
  std::string Trace() {
    std::string text = "access point:\n";
    for (const std::string& received : m_cp.Texts()) text += "  " + received.substr(0, 300) + "\n";
    text += "stream server:\n";
    for (const auto& login : m_stream.Logins())
      text += "  " + std::string(login.publisher ? "publisher " : "subscriber ") + login.streamId + "\n";
    return text;
  }

 private:
  static std::string StreamOf(const std::string& user, int mediaType, const std::string& mediaId = "0") {
    return (mediaType == 1 ? "a" : "v") + user + (mediaId == "0" ? "" : "-" + mediaId);
  }

  static std::string PublishOf(const std::string& user, int mediaType, const std::string& streamLink,
                               const std::string& mediaId = "0") {
    return R"(<cmd id="18000"><Send val="1"/><MediaType val=")" + std::to_string(mediaType) + R"("/><MediaID val=")" +
           mediaId + R"("/><StreamID val=")" + StreamOf(user, mediaType, mediaId) + R"("/><PublishToken val="p)" +
           user + R"("/><StreamServer val=")" + streamLink + R"("/></cmd>)";
  }

  // The media id a subscription names (a camera's 0 to 255, a share's 240); "0" when it
  // names none or not a number of at most three digits.
  static std::string MediaIdOf(const std::string& text) {
    const std::string tag = R"(<MediaID val=")";
    const size_t at = text.find(tag);
    if (at == std::string::npos) return "0";
    const size_t end = text.find('"', at + tag.size());
    const std::string id = end == std::string::npos ? "" : text.substr(at + tag.size(), end - at - tag.size());
    if (id.empty() || id.size() > 3 || id.find_first_not_of("0123456789") != std::string::npos) return "0";
    return std::to_string(std::stoi(id));
  }

  // The stream server's link as `user` is to reach it.
  std::string StreamLinkOf(const std::string& user) {
    std::lock_guard<std::mutex> hold(m_sessionsMutex);
    return !m_viaUser.empty() && user == m_viaUser ? m_viaLink : m_streamLink;
  }

  bool Published(const std::string& streamId) {
    const auto open = m_stream.Server().OpenSessions();
    for (const auto& login : m_stream.Logins())
      if (login.publisher && login.streamId == streamId &&
          std::find(open.begin(), open.end(), login.sessionId) != open.end())
        return true;
    return false;
  }

  // Runs on the access point's thread.
  std::vector<std::string> Answer(const std::string& text, uint16_t session) {
    const auto field = [&](const std::string& part) { return text.find(part) != std::string::npos; };
    const size_t at = text.find(R"("group_id":"G)");
    if (field(R"("id":14100)") && at != std::string::npos) {
      const std::string user = text.substr(at + 13, text.find('"', at + 13) - at - 13);
      const std::string streamLink = StreamLinkOf(user);
      const auto publish = [&](int type) {
        return R"({"business":"SS","id":18000,"stream_id":")" + StreamOf(user, type) + R"(","stream_server":")" +
               streamLink + R"(","media_id":"0","media_type":)" + std::to_string(type) + R"(,"user_id":")" +
               user + R"(","send":1,"publish_token":"p)" + user + R"("})";
      };
      std::vector<std::string> answer{R"({"business":"GS","id":14101,"result":0})", publish(2)};
      std::lock_guard<std::mutex> hold(m_sessionsMutex);
      if (m_speakers.count(user)) answer.push_back(publish(1));
      return answer;
    }
    const size_t front = text.find(R"(<FrontUserID val=")");
    if (m_publishRoomClients && text.rfind(R"(<cmd id="8701")", 0) == 0 && front != std::string::npos) {
      const std::string user = text.substr(front + 18, text.find('"', front + 18) - front - 18);
      {
        std::lock_guard<std::mutex> hold(m_sessionsMutex);
        m_gatewaySessions[user] = session;
        if (!m_viaLink.empty() && m_viaUser.empty()) m_viaUser = user;
      }
      const std::string streamLink = StreamLinkOf(user);
      std::vector<std::string> answer{R"(<cmd id="8702"><Result val="0"/><MixerUserID val="0"/><CpVersion val="3.1"/></cmd>)",
                                      PublishOf(user, 2, streamLink), PublishOf(user, 1, streamLink)};
      if (m_publishShares) {
        answer.push_back(PublishOf(user, 2, streamLink, "240"));
        answer.push_back(PublishOf(user, 1, streamLink, "240"));
      }
      return answer;
    }
    const size_t src = text.find(R"(<SrcUserID val=")");
    if (m_pauseStreams && text.rfind(R"(<cmd id="8707")", 0) == 0 && src != std::string::npos) {
      const std::string user = text.substr(src + 16, text.find('"', src + 16) - src - 16);
      m_stream.PauseStream(StreamOf(user, field(R"(<MediaType val="1")") ? 1 : 2), field(R"(<Pause val="1")"));
      return {};
    }
    if (text.rfind(R"(<cmd id="8715")", 0) == 0 && field(R"(<Recv val="1")") && src != std::string::npos) {
      const std::string user = text.substr(src + 16, text.find('"', src + 16) - src - 16);
      const int mediaType = field(R"(<MediaType val="1")") ? 1 : 2;
      const std::string mediaId = MediaIdOf(text);
      if (m_publishRoomClients && m_askAgain && !Published(StreamOf(user, mediaType, mediaId))) {
        std::optional<uint16_t> owner;
        {
          std::lock_guard<std::mutex> hold(m_sessionsMutex);
          if (auto found = m_gatewaySessions.find(user); found != m_gatewaySessions.end()) owner = found->second;
        }
        if (owner) m_cp.SendTo(*owner, PublishOf(user, mediaType, StreamLinkOf(user), mediaId));
      }
      const size_t asker = text.find(R"(<FrontUserID val=")");
      const std::string subscriber =
          asker == std::string::npos ? "" : text.substr(asker + 18, text.find('"', asker + 18) - asker - 18);
      return {R"(<cmd id="8716"><Result val="0"/><Recv val="1"/><MediaType val=")" + std::to_string(mediaType) +
              R"("/><SrcUserID val=")" + user + R"("/><MediaID val=")" + mediaId + R"("/><StreamID val=")" +
              StreamOf(user, mediaType, mediaId) +
              R"("/><SubscribeToken val="t)" + user + R"("/><StreamServer val=")" + StreamLinkOf(subscriber) +
              R"("/></cmd>)"};
    }
    return {};
  }

  NginxServer m_nginx;
  FakeStreamServer m_stream;
  FakeAccessPoint m_cp;
  uint16_t m_streamPort = 0, m_cpPort = 0;
  std::atomic<bool> m_publishRoomClients{false};
  std::atomic<bool> m_publishShares{false};
  std::atomic<bool> m_askAgain{true};
  std::atomic<bool> m_pauseStreams{false};
  std::mutex m_sessionsMutex;
  std::map<std::string, uint16_t> m_gatewaySessions;  // room user -> its gateway session; guarded by m_sessionsMutex
  std::string m_streamLink;  // what clients are handed; guarded by m_sessionsMutex
  std::string m_viaLink, m_viaUser;  // FirstMemberStreamsVia; guarded by m_sessionsMutex
  std::set<std::string> m_speakers;  // publishers with a microphone; guarded by m_sessionsMutex
};

}  // namespace testsupport
