#pragma once
// Loads the client's feature switches from the feature service into the configuration
// channel, keeps the last local feature set (and its version, "localFeatureVersion" in
// the user defaults) for starts without the service, and answers feature lookups.
//
// Threads: the local answer is applied on the feature service's reply thread (the
// channel locks its own store). The blocking network fetch refuses the main thread, which
// must never wait up to 30 s for a reply; the main thread uses the completion form.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSString.h"
#include "ui/foundation/support/DiagnosticsServices.h"

class ConfigChannelAdapter;

class FeatureManager {
 public:
  static void localConfigFeature(const LocalFeatureJSONModel& model);
  // Fetches and applies the network features, returning once they are applied; false at
  // once, with a log line, on the main thread or without a feature service.
  static bool networkConfigureFeature(const LocalFeatureJSONModel& model);
  // The same fetch on the background pool; completion(applied) on the main queue.
  static void networkConfigureFeature(const LocalFeatureJSONModel& model, std::function<void(bool applied)> completion);
  static std::shared_ptr<NSMutableString> networkFeatureWithKey(const std::string& key);
  // Empties the plain switches, then stores "public.cloud.type" through the feature list:
  // "True" (public cloud) or "False" (private server).
  static void setLoginTypeFeature(bool publicCloud);
  static void clearFeature();
  static void printFeature();
  static void printLocalFeature();

  // The channel every operation uses: the process's adaptor unless a tool or test points
  // it at its own (null returns to the process's).
  static void useChannel(ConfigChannelAdapter* channel);
};
