#include "tests/support/LoginFleet.h"

#include "tests/support/JsonQuote.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

namespace {

const char kDeviceReportPath[] = "/analysis/v2/clients/devices/";

std::string Quoted(const std::string& text) { return JsonQuoted(text); }

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

HttpScriptedReply Json(std::string body, int delayMs = 0) {
  HttpScriptedReply reply;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  reply.delayMs = delayMs;
  return reply;
}

}  // namespace

LoginFleet::LoginFleet(LoginFleetAccounts accounts) : m_room(accounts.room), m_roomPassword(accounts.roomPassword) {
  FrontStandInOptions options;
  options.users = std::move(accounts.users);
  options.smsCodes = std::move(accounts.smsCodes);
  options.blockedUsers = std::move(accounts.blockedUsers);
  m_front = std::make_unique<FrontServerStandIn>(options);
  m_front->WriteConfig(m_bundle.path() + "/meetingMgrCfg.xml");
  Write(m_bundle.path() + "/MeetingFrontURL",
        "{\"MeetingFrontURL\": {\"Version\": \"1\", \"ANALYSIS_HOMEPAGE\": " + Quoted(CentreUrl() + "/collect") + "}}");
  Write(m_bundle.path() + "/BuildSettings.strings",
        "\"OAuthClientIdPublic\" = " + Quoted(options.clientId) + ";\n\"OAuthSecretPublic\" = " +
            Quoted(options.clientSecret) + ";\n\"OAuthClientIdPrivate\" = " + Quoted(options.clientId) +
            ";\n\"OAuthSecretPrivate\" = " + Quoted(options.clientSecret) + ";\n\"AnalysisPostDevices\" = " +
            Quoted(CentreUrl() + kDeviceReportPath) + ";\n");
  // The application's own string tables: the alerts and the completions show their texts.
  for (const char* tables : {"en.lproj", "zh-Hans.lproj", "zh-Hant.lproj"})
    if (::symlink((std::string(CORVA_UI_RESOURCES_DIR) + "/" + tables).c_str(), (m_bundle.path() + "/" + tables).c_str()) != 0)
      std::perror(tables);
  // And its pictures, copied: artwork is read only from inside the bundle's folder.
  std::error_code copied;
  std::filesystem::copy(std::string(CORVA_UI_RESOURCES_DIR) + "/images", m_bundle.path() + "/images", copied);
  if (copied) std::fprintf(stderr, "images: %s\n", copied.message().c_str());
  // The meeting core's: the entrance and front applications of confserver.
  Write(m_bundle.path() + "/config.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>corvalink-test</ProductID><Version>3.16.0.0</Version>"
        "<FrontSrvAppID>20</FrontSrvAppID><EntranceSrvAppID>8</EntranceSrvAppID><RoomAppID>11</RoomAppID>"
        "<ClientType>1</ClientType><TerminalType>31</TerminalType></root>\n");
  ::setenv("CORVA_UI_RESOURCES", m_bundle.path().c_str(), 1);
  SetAddresses({{"CONFIG_QUERY_NETFEATURES", CentreUrl() + "/features/network"},
                {"CONFIG_QUERY_LOCALFEATURES", CentreUrl() + "/features/local"},
                {"ANALYSIS_CHECK_UPDATE", CentreUrl() + "/update"},
                {"INTERFACE_QUERY_USERINFO", m_front->Rest().Url("/api/INTERFACE_QUERY_USERINFO")}});
  SetNetworkFeatures({{"jwp.login.enable", "False"}});
  SetUserInfo(9, 4);
  SetRoomSample(801, 4);
  SetEmptyMeetingLists();
  ums::UMSCommonUtil::setIdentifierPath(m_bundle.path() + "/UMSAgent.UMSAgentUDID");
  ums::UMSAgentSettings agentSettings;
  agentSettings.storePath = m_bundle.path() + "/umsagent.db";
  agentSettings.postTimeoutMs = 15000;
  m_agent = std::make_unique<ums::UMSAgent>(agentSettings);
  FeatureModelSettings featureSettings;
  featureSettings.agent = m_agent.get();
  featureSettings.postTimeoutMs = 15000;
  m_featureModel = std::make_unique<FeatureModel>(featureSettings);
  DiagnosticsServices::setAnalyticsAgent(m_agent.get());
  DiagnosticsServices::setFeatureModel(m_featureModel.get());
  m_centre.OnAnyPath([this](const HttpRecordedRequest& request) { return Answer(request); });
}

LoginFleet::~LoginFleet() {
  if (DiagnosticsServices::featureModel() == m_featureModel.get()) DiagnosticsServices::setFeatureModel(nullptr);
  if (DiagnosticsServices::analyticsAgent() == m_agent.get()) DiagnosticsServices::setAnalyticsAgent(nullptr);
  m_featureModel.reset();
  m_agent.reset();
  ums::UMSCommonUtil::setIdentifierPath("");
  ::unsetenv("CORVA_UI_RESOURCES");
}

bool LoginFleet::Started() const { return m_front->Started() && m_centre.Listening(); }

bool LoginFleet::StartRoomServer(const std::string& confserverPath, bool roomMode,
                                 const std::function<std::string(const std::string&)>& edit) {
  // The entrance names this centre; the join is join.script's, its room login answered
  // only with the room's password and asking for it otherwise (8457).
  std::ifstream join(std::string(CORVA_TEST_DATA_DIR) + "/confserver/join.script");
  if (!join) return false;
  std::string script = "1000 stored <cmd id=\"1100\"><PlatformType val=\"public\"/><Version val=\"5.1\"/>"
                       "<ConfigCenterAddr val=\"" + CentreUrl() + "\"/></cmd>\n";
  const std::string condition = "RoomPassword:" + m_roomPassword;
  for (std::string line; std::getline(join, line);) {
    if (line.rfind("6501 ", 0) == 0 && !m_roomPassword.empty()) {
      const size_t options = line.find(' ', 5);
      if (options != std::string::npos) line.insert(options, ",if=" + condition);
    }
    script += line + "\n";
  }
  if (!m_roomPassword.empty())
    script += "6501 stored,unless=" + condition + " <cmd id=\"6601\" ver=\"3.0\"><Result val=\"8457\"/></cmd>\n";
  if (edit) script = edit(script);
  const std::string scriptPath = m_bundle.path() + "/room.script";
  Write(scriptPath, script);
  const std::string output = m_bundle.path() + "/confserver.out";
  std::vector<std::string> argv{confserverPath, "--port", std::to_string(m_roomServerListenPort), "--app", "8,20,11", "--sec", "2", "--script", scriptPath};
  if (roomMode) argv.push_back("--room");
  m_roomServer = std::make_unique<ChildProcess>(argv, output);
  m_roomServerPort = m_roomServer->Started() ? WaitForListeningPort(output, 10000) : 0;
  return m_roomServerPort != 0;
}

std::string LoginFleet::RoomServerOutput() const { return ReadFile(m_bundle.path() + "/confserver.out"); }

bool LoginFleet::WriteFleetFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "centres=" << CentreUrl() << "\nbundle=" << m_bundle.path() << "\n";
  if (m_roomServerPort != 0) out << "server=127.0.0.1:" << m_roomServerPort << "\n";
  return static_cast<bool>(out.flush());
}

void LoginFleet::SetAddresses(std::vector<std::pair<std::string, std::string>> kinds) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_addresses.clear();
  for (auto& [kind, url] : kinds) m_addresses.push_back({kind, {Address{url, {}}}});
}

void LoginFleet::SetAddressEntry(const std::string& kind, std::vector<Address> addresses) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_addresses.push_back({kind, std::move(addresses)});
}

void LoginFleet::SetNetworkFeatures(std::map<std::string, std::string> features) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_features = std::move(features);
}

void LoginFleet::SetUpdateReply(std::string json) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_update = std::move(json);
}

void LoginFleet::SetSlowReplies(int delayMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_delayMs = delayMs;
}

void LoginFleet::SetUserInfo(long long userId, long long companyId, int resCode) {
  m_front->OnRoute("INTERFACE_QUERY_USERINFO",
                   Json("{\"resCode\":" + std::to_string(resCode) + ",\"resMessage\":\"ok\",\"userInfo\":{\"userName\":"
                        "\"alice\",\"userLevel\":\"1\",\"sex\":\"f\",\"depName\":\"R&D\",\"userId\":" + std::to_string(userId) + ",\"displayName\":\"Alice\",\"companyId\":" +
                        std::to_string(companyId) + "}}"));
}

void LoginFleet::SetRoomSample(long long roomId, long long companyId, int resCode) {
  m_front->OnRoute("INTERFACE_QUERY_MEETINGROOMINFO_NEW",
                   Json("{\"resCode\":" + std::to_string(resCode) + ",\"resMessage\":\"room\",\"roomInfo\":{\"roomId\":" +
                        std::to_string(roomId) + ",\"companyId\":" + std::to_string(companyId) +
                        ",\"roomName\":\"R\",\"roomDesc\":\"D\",\"meetingType\":1}}"));
}

void LoginFleet::SetEmptyMeetingLists() {
  m_front->OnRoute("INTERFACE_QUERY_ALLMEETINGROOM",
                   Json("{\"resCode\":1,\"resMessage\":\"ok\",\"totalCount\":0,\"roomList\":[]}"));
  m_front->OnRoute("INTERFACE_MEETING_SCHEDULE_PAGE",
                   Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"recentDays\":7,\"pageSize\":50,"
                        "\"totalRowsAmount\":0,\"items\":[]}}"));
  m_front->OnRoute("INTERFACE_INSTANT_MEETING", Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[]}"));
}

void LoginFleet::EnablePresence() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_features["jwp.login.enable"] = "True";
  }
  SetAddressEntry("JWP_ACCESS", {Address{"https://127.0.0.1:1/jwp/access", {}}});
  m_front->OnRoute("INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO",
                   Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"appId\":\"corvalink-test\","
                        "\"token\":\"presence-token-1\"}}"));
}

HttpScriptedReply LoginFleet::Answer(const HttpRecordedRequest& request) {
  const std::string& path = request.path;
  if (path.rfind("/api/", 0) == 0 || path.rfind("/oauth/", 0) == 0) return m_front->Forward(request);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (path.find("/servers/addresses") != std::string::npos) {
    std::string result;
    for (const auto& [kind, addresses] : m_addresses) {
      std::string list;
      for (const auto& address : addresses) {
        std::string attrs;
        for (const auto& [name, value] : address.attrs)
          attrs += (attrs.empty() ? "" : ",") + Quoted(name) + ":" + Quoted(value);
        if (!address.accounts.empty()) {
          std::string accounts;
          for (const auto& [user, password] : address.accounts)
            accounts += (accounts.empty() ? "" : ",") + std::string("{\"user_name\":") + Quoted(user) +
                        ",\"user_password\":" + Quoted(password) + "}";
          attrs += (attrs.empty() ? "" : ",") + std::string("\"accounts\":[") + accounts + "]";
        }
        list += (list.empty() ? "" : ",") + std::string("{\"url\":") + Quoted(address.url) + ",\"attrs\":{" + attrs + "}}";
      }
      result += (result.empty() ? "" : ",") + std::string("{\"type\":") + Quoted(kind) + ",\"addresses\":[" + list + "]}";
    }
    return Json("{\"result\":[" + result + "]}");
  }
  if (path == "/features/network") {
    std::string result;
    for (const auto& [code, value] : m_features)
      result += (result.empty() ? "" : ",") + std::string("{\"code\":") + Quoted(code) + ",\"value\":" + Quoted(value) + "}";
    return Json("{\"result\":[" + result + "]}", m_delayMs);
  }
  if (path == "/features/local") return Json("{\"result\":[]}");
  if (path == "/update") return Json(m_update, m_delayMs);
  if (path == kDeviceReportPath) return Json("{\"code\":0}");
  HttpScriptedReply missing;
  missing.status = 404;
  return missing;
}

}  // namespace testsupport
