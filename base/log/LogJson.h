#pragma once
// A small JSON object builder for structured log entries and JSON messages; as a
// printable object it can be printed into a log record. One object belongs to one
// thread at a time.
//
//   Corvalink::LogJson json;
//   json.StartObject(); json.AddInt("msgId", 9); json.EndObject();
//   use(json.ToString());
#include <memory>

#include "base/log/LogDefine.h"

namespace Corvalink {

class LogJson final : public IPrintableObject {
 public:
  LogJson();
  ~LogJson() override;
  LogJson(const LogJson&) = delete;
  LogJson& operator=(const LogJson&) = delete;

  // Each answers true when the writer accepted the call.
  bool StartObject();
  bool EndObject();
  bool AddInt(const char* key, int value);
  // Null text is written as an empty string.
  bool AddString(const char* key, const char* text);
  // Doubles keep at most 3 decimal places.
  bool AddDouble(const char* key, double value);
  bool AddBool(const char* key, bool value);
  bool AddKey(const char* key);

  // The text written so far (valid until the next call).
  const char* ToString() override;
  size_t Length() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace Corvalink
