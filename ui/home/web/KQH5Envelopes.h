#pragma once
// The JSON envelopes between a front-server page and the client. A page posts a
// KQH5ToAppModel ("identity", "data", "type", "page"); the client answers with a
// KQAppToH5Model whose data always carries the base fields ("oauthVerify",
// "interfaceDomain", "result", "language") before the page's own. A text field without a
// value is left out; integer fields are always written. Written and read with RapidJSON.
// Threads: any; the objects are not shared between threads.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class NSDictionary;

using KQJsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The base of typed page-to-client data objects.
class KQH5ToAppData : public NSObject {};

class KQH5ToAppModel : public NSObject {
 public:
  // The body as posted: a JSON object, or a JSON text holding one; nil otherwise.
  static std::shared_ptr<KQH5ToAppModel> fromMessageBody(const std::string& body);

  std::string identity;
  Id data;  // as decoded: a dictionary for every handler here
  int64_t type = 0;
  std::string page;
  std::string json;  // the whole body as received

  // The data as a dictionary; nil when it is another value.
  std::shared_ptr<NSDictionary> dataDictionary() const;
  // The text under the data's key; nothing when absent or not a text.
  std::optional<std::string> dataText(const char* key) const;
};

class KQAppToH5Data : public NSObject {
 public:
  std::optional<std::string> oauthVerify;
  std::optional<std::string> interfaceDomain;
  int64_t result = 0;
  std::optional<std::string> language;

  // The base fields, then the page's own (writeOwnFields).
  void writeFields(KQJsonWriter& writer) const;

 protected:
  virtual void writeOwnFields(KQJsonWriter&) const {}
  static void writeText(KQJsonWriter& writer, const char* key, const std::optional<std::string>& value);
  static void writeInteger(KQJsonWriter& writer, const char* key, int64_t value);
};

class KQAppToH5Model : public NSObject {
 public:
  KQAppToH5Model() : data(std::make_shared<KQAppToH5Data>()) {}
  explicit KQAppToH5Model(std::shared_ptr<KQAppToH5Data> own) : data(std::move(own)) {}
  // An answer to the message: its identity and page.
  void answering(const KQH5ToAppModel& message) {
    identity = message.identity;
    page = message.page;
  }

  std::string identity;
  std::shared_ptr<KQAppToH5Data> data;
  int64_t type = 0;
  std::string page;
  std::optional<std::string> json;  // never set by the client

  // Compact JSON text.
  std::string toJSONString() const;
};
