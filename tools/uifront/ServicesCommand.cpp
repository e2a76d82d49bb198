#include "tools/uifront/ServicesCommand.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "platform/foundation/JsonValues.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/analytics/UMSServerRequests.h"
#include "ui/diagnostics/features/DeviceDescription.h"
#include "ui/diagnostics/features/FeatureModel.h"

namespace {

struct ServicesOptions {
  std::string url;  // the first word after the command
  std::map<std::string, std::string> values;
  bool pure = false;

  std::string value(const std::string& name, const std::string& otherwise = "") const {
    const auto found = values.find(name);
    return found == values.end() ? otherwise : found->second;
  }
  std::optional<std::string> optional(const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
};

// "--name value" pairs (and --pure) after the command; false on anything else.
bool ServicesParse(int argc, char** argv, bool takesUrl, ServicesOptions* options) {
  int i = 2;
  if (takesUrl) {
    if (argc < 3 || argv[2][0] == '-') return false;
    options->url = argv[i++];
  }
  for (; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--pure") {
      options->pure = true;
    } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
      options->values[name.substr(2)] = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

ums::JsonPostSettings ServicesSettings(const ServicesOptions& options) {
  ums::JsonPostSettings settings;
  settings.extraCaFile = options.value("ca");
  settings.sent = [](const std::string& url, const std::string& body) {
    std::printf("body %s %s\n", url.c_str(), body.c_str());
    std::fflush(stdout);
  };
  return settings;
}

int ServicesUsage() {
  std::fprintf(stderr,
               "usage: uifront lookup URL [--type T] [--product P] [--key K] [--version V] [--ca FILE]\n"
               "       uifront update URL --partner N --lang L [--product P] [--pure] [--key K] [--version V] [--ca FILE]\n"
               "       uifront features --net URL --local URL [--partner N] [--product P] [--feature-version N] [--key K]"
               " [--version V] [--ca FILE]\n"
               "       uifront device [--root DIR]\n");
  return 2;
}

std::string ServicesJson(const NSObject* object) { return object ? jsonvalues::EncodeText(object) : "null"; }

}  // namespace

int LookupCommand(int argc, char** argv) {
  ServicesOptions options;
  if (!ServicesParse(argc, argv, true, &options)) return ServicesUsage();
  const auto results = ums::UMSServerRequests::obtainServerAddress(
      options.url, options.value("key", "uifront"), options.value("version", "0"), options.optional("product"),
      options.value("type"), ServicesSettings(options));
  for (const ServerResult& result : results)
    for (const ServerAddresses& address : result.addresses)
      std::printf("result %s %s %s\n", result.type.c_str(), address.url.c_str(), ServicesJson(address.attrs.get()).c_str());
  if (results.empty()) std::printf("result none\n");
  return results.empty() ? 1 : 0;
}

int UpdateCommand(int argc, char** argv) {
  ServicesOptions options;
  if (!ServicesParse(argc, argv, true, &options) || !options.optional("partner") || !options.optional("lang")) return ServicesUsage();
  const auto reply = ums::UMSServerRequests::updateInformation(
      options.url, options.value("key", "uifront"), options.value("version", "0"),
      std::strtoull(options.value("partner").c_str(), nullptr, 10), options.optional("lang"),
      options.value("product"), options.pure, ServicesSettings(options));
  std::printf("reply %s\n", ServicesJson(reply.get()).c_str());
  return reply && reply->count() > 0 ? 0 : 1;
}

int FeaturesCommand(int argc, char** argv) {
  ServicesOptions options;
  if (!ServicesParse(argc, argv, false, &options) || options.value("net").empty() || options.value("local").empty())
    return ServicesUsage();
  if (!options.value("ca").empty()) webrequest::SetExtraCaFile(options.value("ca"));
  ums::UMSAgent agent;
  FeatureModelSettings settings;
  settings.agent = &agent;
  settings.sent = ServicesSettings(options).sent;
  FeatureModel features(settings);
  features.setLocalFeatureVersion(std::atoi(options.value("feature-version", "0").c_str()));
  LocalFeatureJSONModel model;
  model.appKey = options.value("key", "uifront");
  model.version = options.value("version", "0");
  model.bpartnerId = options.value("partner", "0");
  model.configVersion = "2.0";
  model.productId = options.value("product");
  model.url = options.value("net");
  features.obtainNetworkFeatureWith(model, [](const std::shared_ptr<NSDictionary>& result, const std::string& error) {
    std::printf("network %s error %s", ServicesJson(result.get()).c_str(), error.c_str());
  });
  std::printf(" fetched %s\n", features.isFetchNetwork() ? "YES" : "NO");

  std::mutex mutex;
  std::condition_variable answered;
  bool done = false, local = false;
  model.url = options.value("local");
  features.obtainLocalFeatureWith(model, [&](const std::shared_ptr<NSDictionary>& result, const std::string& error) {
    std::printf("local %s error %s\n", ServicesJson(result.get()).c_str(), error.c_str());
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    local = result != nullptr;
    answered.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  answered.wait_for(lock, std::chrono::seconds(130), [&] { return done; });
  return features.isFetchNetwork() && local ? 0 : 1;
}

int DeviceCommand(int argc, char** argv) {
  ServicesOptions options;
  if (!ServicesParse(argc, argv, false, &options)) return ServicesUsage();
  ums::UMSAgent agent;
  DeviceDescription description(&agent, options.value("root", "/"));
  const auto params = description.getDeviceParamsModel();
  for (const auto& [name, value] : params->entries())
    std::printf("%s %s\n", name->description().c_str(), value->description().c_str());
  return 0;
}
