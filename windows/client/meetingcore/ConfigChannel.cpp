#include "windows/client/meetingcore/ConfigChannel.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "gantrel/framework/configcenter.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

namespace meetingcore {

namespace {

struct PropertySource {
  const char* name;
  std::wstring AppDeviceInfo::*entry;
};

const PropertySource kProperties[] = {
    {"deciveName", &AppDeviceInfo::deviceName},       {"osVersion", &AppDeviceInfo::osVersion},
    {"brand", &AppDeviceInfo::brand},                 {"cpuModel", &AppDeviceInfo::cpuModel},
    {"gpuModel", &AppDeviceInfo::gpuModel},           {"manufacturer", &AppDeviceInfo::manufacturer},
    {"memoryModel", &AppDeviceInfo::memoryModel},     {"os", &AppDeviceInfo::os},
    {"soundCardModel", &AppDeviceInfo::soundCardModel}, {"videoCardModel", &AppDeviceInfo::videoCardModel},
    {"camaraModel", &AppDeviceInfo::camaraModel},     {"microphone", &AppDeviceInfo::microphone},
    {"speaker", &AppDeviceInfo::speaker},
};

// Properties whose first condition LocalSet checks against the machine.
const char* const kCheckedProperties[] = {"deciveName", "cpuModel",       "gpuModel",    "manufacturer", "os",
                                          "soundCardModel", "videoCardModel", "camaraModel", "microphone", "speaker"};

bool IsCheckedProperty(const char* name) {
  for (const char* checked : kCheckedProperties)
    if (std::strcmp(checked, name) == 0) return true;
  return false;
}

// The text's UTF-8 form when it and its terminator stay below size bytes.
bool FeatureUtf8(const wchar_t* text, int size, std::string* out) {
  if (!text) return false;
  std::string utf8;
  if (*text && !WStringToUtf8(text, &utf8)) return false;
  if (utf8.size() + 1 >= size_t(size)) return false;
  *out = std::move(utf8);
  return true;
}

// A local feature's value as text; false for a kind that has none.
bool LocalValueText(const rapidjson::Value& value, std::string* out) {
  if (value.IsString()) {
    out->assign(value.GetString(), value.GetStringLength());
    return true;
  }
  if (value.IsBool()) {
    *out = value.GetBool() ? "true" : "false";
    return true;
  }
  if (value.IsInt()) {
    *out = std::to_string(value.GetInt());
    return true;
  }
  if (value.IsNumber()) {
    const double number = value.GetDouble();
    if (number < -double(std::numeric_limits<float>::max()) || number > double(std::numeric_limits<float>::max()))
      return false;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(float(number)));
    *out = text;
    return true;
  }
  return false;
}

// Iterative: a deeply nested text cannot exhaust the stack.
constexpr unsigned kFeatureParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;

}  // namespace

ConfigChannel::ConfigChannel(IAppConfig* config) : m_config(config) {}

ConfigChannel::~ConfigChannel() {
  if (!m_center) return;
  m_center->SetPropInquiryInterface(nullptr);
  Clear(true, true);
  m_center->Release();
  m_center = nullptr;
}

int ConfigChannel::Init(IUnknown* factory) {
  if (m_center) return 1;
  IConfigCenter* center = nullptr;
  const HRESULT hr =
      factory ? factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center)) : E_POINTER;
  if (FAILED(hr) || !center) {
    KQ_LOG("ConfigChannel::Init failed,hr = %08x.\n", unsigned(hr));
    return 0;
  }
  m_center = center;
  return m_center->SetPropInquiryInterface(this) ? 1 : 0;
}

int ConfigChannel::Set(const char* key, const char* value) {
  if (!m_center || !key || !*key || !value) return 0;
  const char* used = value;
  const ProductInfo* product = m_config ? m_config->GetProductInfoRef() : nullptr;
  if (product && product->nTerminalType2 % 10 == 2 &&
      product->strProductID.find(winclient::kShareDongleModelCode) == std::wstring::npos &&
      std::strcmp(key, kSvc2Key) == 0) {
    KQ_LOG("HardWare:Set sonvix.video.svc2.onoff,false");
    used = "false";
  }
  const bool ok = m_center->Set(key, used);
  KQ_LOG("ConfigChannel::Set %s,%s. Result:%s.\n", key, configcenter::LoggableValue(key, used), ok ? "Ok" : "Failed");
  return ok ? 1 : 0;
}

int ConfigChannel::Get(const char* key, char* buffer, int size) {
  if (!m_center || !key || !*key || !buffer || size <= 0) return 0;
  uint32_t length = uint32_t(size);
  return m_center->Get(key, buffer, &length) ? 1 : 0;
}

int ConfigChannel::LocalGet(const char* key, char* buffer, int size) {
  if (!m_center || !key || !*key || !buffer || size <= 0) return 0;
  uint32_t length = uint32_t(size);
  return m_center->LocalGet(key, buffer, &length) ? 1 : 0;
}

int ConfigChannel::LocalSet(const char* key, const ConditionPair* pairs, int count, const char* value) {
  if (!m_center || !key || !value || !*key) return 0;
  KQ_LOG("ConfigChannel::LocalSet %s,%s,condNum:%d.\n", key, configcenter::LoggableValue(key, value), count);
  if (count < 0 || (count > 0 && !pairs)) return 0;
  std::vector<ConditionPair> conditions(pairs, pairs + count);
  std::string full;
  if (count > 0 && pairs[0].name && IsCheckedProperty(pairs[0].name)) {
    if (!pairs[0].value || !CheckProperty(pairs[0].name, pairs[0].value, &full)) return 0;
    // The centre compares whole values: hand it the machine's own, which the property
    // keeps unchanged for the next feature that names another part of it.
    conditions[0].value = full.c_str();
  }
  return m_center->LocalSet(key, count > 0 ? conditions.data() : nullptr, uint32_t(count), value) ? 1 : 0;
}

bool ConfigChannel::CheckProperty(const char* name, const char* required, std::string* full) {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_properties.find(name);
  if (found == m_properties.end() || found->second.find(required) == std::string::npos) return false;
  *full = found->second;
  return true;
}

int ConfigChannel::Clear(bool local, bool net) {
  if (!m_center) return 0;
  KQ_LOG("ConfigChannel::Clear.\n");
  if (local) m_center->LocalClear();
  if (net) m_center->Clear();
  return 1;
}

void ConfigChannel::SetDeviceProperties(const AppDeviceInfo& info) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (const PropertySource& source : kProperties) {
    std::string value;
    const std::wstring& entry = info.*source.entry;
    if (!entry.empty() && (!WStringToUtf8(entry, &value) || value.size() > kMaxPropertyBytes)) value.clear();
    m_properties[source.name] = value;
  }
}

bool ConfigChannel::GetPropertyValue(const char* name, char* value, uint32_t* length) {
  if (!name || !value || !length) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_properties.find(name);
  if (found == m_properties.end()) return false;
  const std::string& text = found->second;
  KQ_LOG("ConfigChannel::GetPropertyValue k:%s, v:%s, len:%d.\n", name, text.c_str(), int(*length));
  const size_t copied = std::min<size_t>(*length, text.size());
  std::memcpy(value, text.data(), copied);
  std::memset(value + copied, 0, *length - copied);
  *length = uint32_t(text.size());
  return true;
}

void ConfigChannel::LoadLocalFeature(const wchar_t* text, int size) {
  KQ_LOG("AppComponent::LoadLocalFeature size:%d.\n", size);
  std::string utf8;
  if (size <= 0 || !FeatureUtf8(text, size, &utf8)) return;
  rapidjson::Document document;
  document.Parse<kFeatureParseFlags>(utf8.c_str(), utf8.size());
  if (document.HasParseError()) {
    KQ_LOG("AppComponent::LoadLocalFeature objDoc.HasParseError.\n");
    return;
  }
  if (!document.IsObject()) return;
  for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
    if (!member->value.IsArray()) continue;
    const char* key = member->name.GetString();
    for (const rapidjson::Value& alternative : member->value.GetArray()) {
      if (!alternative.IsObject()) continue;
      std::string valueText;
      const auto value = alternative.FindMember("value");
      if (value == alternative.MemberEnd() || !LocalValueText(value->value, &valueText) || valueText.empty()) continue;
      const auto conditions = alternative.FindMember("conditions");
      if (conditions == alternative.MemberEnd() || !conditions->value.IsObject()) break;
      std::vector<ConditionPair> pairs;
      bool usable = true;
      for (auto condition = conditions->value.MemberBegin(); condition != conditions->value.MemberEnd(); ++condition) {
        if (!condition->value.IsString()) {
          // A condition that cannot be compared must not widen where the value applies.
          usable = false;
          break;
        }
        pairs.push_back({condition->name.GetString(), condition->value.GetString()});
      }
      if (!usable) {
        KQ_LOG("AppComponent::LoadLocalFeature %s: a condition is not a text.\n", key);
        continue;
      }
      LocalSet(key, pairs.empty() ? nullptr : pairs.data(), int(pairs.size()), valueText.c_str());
    }
  }
}

void ConfigChannel::LoadNetFeature(const wchar_t* text, int size) {
  KQ_LOG("AppComponent::LoadNetFeature size:%d.\n", size);
  std::string utf8;
  if (size <= 0 || !FeatureUtf8(text, size, &utf8)) return;
  rapidjson::Document document;
  document.Parse<kFeatureParseFlags>(utf8.c_str(), utf8.size());
  if (document.HasParseError()) {
    KQ_LOG("AppComponent::LoadNetFeature objDoc.HasParseError().\n");
    return;
  }
  if (!document.IsArray()) {
    KQ_LOG("AppComponent::LoadNetFeature !objDoc.IsArray().\n");
    return;
  }
  for (const rapidjson::Value& element : document.GetArray()) {
    if (!element.IsObject()) continue;
    const auto code = element.FindMember("code");
    const auto value = element.FindMember("value");
    if (code == element.MemberEnd() || !code->value.IsString() || value == element.MemberEnd()) continue;
    const char* key = code->value.GetString();
    if (value->value.IsBool()) {
      Set(key, value->value.GetBool() ? "true" : "false");
    } else if (value->value.IsInt()) {
      Set(key, std::to_string(value->value.GetInt()).c_str());
    } else if (value->value.IsString()) {
      Set(key, value->value.GetString());
    }
  }
}

}  // namespace meetingcore
