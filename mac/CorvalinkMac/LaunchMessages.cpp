#include "mac/CorvalinkMac/LaunchMessages.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/foundation/NSBundle.h"

namespace corvalinkmac {

namespace {
constexpr const char* kLinkPrefix = "url\n";
}

std::vector<std::string> LinkSchemes() {
  std::vector<std::string> schemes;
  auto bundle = NSBundle::mainBundle();
  const std::string list = bundle ? bundle->infoValue("CFBundleURLSchemes") : "";
  for (size_t start = 0; start < list.size();) {
    const size_t comma = list.find(',', start);
    const std::string scheme = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!scheme.empty()) schemes.push_back(scheme);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return schemes;
}

bool IsLaunchLink(const std::string& argument, const std::vector<std::string>& schemes) {
  for (const std::string& scheme : schemes)
    if (argument.size() > scheme.size() && argument[scheme.size()] == ':' &&
        strncasecmp(argument.c_str(), scheme.c_str(), scheme.size()) == 0)
      return true;
  return false;
}

std::string LinkMessage(const std::string& link) { return kLinkPrefix + link; }

std::string ReopenMessage() { return "reopen"; }

std::string InstanceName() {
  const char* home = std::getenv("CORVALINK_HOME");
  if (home == nullptr || *home == '\0') return "corvalinkmac";
  char name[40];
  std::snprintf(name, sizeof name, "corvalinkmac-%016zx", std::hash<std::string>{}(home));
  return name;
}

std::optional<std::string> LinkOfMessage(const std::string& message) {
  if (message.rfind(kLinkPrefix, 0) != 0) return std::nullopt;
  return message.substr(std::char_traits<char>::length(kLinkPrefix));
}

}  // namespace corvalinkmac
