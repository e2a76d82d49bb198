/*
 * Decides which service addresses are acceptable and writes new ones into the meeting
 * configuration XML. The checks share SplitWebUrl, which breaks an address into scheme and
 * authority; AcceptServiceUrl chooses the rule by kind and logs refusals. OnCentre turns an
 * accepted path into a full address. RewriteMeetingMgrCfg applies none of these checks to the URLs
 * it is given, so filtering belongs before the call.
 */
#include "ui/app/front/ServiceUrlTable.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "base/LogSafeText.h"
#include "base/XmlChild.h"
#include "platform/atomic_file.h"
#include "platform/url/UrlSplit.h"
#include "ui/foundation/support/UiLog.h"
#include "base/XmlFile.h"

namespace {

struct WebUrl {
  std::string scheme;     // lower case
  std::string authority;  // host and the port it names, lower case
};

// Fills the output only on success; a false return leaves it as it was.
bool SplitWebUrl(const std::string& url, WebUrl* web) {
  // Addresses are ASCII; anything else would also end up as bytes the file cannot hold.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return false;
  platform::UrlParts parts;
  if (!platform::SplitUrl(url, &parts)) return false;
  if (parts.scheme != "http" && parts.scheme != "https") return false;
  // A user part lets a path that looks relative name another host.
  if (parts.userInfo) return false;
  std::string authority = parts.port.empty() ? parts.host : parts.host + ":" + parts.port;
  std::transform(authority.begin(), authority.end(), authority.begin(), [](unsigned char c) { return std::tolower(c); });
  web->scheme = std::move(parts.scheme);
  web->authority = std::move(authority);
  return true;
}

// Replaces the element's content with one text node.
void SetText(TiXmlElement* element, const std::string& text) {
  // Clear deletes the child nodes but not the attributes, so a "key" survives. The element then
  // owns the new text node, which must not be deleted separately.
  element->Clear();
  element->LinkEndChild(new TiXmlText(text.c_str()));
}

void SetRootValue(TiXmlElement* root, const char* name, const std::string& value) {
  // An empty value means "no change", so what the file already holds is kept.
  if (value.empty()) return;
  TiXmlElement* element = root->FirstChildElement(name);
  if (!element) {
    WBASELIB::XmlAddChildText(root, name, value.c_str());
    return;
  }
  SetText(element, value);
}

// Updates the "Url" elements of one section from the table of new URLs, removing the
// keys it used.
void UpdateSection(TiXmlElement* section, const char* logFormat, std::map<std::string, std::string>& pending) {
  if (!section) return;
  for (TiXmlElement* element = section->FirstChildElement("Url"); element; element = element->NextSiblingElement()) {
    const char* key = element->Attribute("key");
    if (!key) continue;
    const auto found = pending.find(key);
    if (found == pending.end() || found->second.empty()) continue;
    UiLogLine(logFormat, key, found->second.c_str());
    SetText(element, found->second);
    // Erased last, because the log line and SetText still read the URL through this iterator.
    pending.erase(found);
  }
}

}  // namespace

bool IsAbsoluteWebUrl(const std::string& url) {
  WebUrl web;
  return SplitWebUrl(url, &web);
}

bool IsAcceptableTokenUrl(const std::string& url, bool publicLogin, const std::string& configUrl) {
  WebUrl web;
  if (!SplitWebUrl(url, &web)) return false;
  // HTTPS passes for any host. Plain HTTP passes only for a private login whose centre is also
  // HTTP with the same host and port: with a centre at host "centre", port 8080, a token address
  // on port 8081 is refused.
  if (web.scheme == "https") return true;
  if (publicLogin) return false;
  WebUrl centre;
  return SplitWebUrl(configUrl, &centre) && centre.scheme == web.scheme && centre.authority == web.authority;
}

bool IsServiceKind(const std::string& kind) {
  if (kind.empty() || kind.size() > 128) return false;
  // The unsigned type matters: std::isalnum is undefined for negative char values.
  for (unsigned char c : kind)
    if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

bool AcceptServiceUrl(const std::string& kind, const std::string& url, bool publicLogin,
                      const std::string& configUrl) {
  if (url.empty()) return false;
  if (!IsServiceKind(kind)) {
    // Logs just the length, since the text failed the character check; the later refusal can print
    // the kind because it passed.
    UiLogLine("Refused an address of a kind that is no name (%zu bytes)", kind.size());
    return false;
  }
  // A private deployment's own paths ("/...") are read joined to the centre's address.
  const bool ownPath = !publicLogin && url[0] == '/' && IsAbsoluteWebUrl(configUrl + url);
  const bool accepted =
      kind == "OAUTH_GET_TOKEN" ? IsAcceptableTokenUrl(url, publicLogin, configUrl) : IsAbsoluteWebUrl(url) || ownPath;
  if (accepted) return true;
  UiLogLine("Refused the address of %s: %s", kind.c_str(), WBASELIB::LogSafeText(url).c_str());
  return false;
}

std::string OnCentre(const std::string& configUrl, const std::string& url) {
  // Plain concatenation: "/api" is appended to the centre's address as it stands, and anything not
  // starting with a slash comes back unchanged.
  return !url.empty() && url[0] == '/' ? configUrl + url : url;
}

bool RewriteMeetingMgrCfg(const std::string& path, const MeetingMgrCfgValues& values,
                          const std::vector<std::pair<std::string, std::string>>& newUrls) {
  TiXmlDocument document;
  TiXmlElement* root = nullptr;
  if (LoadXmlFile(&document, path, TIXML_ENCODING_UTF8)) root = document.FirstChildElement("root");
  TiXmlElement* interfaces = root ? root->FirstChildElement("InterfaceUrl") : nullptr;
  // Checked before any edit, so a file that fails to load or lacks either element is left
  // untouched.
  if (!interfaces) {
    UiLogLine("MeetingMgrCfg.xml pRoot对象获取失败");
    return false;
  }
  SetRootValue(root, "AppKey", values.appKey);
  SetRootValue(root, "OauthKey", values.oauthKey);
  SetRootValue(root, "OauthSecret", values.oauthSecret);
  SetRootValue(root, "CollectHome", values.collectHome);
  SetRootValue(root, "ConfigHome", values.configHome);
  SetRootValue(root, "OpsHome", values.opsHome);

  std::map<std::string, std::string> pending(newUrls.begin(), newUrls.end());
  // Used keys leave the pending table, so a key present in both sections is updated in "OauthUrl"
  // and not in "InterfaceUrl".
  UpdateSection(root->FirstChildElement("OauthUrl"), "Set_pUrlElement_key:%s value:%s", pending);
  UpdateSection(interfaces, "Set_pApiSrvElement_key:%s value:%s", pending);
  // Walks the caller's list instead of the map so that new elements are appended in the given
  // order, not sorted by key. The erase keeps a repeated key from being added twice.
  for (const auto& [key, url] : newUrls) {
    if (!pending.count(key) || url.empty()) continue;
    auto* element = new TiXmlElement("Url");
    element->SetAttribute("key", key.c_str());
    element->LinkEndChild(new TiXmlText(url.c_str()));
    interfaces->LinkEndChild(element);
    pending.erase(key);
  }

  TiXmlPrinter printer;
  document.Accept(&printer);
  const std::string text = printer.Str();
  std::string reason;
  // The document is already complete in memory, and the callback reports success only if every
  // byte was accepted.
  const bool written = platform::WriteFileAtomic(
      path, [&](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); }, &reason);
  if (!written) UiLogLine("meetingMgrCfg.xml not saved: %s", reason.c_str());
  return written;
}
