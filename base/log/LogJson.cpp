#include "base/log/LogJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Corvalink {

namespace {
constexpr size_t kInitialCapacity = 256;
constexpr size_t kInitialNesting = 32;
constexpr int kMaxDecimalPlaces = 3;
}  // namespace

struct LogJson::Impl {
  rapidjson::StringBuffer buffer{nullptr, kInitialCapacity};
  rapidjson::Writer<rapidjson::StringBuffer> writer{buffer, nullptr, kInitialNesting};
  Impl() { writer.SetMaxDecimalPlaces(kMaxDecimalPlaces); }
};

LogJson::LogJson() : m_impl(std::make_unique<Impl>()) {}
LogJson::~LogJson() = default;

bool LogJson::StartObject() { return m_impl->writer.StartObject(); }
bool LogJson::EndObject() { return m_impl->writer.EndObject(); }
bool LogJson::AddKey(const char* key) { return key && m_impl->writer.Key(key); }
bool LogJson::AddInt(const char* key, int value) { return AddKey(key) && m_impl->writer.Int(value); }
bool LogJson::AddDouble(const char* key, double value) { return AddKey(key) && m_impl->writer.Double(value); }
bool LogJson::AddBool(const char* key, bool value) { return AddKey(key) && m_impl->writer.Bool(value); }

bool LogJson::AddString(const char* key, const char* text) {
  return AddKey(key) && m_impl->writer.String(text ? text : "");
}

const char* LogJson::ToString() { return m_impl->buffer.GetString(); }
size_t LogJson::Length() const { return m_impl->buffer.GetSize(); }

}  // namespace Corvalink
