#include "tests/winshare/ShareKit.h"

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"

namespace sharetest {

namespace {
testsupport::FakeComponents* g_kit = nullptr;

GUID ServerGuid(uint32_t head) {
  GUID guid{};
  guid.Data1 = head;
  return guid;
}

meetingcore::ServerParam Server(int32_t kind, int32_t appId, int32_t checkCode, int port) {
  meetingcore::ServerParam server;
  server.nServerType = kind;
  server.nAppID = appId;
  server.nCheckCode = checkCode;
  server.guid = ServerGuid(0xA0000000u + uint32_t(kind));
  server.lsAddress.push_back({port, L"127.0.0.1"});
  server.lsAddress.push_back({port + 100, L"127.0.0.2"});
  return server;
}
}  // namespace

testsupport::FakeComponents& Kit() { return *g_kit; }

void ShareEnvironment::SetUp() {
  g_kit = new testsupport::FakeComponents;
  sessiontest::FrameworkEnvironment::SetUp();
}

void ShareEnvironment::TearDown() {
  sessiontest::FrameworkEnvironment::TearDown();
  delete g_kit;
  g_kit = nullptr;
}

void SetSS2Switch(bool on) {
  IConfigCenter* center = nullptr;
  ASSERT_TRUE(SUCCEEDED(Factory()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))));
  ASSERT_TRUE(center->Set("jwp.ss2.enable", on ? "true" : "false"));
  center->Release();
}

void FillRoom(meetingcore::MeetingConfig& config, const RoomScript& script) {
  meetingcore::RoomSrvInfo info;
  info.bSupportJWP = script.supportJWP;
  if (script.vncServer) info.mapServer[4] = Server(4, kVncAppId, int32_t(kVncCheckCode), 4);
  if (script.filesServer) info.mapServer[5] = Server(5, kFilesAppId, 0, 5);
  if (script.wbServer) info.mapServer[6] = Server(6, kWBAppId, 66, 6);
  for (const auto& [kind, server] : info.mapServer) config.WriteServerParam(kind, server);
  if (script.roomSrvInfo) config.WriteRoomSrvInfo(info);
  meetingcore::RoomInfo room;
  room.dwRoomUserID = kRoomUserId;
  room.dwRoomID = 500;
  room.strRoomNodeID = "room-node";
  config.WriteRoomInfo(room);
}

ShareContainer::ShareContainer() : MeetingContainerStandIn(meetingcore::KQApplication::GetInstance()->GetAppConfig()) {
  avShare = &av;
}

MediaConnection::MediaConnection() {
  if (FAILED(Factory()->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, reinterpret_cast<void**>(&m_media))))
    m_media = nullptr;
}

MediaConnection::~MediaConnection() {
  if (m_media) m_media->Release();
}

}  // namespace sharetest
