#pragma once
// The JSON envelopes between a front-server page and the client. A page posts a
// KQH5ToAppModel ("identity", "data", "type", "page"); the client answers with a
// KQAppToH5Model whose data always carries the base fields ("oauthVerify",
// "interfaceDomain", "result", "language") before the page's own. The answers are value
// objects: their JSON is read from their property tables, so a text or list without a
// value is left out and integer fields are always written; an answer made for no page
// message has no "identity" and no "page".
// Threads: any; the objects are not shared between threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/foundation/models/ValueObject.h"

class NSDictionary;

// The base of typed page-to-client data objects.
class KQH5ToAppData : public ValueObject {};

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

// A text field of an answer.
std::shared_ptr<NSMutableString> KQH5Text(std::string_view utf8);

class KQAppToH5Data : public ValueObject {
 public:
  KQ_VALUE_OBJECT(KQAppToH5Data)
  std::shared_ptr<NSMutableString> oauthVerify;
  std::shared_ptr<NSMutableString> interfaceDomain;
  int64_t result = 0;
  std::shared_ptr<NSMutableString> language;
};

// The base fields' entries, first in every payload class's table.
#define KQ_H5_DATA_PROPERTIES(Class)                                              \
  KQ_SECRET_PROPERTY(Class, oauthVerify), KQ_PROPERTY(Class, interfaceDomain),    \
      KQ_PROPERTY(Class, result), KQ_PROPERTY(Class, language)

class KQAppToH5Model : public ValueObject {
 public:
  KQ_VALUE_OBJECT(KQAppToH5Model)
  KQAppToH5Model() : data(std::make_shared<KQAppToH5Data>()) {}
  explicit KQAppToH5Model(std::shared_ptr<KQAppToH5Data> own) : data(std::move(own)) {}
  // An answer to the message: its identity and page.
  void answering(const KQH5ToAppModel& message) {
    identity = message.identity.empty() ? nullptr : KQH5Text(message.identity);
    page = message.page.empty() ? nullptr : KQH5Text(message.page);
  }

  std::shared_ptr<NSMutableString> identity;
  std::shared_ptr<KQAppToH5Data> data;
  int64_t type = 0;
  std::shared_ptr<NSMutableString> page;
  std::shared_ptr<NSMutableString> json;  // never set by the client

  // Compact JSON text, read from the property tables; U+2028 and U+2029 are written
  // escaped, so the text is also a valid script argument.
  std::string toJSONString() const;
};

// A JSON text with U+2028 and U+2029 written as escapes (they end a line in a script,
// not in JSON, and cannot stand outside a string in JSON).
std::string KQEscapeLineSeparators(std::string_view json);
