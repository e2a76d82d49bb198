#include "ui/app/net/FeatureManager.h"

#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/foundation/support/UiLog.h"

namespace {

const char kLocalFeatureVersion[] = "localFeatureVersion";
const char kPublicCloudType[] = "public.cloud.type";

std::atomic<ConfigChannelAdapter*> g_channel{nullptr};

ConfigChannelAdapter& Channel() {
  ConfigChannelAdapter* channel = g_channel.load();
  return channel ? *channel : ConfigChannelAdapter::getInstance();
}

void ApplyStoredLocalFeature(IFeatureModel& model) {
  if (auto stored = model.obtainLocalFeature()) Channel().localFeatureSetWithDic(stored.get());
}

}  // namespace

void FeatureManager::useChannel(ConfigChannelAdapter* channel) { g_channel.store(channel); }

void FeatureManager::localConfigFeature(const LocalFeatureJSONModel& request) {
  IFeatureModel* model = DiagnosticsServices::featureModel();
  if (!model) {
    UiLogLine("%s: no feature service", __func__);
    return;
  }
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  model->setLocalFeatureVersion(static_cast<int32_t>(defaults.integerForKey(kLocalFeatureVersion)));
  model->obtainLocalFeatureWith(request, [model](const std::shared_ptr<NSDictionary>& result, const std::string& error) {
    if (!result) {
      UiLogLine("%s 本地特性获取失败，error = %s", "localConfigFeature", error.c_str());
      ApplyStoredLocalFeature(*model);
      return;
    }
    UiLogLine("%s 本地特性获取成功", "localConfigFeature");
    const auto isLatest = std::dynamic_pointer_cast<NSNumber>(result->objectForKey("isLatest"));
    const auto version = std::dynamic_pointer_cast<NSNumber>(result->objectForKey("featureVersion"));
    NSUserDefaults::standardUserDefaults().setInteger(version ? version->integerValue() : 0, kLocalFeatureVersion);
    if (isLatest && isLatest->boolValue()) {
      ApplyStoredLocalFeature(*model);
      return;
    }
    Channel().localFeatureSetWithDic(result.get());
    model->saveFeatureToLocal();
  });
}

bool FeatureManager::networkConfigureFeature(const LocalFeatureJSONModel& request) {
  if (platform::ProcessMainLoop().IsMainThread()) {
    UiLogLine("%s refused on the main thread: use the completion form", __func__);
    return false;
  }
  IFeatureModel* model = DiagnosticsServices::featureModel();
  if (!model) {
    UiLogLine("%s: no feature service", __func__);
    return false;
  }
  bool applied = false;
  model->obtainNetworkFeatureWith(request, [&applied](const std::shared_ptr<NSDictionary>& result,
                                                      const std::string& error) {
    if (!error.empty()) {
      UiLogLine("%s 网络特性获取失败，error = %s", "networkConfigureFeature", error.c_str());
    } else {
      UiLogLine("%s 网络特性获取成功", "networkConfigureFeature");
    }
    if (!result) return;
    UiLogLine("开始设置网络特性");
    applied = Channel().setConfigDic(result.get());
  });
  return applied;
}

void FeatureManager::networkConfigureFeature(const LocalFeatureJSONModel& request,
                                             std::function<void(bool applied)> completion) {
  dispatchGlobalAsync([request, completion = std::move(completion)]() mutable {
    const bool applied = networkConfigureFeature(request);
    dispatchMainAsync([applied, completion = std::move(completion)] {
      if (completion) completion(applied);
    });
  });
}

std::shared_ptr<NSMutableString> FeatureManager::networkFeatureWithKey(const std::string& key) {
  return Channel().get(key);
}

void FeatureManager::setLoginTypeFeature(bool publicCloud) {
  ConfigChannelAdapter& channel = Channel();
  channel.clear();
  // Stored through the feature list, as a switch word: the meeting manager reads the
  // login type as a boolean, which takes "True"/"False" and refuses "1"/"0".
  auto loginType = NSMutableDictionary::make();
  loginType->setObject(NSString::from(publicCloud ? "1" : "0"), NSString::from(kPublicCloudType));
  channel.setConfigDic(loginType.get());
}

void FeatureManager::clearFeature() {
  if (IFeatureModel* model = DiagnosticsServices::featureModel()) model->clearFeature();
}

void FeatureManager::printFeature() {
  UiLogLine("是测试版本吗:%d", GlobalMethods::isTestApp() ? 1 : 0);
  UiLogLine("networkFeatureParam:");
  IFeatureModel* model = DiagnosticsServices::featureModel();
  const auto features = model ? model->obtainNetworkFeature() : nullptr;
  if (!features) return;
  std::vector<Id> keys;
  for (const auto& entry : features->entries()) keys.push_back(entry.first);
  const auto values = Channel().getConfigDicWithKeys(NSArray::with(keys).get());
  for (const Id& key : keys) {
    const Id value = values->objectForKey(*key);
    UiLogLine("key = %s and value = %s", key->description().c_str(), value ? value->description().c_str() : "(null)");
  }
}

void FeatureManager::printLocalFeature() {
  IFeatureModel* model = DiagnosticsServices::featureModel();
  const auto stored = model ? model->obtainLocalFeature() : nullptr;
  const auto features = stored ? std::dynamic_pointer_cast<NSDictionary>(stored->objectForKey("features")) : nullptr;
  if (!features) return;
  for (const auto& entry : features->entries()) {
    const std::string key = entry.first->description();
    const auto value = Channel().localGet(key);
    UiLogLine("key = %s and value = %s", key.c_str(), value ? value->utf8().c_str() : "(null)");
  }
}
