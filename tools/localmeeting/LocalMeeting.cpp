#include "tools/localmeeting/LocalMeeting.h"

#include <sstream>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FrontDataRoutes.h"
#include "tests/support/RoomFileServers.h"

namespace localmeeting {

namespace {

// The board servers' applications.
constexpr uint16_t kDocApp = 0x5B41, kListApp = 0x5B42, kTransferApp = 0x5B43;

// What an attendee may do: see the others, send and broadcast the own camera and
// microphone, open boards and mark them.
const char kAttendeeRole[] =
    "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"attendee\"/><Permissions><ViewParticipant val=\"1\"/>"
    "<Whiteboard val=\"1\"/><CreateWhiteboard val=\"1\"/><MarkWhiteboard val=\"1\"/>"
    "<Audio val=\"1\"/><AudioCanBeBroadcasted val=\"1\"/><ApplyBroadcastOwnAudio val=\"1\"/>"
    "<BroadcastOwnAudio val=\"1\"/><StopBroadcastOwnAudio val=\"1\"/><Video val=\"1\"/>"
    "<VideoCanBeBroadcasted val=\"1\"/><ViewOthersVideo val=\"1\"/><ApplyBroadcastOwnVideo val=\"1\"/>"
    "<BroadcastOwnVideo val=\"1\"/><StopBroadcastOwnVideo val=\"1\"/></Permissions></Role><RoleEnd/></cmd>";

// The room's interpreters, who are not members: what a listener may choose to hear.
const char kInterpreters[] =
    "6501 stored <cmd id=\"6641\"><Language><UserID val=\"5990\"/><SrcCode val=\"zh\"/><SrcDesc val=\"中文\"/>"
    "<DstCode val=\"en\"/><DstDesc val=\"English\"/></Language><Language><UserID val=\"5991\"/>"
    "<SrcCode val=\"zh\"/><SrcDesc val=\"中文\"/><DstCode val=\"fr\"/><DstDesc val=\"Français\"/></Language>"
    "<End/></cmd>\n";

// The value of the first `name val="..."` in an XML text; "" when none.
std::string ValueOf(const std::string& xml, const std::string& name) {
  const std::string field = "<" + name + " val=\"";
  const size_t at = xml.find(field);
  if (at == std::string::npos) return {};
  const size_t end = xml.find('"', at + field.size());
  return end == std::string::npos ? std::string() : xml.substr(at + field.size(), end - at - field.size());
}

void Replace(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// "TCP:127.0.0.1:P;" -> "127.0.0.1:P".
std::string HostPort(std::string link) {
  if (link.rfind("TCP:", 0) == 0) link.erase(0, 4);
  if (!link.empty() && link.back() == ';') link.pop_back();
  return link;
}

}  // namespace

LocalMeeting::LocalMeeting(IComponentFactory* factory, const std::string& confserverPath, const std::string& video,
                           bool askOnce, uint16_t streamVia, bool interpretation)
    : m_video(video), m_streamVia(streamVia), m_interpretation(interpretation) {
  testsupport::LoginFleetAccounts accounts;
  accounts.roomPassword.clear();  // a guest joins by the number alone
  m_fleet = std::make_unique<testsupport::LoginFleet>(accounts);
  if (!m_fleet->Started()) {
    m_failure = "the front server stand-in or the configuration centre";
    return;
  }
  m_fleet->Front().OnRoute("INTERFACE_QUERY_ALLMEETINGROOM", testsupport::JsonReply(testsupport::RoomPage(int(Room()), 1, 1)));
  m_fleet->SetRoomSample(Room(), 4);
  // The configuration centre turns on the media path's retransmissions, as a deployment's
  // does: without it a lost video packet that FEC cannot rebuild freezes the picture
  // until the next key frame, a second and more on a lossy link.
  m_fleet->SetNetworkFeatures({{"sonvix.trans.qos.nack", "TRUE"}});
  m_media = std::make_unique<testsupport::MediaRoomPlatform>(factory);
  if (!m_media->Started()) {
    m_failure = "the access point, the stream server or nginx: " + m_media->NginxError();
    return;
  }
  if (!m_media->StreamsOverUdp()) {
    m_failure = "the stream server's UDP port";
    return;
  }
  // A member joining after a camera has started would otherwise wait for its own client
  // to ask for a key frame, a second and more after the first frames that it cannot show.
  m_media->RelayCameraStreams();
  if (streamVia != 0) m_media->FirstMemberStreamsVia("UDP:127.0.0.1:" + std::to_string(streamVia) + ";");
  m_media->PublishRoomClientCameras();
  if (askOnce) m_media->AskEachClientOnce();
  if (!StartBoardServers(factory)) {
    m_failure = "the whiteboard-document server or the room's file servers";
    return;
  }
  if (!m_fleet->StartRoomServer(confserverPath, true, [this](std::string script) { return RoomScript(std::move(script)); }))
    m_failure = "confserver: " + m_fleet->RoomServerOutput();
}

LocalMeeting::~LocalMeeting() {
  // The room server first: its clients' media sessions end before the platform does.
  m_fleet.reset();
  m_media.reset();
  m_files.reset();
  m_transfer.reset();
  m_docs.reset();
}

bool LocalMeeting::StartBoardServers(IComponentFactory* factory) {
  // Listeners on the framework's event thread: no process of their own, so the meeting
  // starts no later for them.
  m_docs = std::make_unique<testsupport::FakeWBDocServer>(factory, kDocApp);
  m_docs->KeepRecords(false);  // a meeting runs for long: only the document is kept
  if (m_docs->Listen() == 0) return false;
  if (!testsupport::StartRoomFileServers(factory, kTransferApp, kListApp, m_uploads.path(), &m_transfer, &m_files))
    return false;
  m_transfer->Server().KeepRecords(false);
  m_files->Server().KeepRecords(false);
  // A picture one member puts on a board is what the others download.
  m_transfer->ServeUploadsByGuid();
  return true;
}

std::string LocalMeeting::RoomScript(std::string script) const {
  // Each front login its own ids, so that two clients are two members of the room.
  Replace(&script, "<LocalUserID val=\"4001\"/>", "<LocalUserID val=\"40{session}\"/>");
  Replace(&script, "<RoomUserID val=\"5001\"/>", "<RoomUserID val=\"50{session}\"/>");
  // The name a member has is the one typed at the join, not the script's: the room
  // login's reply gives it back, as the member's own row shows it.
  Replace(&script, "<UserInfo><DisplayName val=\"Alice\"/></UserInfo>",
          "<UserInfo><DisplayName val=\"{UserName}\"/><Role val=\"attendee\"/></UserInfo>" + m_media->AvServerElement());
  Replace(&script, "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>", kAttendeeRole);
  // The room's board servers, as a room login's answer names them.
  Replace(&script, "</RoomInfo><UserInfo>",
          "</RoomInfo><WBDoc><AppID val=\"" + std::to_string(kDocApp) + "\"/><Addr val=\"" + m_docs->AddrLink() +
              "\"/></WBDoc><FilesServer><AppID val=\"" + std::to_string(kListApp) + "\"/><Addr val=\"" +
              m_files->AddrLink() + "\"/></FilesServer><UserInfo>");
  if (m_interpretation) {
    // The table comes before the roles, as a room login's answer sends it.
    Replace(&script, "<RoomInfo><Name val=\"Blue\"/>", "<RoomInfo><Name val=\"Blue\"/><EnableMultiLanguage val=\"1\"/>");
    Replace(&script, kAttendeeRole, std::string(kInterpreters) + kAttendeeRole);
  }
  // Only the meeting's room exists: the front refuses any other number.
  const std::string room = std::to_string(Room());
  Replace(&script, "30004 stored <cmd id=\"30005\"><Result val=\"0\"/>",
          "30004 stored,if=RoomID:" + room + " <cmd id=\"30005\"><Result val=\"0\"/>");
  script += "30004 stored,unless=RoomID:" + room + " <cmd id=\"30005\"><Result val=\"20401\"/></cmd>\n";
  if (const size_t x = m_video.find('x'); x != std::string::npos) {
    Replace(&script, "<VideoWidth val=\"1280\"/>", "<VideoWidth val=\"" + m_video.substr(0, x) + "\"/>");
    Replace(&script, "<VideoHeight val=\"720\"/>", "<VideoHeight val=\"" + m_video.substr(x + 1) + "\"/>");
  }
  return script;
}

std::vector<std::pair<std::string, std::string>> LocalMeeting::ReceiveLanguages() const {
  std::vector<std::pair<std::string, std::string>> chosen;
  std::istringstream lines(m_fleet->RoomServerOutput());
  for (std::string line; std::getline(lines, line);) {
    const size_t xml = line.find("<cmd");
    if (line.find(" id 6540 ") == std::string::npos || xml == std::string::npos) continue;
    chosen.emplace_back(ValueOf(line.substr(xml), "UserID"), ValueOf(line.substr(xml), "Language"));
  }
  return chosen;
}

void LocalMeeting::OnMemberEntered(std::function<void(const std::string& userId)> entered) {
  m_media->AccessPoint().SetTextObserver([entered = std::move(entered)](const std::string& text) {
    const std::string field = "<FrontUserID val=\"";
    const size_t at = text.find(field);
    if (text.rfind("<cmd id=\"8701\"", 0) != 0 || at == std::string::npos) return;
    const size_t end = text.find('"', at + field.size());
    if (end != std::string::npos) entered(text.substr(at + field.size(), end - at - field.size()));
  });
}

std::string LocalMeeting::AddressLine() const {
  std::string users;
  for (const auto& [name, password] : m_fleet->Front().Options().users)
    users += (users.empty() ? "" : ",") + name + ":" + password;
  const std::string centre = m_fleet->CentreUrl();
  return "entrance=127.0.0.1:" + std::to_string(m_fleet->RoomServerPort()) + " front=" +
         m_fleet->Front().Rest().Url("") + " token=" + m_fleet->Front().TokenUrl() + " centre=" + centre +
         " collector=" + m_media->Nginx().HttpsUrl("/collector") + " room-server=127.0.0.1:" + std::to_string(m_fleet->RoomServerPort()) +
         " access-point=" + HostPort(m_media->AccessPoint().AddrLink()) +
         " stream-server=" + HostPort(m_media->Streams().AddrLink()) + " doc-server=" + HostPort(m_docs->AddrLink()) +
         " file-list=" + HostPort(m_files->AddrLink()) + " file-transfer=" + HostPort(m_transfer->AddrLink()) +
         (m_streamVia ? " stream-via=127.0.0.1:" + std::to_string(m_streamVia) : std::string()) +
         " room=" + std::to_string(Room()) +
         " users=" + users;
}

std::map<std::string, std::string> LocalMeeting::ClientConfigValues() const {
  const auto& front = m_fleet->Front();
  const std::string centre = m_fleet->CentreUrl();
  return {{"DefaultMeetingHost", "127.0.0.1"},
          {"DefaultMeetingPort", std::to_string(m_fleet->RoomServerPort())},
          {"OAuthClientIdPublic", front.Options().clientId},
          {"OAuthSecretPublic", front.Options().clientSecret},
          {"OAuthClientIdPrivate", front.Options().clientId},
          {"OAuthSecretPrivate", front.Options().clientSecret},
          {"AnalysisPostDevices", centre + "/analysis/v2/clients/devices/"},
          {"ANALYSIS_HOMEPAGE", m_media->Nginx().HttpsUrl("/collector")},
          {"AnalyticsUrlTest", m_media->Nginx().HttpsUrl("/collector")},
          {"AnalyticsUrlRelease", m_media->Nginx().HttpsUrl("/collector")},
          {"AnalyticsCaFile", m_media->Nginx().CaFile()},
          {"CONFIG_HOMEPAGE", centre},
          {"CONFIG_QUERY_NETFEATURES", centre + "/features/network"},
          {"CONFIG_QUERY_LOCALFEATURES", centre + "/features/local"},
          {"ANALYSIS_CHECK_UPDATE", centre + "/update"},
          {"INTERFACE_HOMEPAGE", m_fleet->Front().Rest().Url("/")},
          {"OAUTH_GET_TOKEN", front.TokenUrl()},
          {"FrontURL", m_fleet->Front().Rest().Url("")},
          {"OauthKey", front.Options().clientId},
          {"OauthSecret", front.Options().clientSecret}};
}

}  // namespace localmeeting
