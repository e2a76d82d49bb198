#include "windows/client/meetingcore/EntranceServer.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/EntranceServerProtocol.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace meetingcore {
namespace {

constexpr int kEventCreated = 4097;
constexpr int kEventCreateFailed = 4098;
constexpr int kEventClosed = 4099;
constexpr int kEventData = 4100;
constexpr int32_t kDefaultPort = 1089;

std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 4 + 1, '\0');
  out.resize(WBASELIB::win::WideToUtf8(text.c_str(), out.data(), uint32_t(out.size())));
  return out.c_str();
}

}  // namespace

EntranceServer::EntranceServer(commonutil::AppMsgPump* pump, ISessionManager2* manager, IMsgPumpFactory* factory)
    : m_pump(pump), m_processor(std::make_unique<ServerMsgProcessor>(new EntranceServerEventProcess)) {
  if (!m_processor->Init(pump, manager, factory)) KQ_LOG("EntranceServer: no session manager or pump factory.\n");
}

// The processor unmaps itself from the pump and closes nothing: its own destruction
// applies.
EntranceServer::~EntranceServer() { m_processor.reset(); }

bool EntranceServer::NewRecord(ServerParam* record, bool defaultList) {
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  record->nServerType = 0;
  record->nAppID = product ? product->nEntranceSrvAppID : 0;
  if (defaultList && product)
    for (const std::wstring& host : product->lsDefServer) record->lsAddress.push_back({kDefaultPort, host});
  return true;
}

bool EntranceServer::SetEntranceServerInfo(const std::wstring& host, int port) {
  KQ_LOG("[%s,%d].\n", Utf8(host).c_str(), port);
  if (m_state != LS_NONE) {
    KQ_LOG("m_login_state != LS_NONE.\n");
    return false;
  }
  m_processor->Closed();
  ServerParam record;
  const bool given = !host.empty() && port != 0;
  NewRecord(&record, !given);
  if (given) record.lsAddress.push_back({port, host});
  m_record = record;
  m_record.BuildLink();
  return true;
}

bool EntranceServer::SetEntranceServerInfo(const std::wstring& link) {
  KQ_LOG("[%s].\n", Utf8(link).c_str());
  if (m_state != LS_NONE) {
    KQ_LOG("m_login_state != LS_NONE.\n");
    return false;
  }
  m_processor->Closed();
  ServerParam record;
  NewRecord(&record, link.empty());
  record.strLink = link;
  m_record = record;
  return true;
}

int32_t EntranceServer::Connect() {
  if (m_state > LS_NONE) {
    KQ_LOG("m_login_state >= LS_CONNECT_ENTRANCE.\n");
    return LPE_BUSY;
  }
  const int32_t check = m_record.lsAddress.empty() && m_record.strLink.empty() ? LPE_SERVER_PARAM : LPE_NONE;
  if (check != LPE_NONE) {
    KQ_LOG("CheckServerParam ret != LPE_NONE:%d.\n", int(check));
    return check;
  }
  return DoConnect();
}

int32_t EntranceServer::DoConnect() {
  if (m_processor->SessionId() == 0) return CreateEntranceServerSession() ? LPE_NONE : LPE_CREATE_SESSION;
  QueryServer();
  return LPE_NONE;
}

bool EntranceServer::CreateEntranceServerSession() {
  if (m_record.strLink.empty() && !m_record.BuildLink()) return false;
  const uint16_t id = m_processor->Create1(m_record.strLink, uint16_t(m_record.nAppID),
                                           [this](int event, SessionData* data) { OnSesionEvent(event, data); });
  if (id != 0) {
    m_state = LS_CONNECT_ENTRANCE;
    return true;
  }
  m_processor->Closed();
  return false;
}

bool EntranceServer::QueryServer() {
  m_state = LS_QUERY_SERVER;
  if (m_processor->SendProtocolMsg(&EntranceServerProtocol::WriteEntranceConfigReq)) return true;
  // No reply can come to a request that never left: end the query as a lost session.
  KQ_LOG("EntranceServer::QueryServer: the request was not sent.\n");
  Fail(-2);
  return false;
}

void EntranceServer::Fail(int32_t code) {
  m_processor->Closed();
  m_state = LS_CONNECT_ENTRANCE_FAILED;
  m_listeners.Purge();
  m_listeners.Notify([code](IEntranceServerNotify* listener) { listener->OnEntranceServerError(code); });
  m_state = LS_NONE;
}

void EntranceServer::OnSesionEvent(int event, SessionData* data) {
  if (!data || data->sessionId != m_processor->SessionId()) return;
  switch (event) {
    case kEventCreated:
      KQ_LOG("EntranceServer::OnSesionEvent:OnCreated[%d];\n", int(data->sessionId));
      QueryServer();
      break;
    case kEventCreateFailed:
      KQ_LOG("EntranceServer::OnSesionEvent:OnCreateFail[%d];\n", int(data->sessionId));
      Fail(-1);
      break;
    case kEventClosed:
      KQ_LOG("EntranceServer::OnSesionEvent:OnClosed[%d];\n", int(data->sessionId));
      Fail(-2);
      break;
    case kEventData:
      OnEntranceServerMessage(data);
      // One reply ends the query, whatever it was: the session is gone, so is the query.
      m_processor->Closed();
      m_state = LS_NONE;
      break;
    default:
      break;
  }
}

void EntranceServer::OnEntranceServerMessage(SessionData* data) {
  if (data->commandId != 1100) return;
  DispatchSessionMsg<std::wstring, std::wstring, std::wstring, HostResolve>(
      data->message, [this](std::wstring& platform, std::wstring& version, std::wstring& address,
                            HostResolve& resolve) { OnQueryServer(platform, version, address, resolve); });
  m_state = LS_NONE;
}

void EntranceServer::OnQueryServer(const std::wstring& platform, const std::wstring& version,
                                   const std::wstring& address, const HostResolve& resolve) {
  KQ_LOG("EntranceServer::OnEntranceServerMessage:OnQueryServer[%s][%s][%s];\n", Utf8(platform).c_str(),
         Utf8(version).c_str(), Utf8(address).c_str());
  if (platform.empty() || address.empty()) return;
  m_state = LS_QUERY_SERVER_DONE;
  m_listeners.Purge();
  const std::wstring link = m_record.strLink;
  m_listeners.Notify([&](IEntranceServerNotify* listener) {
    listener->OnQueryServer(link, platform, version, address, resolve);
  });
}

void EntranceServer::Cancel() {
  KQ_LOG("%s()\n", "meetingcore::EntranceServer::Cancel");
  m_processor->Closed();
  m_state = LS_NONE;
}

}  // namespace meetingcore
