#include "ui/bridges/adaptors/ConfigChannelAdapter.h"

#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/bridges/adaptors/IGetClientPropertyAdaptor.h"
#include "ui/bridges/conversions/ConfigCondition.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"
#include "ui/foundation/support/UiLog.h"

namespace {

const char kSampleRate48k[] = "sonvix.audio.sample.48k";
const char kStereo[] = "sonvix.audio.channel.stereo";

std::string SwitchText(const std::string& value) {
  if (value == "1") return "True";
  if (value == "0") return "False";
  return value;
}

std::string KeyText(const Id& key) {
  const auto* text = dynamic_cast<const NSString*>(key.get());
  return text ? text->utf8() : std::string();
}

}  // namespace

ConfigChannelAdapter& ConfigChannelAdapter::getInstance() {
  // A function-local static is built once even when two threads arrive together.
  static ConfigChannelAdapter* const instance = [] {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    ConfigChannel* channel = container->GetConfigChannel();
    channel->Init(container);
    auto* adaptor = new ConfigChannelAdapter(channel, nullptr);
    adaptor->SetPropInquiryInterface();
    return adaptor;
  }();
  return *instance;
}

ConfigChannelAdapter::ConfigChannelAdapter(ConfigChannel* channel, std::unique_ptr<IDeviceParams> device)
    : m_config(channel), m_getClientProperty(std::make_unique<IGetClientPropertyAdaptor>(std::move(device))) {}

ConfigChannelAdapter::~ConfigChannelAdapter() = default;

bool ConfigChannelAdapter::ValueText(const NSObject* value, std::string& text) {
  if (const auto* string = dynamic_cast<const NSString*>(value)) {
    text = string->utf8();
    return true;
  }
  if (const auto* number = dynamic_cast<const NSNumber*>(value)) {
    if (number->kind() == NSNumber::Kind::kBool) {
      text = number->boolValue() ? "True" : "False";
    } else {
      text = number->description();
    }
    return true;
  }
  return false;
}

bool ConfigChannelAdapter::set(const std::string& key, const std::string& value) {
  if (!m_config) return false;
  return m_config->Set(key.c_str(), SwitchText(value).c_str()) != 0;
}

bool ConfigChannelAdapter::setConfigDic(const NSDictionary* dic) {
  std::vector<std::pair<std::string, Id>> entries;
  if (dic) {
    for (const auto& [key, value] : dic->entries()) entries.emplace_back(KeyText(key), value);
  }
  // These two switches stay off whatever the server sends.
  const auto force = [&entries](const char* key, bool addWhenMissing) {
    for (auto& entry : entries) {
      if (entry.first == key) {
        entry.second = NSString::from("0");
        return;
      }
    }
    if (addWhenMissing) entries.emplace_back(key, NSString::from("0"));
  };
  force(kSampleRate48k, true);
  force(kStereo, false);
  for (const auto& [key, value] : entries) {
    std::string text;
    if (!ValueText(value.get(), text)) {
      UiLogLine("setConfigDic key = %s refused: the value is neither a text nor a number", key.c_str());
      return false;
    }
    if (!set(key, text)) return false;
  }
  return true;
}

namespace {

template <class Read>
std::shared_ptr<NSMutableString> ReadText(const std::string& key, Read read) {
  std::vector<char> buffer(ConfigChannelAdapter::kTextBufferBytes, '\0');
  uint32_t length = static_cast<uint32_t>(buffer.size());
  if (read(key.c_str(), buffer.data(), &length) == 0) return nullptr;
  return NSMutableString::make(std::string(buffer.data()));
}

}  // namespace

std::shared_ptr<NSMutableString> ConfigChannelAdapter::get(const std::string& key) {
  if (!m_config) return nullptr;
  return ReadText(key, [this](const char* k, char* b, uint32_t* l) { return m_config->Get(k, b, l); });
}

std::shared_ptr<NSMutableString> ConfigChannelAdapter::localGet(const std::string& key) {
  if (!m_config) return nullptr;
  return ReadText(key, [this](const char* k, char* b, uint32_t* l) { return m_config->LocalGet(k, b, l); });
}

std::shared_ptr<NSMutableDictionary> ConfigChannelAdapter::getConfigDicWithKeys(const NSArray* keys) {
  auto result = NSMutableDictionary::make();
  if (!keys) return result;
  for (const Id& key : keys->items()) {
    if (auto value = get(KeyText(key))) result->setObject(value, key);
  }
  return result;
}

bool ConfigChannelAdapter::localFeatureSetWithDic(const NSDictionary* document) {
  const auto features = document ? std::dynamic_pointer_cast<NSDictionary>(document->objectForKey("features")) : nullptr;
  if (!features) return false;
  for (const auto& [featureKey, list] : features->entries()) {
    const auto* entries = dynamic_cast<const NSArray*>(list.get());
    if (!entries) continue;
    for (const Id& item : entries->items()) {
      const auto* entry = dynamic_cast<const NSDictionary*>(item.get());
      if (!entry) continue;
      auto conditions = NSMutableArray::make();
      bool readable = true;
      if (const auto wanted = std::dynamic_pointer_cast<NSDictionary>(entry->objectForKey("conditions"))) {
        for (const auto& [property, required] : wanted->entries()) {
          auto condition = std::make_shared<FeatureConfigCondition>();
          condition->property->setString(KeyText(property));
          std::string text;
          readable = readable && ValueText(required.get(), text);
          condition->value->setString(text);
          conditions->addObject(condition);
        }
      }
      std::string value;
      if (!readable || !ValueText(entry->objectForKey("value").get(), value)) {
        UiLogLine("localFeatureSetWithDic key = %s: an entry without a text or number is skipped",
                  KeyText(featureKey).c_str());
        continue;
      }
      localSet(KeyText(featureKey), conditions.get(), static_cast<uint32_t>(conditions->count()), value);
    }
  }
  return false;
}

bool ConfigChannelAdapter::localSet(const std::string& key, const NSArray* conditions, uint32_t /*conditionNumber*/,
                                    const std::string& value) {
  if (!m_config) return false;
  const size_t count = conditions ? conditions->count() : 0;
  std::vector<ConfigCondition> copies(count);
  std::vector<ConditionPair> pairs;
  pairs.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* object = dynamic_cast<const FeatureConfigCondition*>(conditions->objectAtIndex(i).get());
    // A cut text could equal another client's property and pick its value.
    if (!ConfigConditionObjToConfigCondition(object, copies[i])) {
      UiLogLine("localSet key = %s refused: condition %zu is longer than %zu bytes", key.c_str(), i,
                kTextBufferBytes - 1);
      return false;
    }
    pairs.push_back(copies[i].pair());
  }
  return m_config->LocalSet(key.c_str(), pairs.data(), static_cast<uint32_t>(pairs.size()), value.c_str()) != 0;
}

bool ConfigChannelAdapter::SetPropInquiryInterface() {
  if (!m_config) return false;
  return m_config->SetPropInquiryInterface(m_getClientProperty.get()) != 0;
}

bool ConfigChannelAdapter::clear() {
  if (!m_config) return false;
  return m_config->Clear() != 0;
}

bool ConfigChannelAdapter::remove(const std::string& /*key*/) { return false; }
