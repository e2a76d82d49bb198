// The configuration centre's address list as the service URL table takes it: the input
// is "kind\nurl\n..." pairs. Each URL goes through the rules for the public cloud and a
// private deployment; the accepted ones rewrite a meetingMgrCfg.xml in a temporary
// folder, which must stay loadable XML.
#include <tinyxml.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/front/ServiceUrlTable.h"
#include "ui/foundation/support/UiLog.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz-service-urls-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUiLogCallback([](const std::string&) {});
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= input.size() && lines.size() < 64) {
    const size_t end = input.find('\n', start);
    lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> kept;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string& kind = lines[i];
    const std::string& url = lines[i + 1];
    const bool publicLogin = !kind.empty() && (kind[0] & 1);
    if (AcceptServiceUrl(kind, url, publicLogin, "http://centre.example:8080")) kept.emplace_back(kind, url);
  }
  const std::string path = Folder() + "/meetingMgrCfg.xml";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return 0;
  std::fputs("<?xml version=\"1.0\"?>\n<root><OauthUrl><Url key=\"OAUTH_GET_TOKEN\">https://a/t</Url></OauthUrl>"
             "<InterfaceUrl><Url key=\"X\">https://a/x</Url></InterfaceUrl></root>\n",
             file);
  std::fclose(file);
  MeetingMgrCfgValues values;
  // The homes come from the table, which holds only accepted addresses.
  if (!lines.empty() && AcceptServiceUrl("CONFIG_HOMEPAGE", lines.back(), true, "")) values.configHome = lines.back();
  if (RewriteMeetingMgrCfg(path, values, kept)) {
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str(), TIXML_ENCODING_UTF8)) std::abort();
  }
  return 0;
}
