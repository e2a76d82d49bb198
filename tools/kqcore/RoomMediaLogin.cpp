/*
 * Joins the meeting tunnel to the room's AV server and, once the tunnel has answered, logs the
 * media processor in. Start collects the join data and sends the join, OnJoinMeetingResult stores
 * the answer, and Poll picks it up and starts the login, whose outcome arrives in OnLoginResult.
 * Poll has to be called repeatedly after Start, since nothing else here carries the login on.
 */
#include "tools/kqcore/RoomMediaLogin.h"

#include <cstdio>
#include <string>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"

namespace {

constexpr int32_t kAVServerRecord = 3;

// The format must hold exactly one %ld, so callers cast their value to long.
void PrintLine(const char* format, long value) {
  std::printf(format, value);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

RoomMediaLogin::RoomMediaLogin(meetingcore::MeetingRoom* room, onlinemanager::IOnlineManager* online)
    : m_room(room), m_online(online) {}

// A non-null m_tunnel means Start has attached this object. It detaches before leaving, so that no
// result of the leave is reported to an object being destroyed.
RoomMediaLogin::~RoomMediaLogin() {
  if (!m_tunnel) return;
  m_tunnel->RemoveNotify(this);
  m_tunnel->LeaveMeeting();
}

bool RoomMediaLogin::Start() {
  meetingcore::MeetingDataContainer* data = m_room->GetObj();
  meetingcore::MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr;
  meetingcore::RoomSrvInfo* servers = nullptr;
  meetingcore::RoomInfo* room = nullptr;
  if (!config || !config->GetRoomSrvInfo(&servers) || !servers || !config->GetRoomInfo(&room) || !room) {
    // The caller owns the record, so both paths delete it; it may still be null here, which delete
    // accepts.
    delete servers;
    std::printf("media: the room has no server records\n");
    std::fflush(stdout);
    return false;
  }
  onlinemanager::GwJoinParam join;
  std::string address;
  const auto av = servers->mapServer.find(kAVServerRecord);
  if (av != servers->mapServer.end() && !av->second.lsAddress.empty()) {
    meetingcore::WStringToUtf8(av->second.lsAddress.front().strHost, &address);
    join.meetingGuid = av->second.guid;
    join.checkCode = uint32_t(av->second.nCheckCode);
    join.sessionAppId = uint16_t(av->second.nAppID);
  }
  join.userId = room->dwRoomUserID;
  // Points into address, which must stay alive and unchanged until JoinMeeting has returned.
  join.serverAddr = address.c_str();
  delete servers;
  config->FreeRoomInfo(room, false);
  if (address.empty()) {
    std::printf("media: the room names no AV server\n");
    std::fflush(stdout);
    return false;
  }
  if (!m_online || m_online->GetMeetingTunnel(onlinemanager::kTunnelGateway, &m_tunnel) != 0 || !m_tunnel) {
    // The destructor detaches from any non-null tunnel, so a failed call must not leave a value
    // behind.
    m_tunnel = nullptr;
    std::printf("media: no meeting tunnel\n");
    std::fflush(stdout);
    return false;
  }
  // Attached before the join, or an answer arriving quickly on another thread could be missed.
  m_tunnel->AddNotify(this);
  const bool sent = m_tunnel->JoinMeeting(&join);
  PrintLine("JoinMeeting %ld", long(sent));
  return sent;
}

void RoomMediaLogin::Poll() {
  const int64_t joined = m_joinResult.load();
  // The flag lets the first answer through once; later calls return here, whether or not the login
  // worked.
  if (m_loginTried || joined == kNoAnswer) return;
  m_loginTried = true;
  PrintLine("OnJoinMeetingResult %ld", long(joined));
  if (joined != 0) return;
  IUnknown* unknown = nullptr;
  meetingcore::MeetingDataContainer* data = m_room->GetObj();
  meetingcore::AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  // The online manager keeps the connection and hands it out without a reference.
  if (!av || m_online->GetJwpConnectionForAVMP(&unknown) != 0 || !unknown) {
    PrintLine("LoginMultiAVMP %ld", 0);
    return;
  }
  const bool started = av->LoginMultiAVMP(static_cast<sonvix::IJwpConnection*>(unknown), this);
  PrintLine("LoginMultiAVMP %ld", long(started));
}

void RoomMediaLogin::OnLoginResult(int32_t state) {
  // The login put the microphone and cameras into the local record after the start
  // announced it: the other members learn of them only now.
  if (state == 0) m_room->ReportLocalDevices();
  PrintLine("OnLoginResult %ld", long(state));
}

// The call carries no value; the 0 just fills PrintLine's argument.
void RoomMediaLogin::OnStateChange() { PrintLine("OnMediaStateChange %ld", 0); }

void RoomMediaLogin::OnJoinMeetingResult(int32_t error) { m_joinResult = error; }
