#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"

#include <tinyxml.h>

#include <cstdlib>

#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "base/XmlFile.h"

namespace meetingmanager {

namespace {

constexpr const char* kContainerSource = "CMeetingMgrDataContainer";
constexpr size_t kMaxCredentialText = 255;

// The text of the element's first child node; empty without one.
std::string ElementText(const TiXmlElement* element) {
  if (!element) return {};
  const TiXmlNode* child = element->FirstChild();
  if (!child || !child->ToText() || !child->Value()) return {};
  return child->Value();
}

std::string Cut(std::string text) {
  if (text.size() > kMaxCredentialText) text.resize(kMaxCredentialText);
  return text;
}

// The text of the first element named `name` whose "key" attribute is `key`; false
// when none matches.
bool KeyedText(const TiXmlElement* root, const char* name, const std::string& key, std::string* out) {
  for (const TiXmlElement* e = root->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
    const char* attribute = e->Attribute("key");
    if (attribute && key == attribute) {
      *out = Cut(ElementText(e));
      return true;
    }
  }
  return false;
}

void InsertUrl(std::map<std::string, std::string>* urls, const TiXmlElement* e, const char* logFormat) {
  const char* key = e->Attribute("key");
  if (!key) return;
  const std::string url = ElementText(e);
  MgrLog(kContainerSource, logFormat, key, url.c_str());
  urls->emplace(key, url);  // the first entry of a key wins
}

}  // namespace

CMeetingMgrDataContainer& CMeetingMgrDataContainer::GetInstance() {
  static CMeetingMgrDataContainer* instance = new CMeetingMgrDataContainer;  // kept to exit
  return *instance;
}

bool CMeetingMgrDataContainer::LoadConfig(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_configPath = path;
  TiXmlDocument document;
  if (!LoadXmlFile(&document, path)) {
    MgrLog(kContainerSource, "Init Failed :cannot read %s\n", path.c_str());
    return false;
  }
  const TiXmlElement* root = document.FirstChildElement("root");
  if (!root) {
    MgrLog(kContainerSource, "Init Failed :no root in %s\n", path.c_str());
    return false;
  }

  const std::string key = Cut(ElementText(root->FirstChildElement("OauthKey")));
  if (key.empty()) {
    MgrLog(kContainerSource, "Init Failed :OauthKey was null\n");
    return false;
  }
  m_oauthKey = key;
  MgrLog(kContainerSource, "OauthKey :%s\n", m_oauthKey.c_str());

  const std::string secret = Cut(ElementText(root->FirstChildElement("OauthSecret")));
  if (secret.empty()) {
    MgrLog(kContainerSource, "Init Failed :OauthSecret was null\n");
    return false;
  }
  m_oauthSecret = secret;
  MgrLog(kContainerSource, "OauthSecret :%s\n", m_oauthSecret.c_str());

  if (const TiXmlElement* coding = root->FirstChildElement("ChannelCoding")) {
    m_channelCoding = Cut(ElementText(coding));
    MgrLog(kContainerSource, "ChannelCoding : %s\n", m_channelCoding.c_str());
  } else {
    MgrLog(kContainerSource, "ChannelCoding : was null.\n");
  }

  m_urls.clear();
  if (const TiXmlElement* oauth = root->FirstChildElement("OauthUrl")) {
    for (const TiXmlElement* e = oauth->FirstChildElement("Url"); e; e = e->NextSiblingElement("Url"))
      InsertUrl(&m_urls, e, "OauthApi:%s : %s.\n");
  }
  if (const TiXmlElement* api = root->FirstChildElement("InterfaceUrl")) {
    for (const TiXmlElement* e = api->FirstChildElement("Url"); e; e = e->NextSiblingElement())
      InsertUrl(&m_urls, e, "InterfaceApi:%s : %s.\n");
  }

  const TiXmlElement* language = root->FirstChildElement("Language");
  if (!language) {
    MgrLog(kContainerSource, "Init Failed :Language was null\n");
    return false;
  }
  for (const TiXmlElement* item = language->FirstChildElement("LanguageItem"); item;
       item = item->NextSiblingElement("LanguageItem")) {
    const char* id = item->Attribute("id");
    const char* name = item->Attribute("name");
    if (!id || !name) continue;
    m_languages.emplace(int32_t(std::strtol(id, nullptr, 10)), name);
  }
  return true;
}

bool CMeetingMgrDataContainer::UpdateCloudType(bool publicCloud) {
  std::lock_guard<std::mutex> guard(m_mutex);
  TiXmlDocument document;
  if (m_configPath.empty() || !LoadXmlFile(&document, m_configPath)) return false;
  const TiXmlElement* root = document.FirstChildElement("root");
  if (!root) return false;
  const std::string wanted = publicCloud ? "public" : "private";
  if (KeyedText(root, "OauthKey", wanted, &m_oauthKey))
    MgrLog(kContainerSource, "UpdateCloudType OauthKey :%s\n", m_oauthKey.c_str());
  if (KeyedText(root, "OauthSecret", wanted, &m_oauthSecret))
    MgrLog(kContainerSource, "UpdateCloudType OauthSecret :%s\n", m_oauthSecret.c_str());
  return !m_oauthKey.empty() && !m_oauthSecret.empty();
}

std::string CMeetingMgrDataContainer::GetChannelCoding() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_channelCoding;
}

std::string CMeetingMgrDataContainer::GetUrl(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_mutex);
  const auto found = m_urls.find(key);
  return found == m_urls.end() ? std::string() : found->second;
}

std::pair<std::string, std::string> CMeetingMgrDataContainer::GetOauthKeyAndSecret() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return {m_oauthKey, m_oauthSecret};
}

void CMeetingMgrDataContainer::SetAccount(const RespondTokenInfo& account) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_account = account;
}

RespondTokenInfo CMeetingMgrDataContainer::GetAccount() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_account;
}

void CMeetingMgrDataContainer::ClearAccount(const std::function<void()>& alsoUnderLock) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_account = RespondTokenInfo{};
  ++m_accountGeneration;
  if (alsoUnderLock) alsoUnderLock();
}

uint64_t CMeetingMgrDataContainer::GetAccountGeneration() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_accountGeneration;
}

bool CMeetingMgrDataContainer::SetAccountOfGeneration(const RespondTokenInfo& account, uint64_t generation,
                                                      const std::function<void()>& alsoUnderLock) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (generation != m_accountGeneration) return false;
  m_account = account;
  if (alsoUnderLock) alsoUnderLock();
  return true;
}

void CMeetingMgrDataContainer::SetLanguage(int32_t languageId) {
  std::lock_guard<std::mutex> guard(m_mutex);
  const auto found = m_languages.find(languageId);
  if (found != m_languages.end())
    m_language = found->second;
  else
    m_language = m_languages.empty() ? "en-us" : m_languages.begin()->second;
}

std::string CMeetingMgrDataContainer::GetLanguage() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_language;
}

void CMeetingMgrDataContainer::ResetForTest() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_configPath.clear();
  m_channelCoding.clear();
  m_urls.clear();
  m_oauthKey.clear();
  m_oauthSecret.clear();
  m_account = RespondTokenInfo{};
  ++m_accountGeneration;
  m_language.clear();
  m_languages.clear();
}

}  // namespace meetingmanager
