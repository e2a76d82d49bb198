#pragma once
// The analytics agent's records as value objects, each a row of its list's table in the
// agent's store: its properties are the archive keys, in the order a record is encoded.
// Texts default to empty, acc to 0. An object is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/foundation/models/ValueObject.h"

namespace ums {

using Text = std::shared_ptr<NSMutableString>;
inline Text NewText(const std::string& utf8 = "") { return NSMutableString::make(utf8); }
inline std::string Utf8(const Text& text) { return text ? text->utf8() : std::string(); }

// One analytics event.
class Event final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(Event)
  Text event_id = NewText();
  Text label = NewText();
  Text time = NewText();
  Text activity = NewText();
  Text version = NewText();
  int32_t acc = 0;
  Text deviceId = NewText();
};

// One description of the machine.
class ClientData final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(ClientData)
  Text deviceId = NewText();
  Text devicename = NewText();
  Text language = NewText();
  Text mccmnc = NewText();
  Text modulename = NewText();
  Text network = NewText();
  Text os_version = NewText();
  Text platform = NewText();
  Text resolution = NewText();
  Text time = NewText();
  Text version = NewText();
  Text userid = NewText();
  Text longitude = NewText();
  Text latitude = NewText();
};

// One stored crash.
class ErrorLog final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(ErrorLog)
  Text activity = NewText();
  Text time = NewText();
  Text stackTrace = NewText();
  Text appkey = NewText();
  Text version = NewText();
  Text osVersion = NewText();
  Text deviceId = NewText();
};

// A text or dictionary entry of the store, by key.
class StoredValue final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(StoredValue)
  Text key = NewText();
  Text text = NewText();
  std::shared_ptr<NSMutableDictionary> dictionary = NSMutableDictionary::make();
};

}  // namespace ums
