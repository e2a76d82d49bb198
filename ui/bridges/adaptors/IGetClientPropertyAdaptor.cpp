#include "ui/bridges/adaptors/IGetClientPropertyAdaptor.h"

#include <cstring>
#include <string>

namespace {
// The longest prefix of text, at most limit bytes, that does not end inside a UTF-8
// character.
size_t Utf8Prefix(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t cut = limit;
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}
}  // namespace

IGetClientPropertyAdaptor::IGetClientPropertyAdaptor(std::unique_ptr<IDeviceParams> params)
    : m_params(params ? std::move(params) : MakeLocalDeviceParams()) {}

bool IGetClientPropertyAdaptor::GetPropertyValue(const char* name, char* value, uint32_t* length) {
  if (!length) return false;
  const uint32_t capacity = *length;
  *length = 0;
  if (!name) return false;
  const auto params = m_params->getDeviceParamsDic();
  const auto found = params.find(name);
  if (found == params.end()) {
    if (value && capacity > 0) value[0] = '\0';
    return false;
  }
  if (!value || capacity == 0) return true;
  const size_t copied = Utf8Prefix(found->second, capacity - 1);
  std::memcpy(value, found->second.data(), copied);
  value[copied] = '\0';
  *length = static_cast<uint32_t>(copied);
  return true;
}
