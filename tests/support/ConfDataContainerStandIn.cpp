/*
 * Builds and tears down the test container and does its login work: the server link text, the
 * login session, the recorded proxy calls and the room list. The object publishes itself as the
 * container instance once built and withdraws first when destroyed. Both link methods run through
 * BuildLink and differ only in resolving hosts. Without a manager from Start, closing the login
 * session just forgets its id.
 */
#include "tests/support/ConfDataContainerStandIn.h"

#include "clientcommon/meetingcore/CoreLog.h"
#include "base/ipaddr.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace testsupport {

ConfDataContainerStandIn::ConfDataContainerStandIn(IUnknown* framework, MsgMgr* bus, ConfActionFactory actions)
    : m_bus(bus), m_sessionHandler(std::make_unique<SessionMsgHandler>(bus)), m_controller(bus, std::move(actions)) {
  if (framework && SUCCEEDED(FrameCreateLogger(framework, L"MeetingCore", 5, WLOG_OUTPUT_FILE, &m_log)))
    meetingcore::SetCoreLog(m_log);
  IConfDataContainer::SetInstance(this);
}

ConfDataContainerStandIn::~ConfDataContainerStandIn() {
  IConfDataContainer::SetInstance(nullptr);
  // Goes through m_manager, so a manager given to Start has to outlive this object.
  CloseLoginSession();
  m_writer.Uninit();
  if (m_log) {
    // Detached before the release, so the core is not left with a released logger.
    meetingcore::SetCoreLog(nullptr);
    FrameReleaseLogger(m_log);
  }
}

bool ConfDataContainerStandIn::Start(ISessionManager2* manager) {
  m_manager = manager;
  return m_writer.Init(manager);
}

bool ConfDataContainerStandIn::SetNetworkProxy(const NetworkParam& network) {
  m_proxyCalls.push_back(network);
  m_network = network;
  return true;
}

bool ConfDataContainerStandIn::MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) {
  return BuildLink(login, network, false);
}

bool ConfDataContainerStandIn::MakeLoginDomain(LoginParam* login, const NetworkParam& network) {
  return BuildLink(login, network, true);
}

bool ConfDataContainerStandIn::BuildLink(LoginParam* login, const NetworkParam& network, bool resolve) {
  if (!login) return false;
  const uint32_t port = network.bSetServerPort ? network.dwServerPort : 1089;
  const auto entry = [port, resolve](const std::string& host) -> std::string {
    if (!resolve) return "TCP:" + host + ":" + std::to_string(port) + ";";
    char address[WBASELIB::kIpTextSize] = {};
    // A host that fails to resolve adds nothing; if that leaves the whole link empty, BuildLink
    // returns false.
    if (!WBASELIB::ResolveHostToIpString(host.c_str(), address)) return "";
    return "TCP:" + std::string(address) + ":" + std::to_string(port) + ";";
  };
  login->strLoginAddrLink.clear();
  if (login->bSetServerAddr) {
    // A typed server with an empty address does not fall back to the defaults: the link stays
    // empty and the result is false.
    if (!login->strLastServerAddr.empty()) login->strLoginAddrLink = entry(login->strLastServerAddr);
  } else {
    std::vector<std::string> servers;
    {
      // Copies the list so that the lock is not held while hosts are resolved, which can block.
      std::lock_guard<std::mutex> hold(m_configLock);
      servers = m_config.lsDefServer;
    }
    for (const std::string& server : servers)
      if (!server.empty()) login->strLoginAddrLink += entry(server);
  }
  return !login->strLoginAddrLink.empty();
}

int32_t ConfDataContainerStandIn::CloseLoginSession() {
  if (m_loginSessionId == 0) return 0;
  const int32_t result = m_manager ? int32_t(m_manager->CloseSession(m_loginSessionId)) : 0;
  m_loginSessionId = 0;
  return result;
}

void ConfDataContainerStandIn::AddRoomListInfo(const std::vector<RoomInfo>& rooms) {
  if (m_rooms.empty())
    m_rooms = rooms;
  else
    m_rooms.insert(m_rooms.end(), rooms.begin(), rooms.end());
}

}  // namespace testsupport
