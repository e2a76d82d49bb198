#pragma once
// One record as a collector post: its JSON members, the path after the collector's base
// URL ("/postEvent", "/postClientData", "/postCrashInfo"), and the reply read into a
// CommonReturn. Threads: the calling thread, which the post blocks.
#include <map>
#include <string>

#include "ui/diagnostics/analytics/AnalyticsRecords.h"
#include "ui/diagnostics/analytics/CommonReturn.h"
#include "ui/diagnostics/analytics/network.h"

namespace ums {

// The stored crash's dictionary ("reason", "name", "callStackSymbols") and link.
struct CrashDetails {
  std::map<std::string, std::string> exception;
  std::string downloadURL;
};

class UMSDao {
 public:
  static JsonMembers eventMembers(const std::string& appKey, const Event& event);
  static JsonMembers clientMembers(const std::string& appKey, const ClientData& data);
  static JsonMembers crashMembers(const std::string& version, const std::string& appKey, const ErrorLog& log,
                                  const CrashDetails& crash);

  static CommonReturn postEvent(const std::string& appKey, const Event& event, const std::string& serverUrl,
                                const PostSettings& settings);
  static CommonReturn postClient(const std::string& appKey, const ClientData& data, const std::string& serverUrl,
                                 const PostSettings& settings);
  // The post itself; the wait for the link is the agent's.
  static CommonReturn postErrorLogA(const std::string& appKey, const std::string& version, const ErrorLog& log,
                                    const CrashDetails& crash, const std::string& serverUrl,
                                    const PostSettings& settings);
};

}  // namespace ums
