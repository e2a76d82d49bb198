#pragma once
// The user interface's one door to the meeting core's configuration channel: plain
// feature switches ("1"/"0" stored as "True"/"False") and conditional local features,
// resolved through the client properties it registers with the centre.
//
// Threads: any. The adaptor keeps no state of its own after construction; the centre
// serialises its operations under its lock and calls the property object from within a
// local read, on the reader's thread. getInstance may be reached first from the feature
// reply thread, so the process's adaptor is made under a once-only guard.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/DeviceParams.h"

class ConfigChannel;

class IGetClientPropertyAdaptor;

class ConfigChannelAdapter final {
 public:
  // Longest condition text the channel takes (one byte of its buffer is the terminator);
  // a value read back must also be shorter than this buffer.
  static constexpr size_t kTextBufferBytes = 1024;

  // The process's adaptor over the data container's channel, with this machine's
  // properties registered once.
  static ConfigChannelAdapter& getInstance();

  // Over a channel not owned (null: every call fails softly); null device properties:
  // this machine's. Registers nothing: see SetPropInquiryInterface.
  ConfigChannelAdapter(ConfigChannel* channel, std::unique_ptr<IDeviceParams> device);
  ~ConfigChannelAdapter();
  ConfigChannelAdapter(const ConfigChannelAdapter&) = delete;
  ConfigChannelAdapter& operator=(const ConfigChannelAdapter&) = delete;

  bool set(const std::string& key, const std::string& value);
  // Stores every entry in the dictionary's order, with the 48 kHz sample-rate switch
  // (and the stereo switch, when present) forced off; stops at the first failure.
  bool setConfigDic(const NSDictionary* dic);
  // nil when unset or too long; an empty value gives an empty text.
  std::shared_ptr<NSMutableString> get(const std::string& key);
  // Keys without a value are left out.
  std::shared_ptr<NSMutableDictionary> getConfigDicWithKeys(const NSArray* keys);
  // Stores each conditional value of a {"features": {key: [{"conditions", "value"}]}}
  // document; failures are skipped. Always NO: callers do not rely on its answer.
  bool localFeatureSetWithDic(const NSDictionary* document);
  // conditions: FeatureConfigCondition objects; the channel gets the list's own length.
  // A condition text of 1,024 bytes or more is refused with a log line.
  bool localSet(const std::string& key, const NSArray* conditions, uint32_t conditionNumber, const std::string& value);
  std::shared_ptr<NSMutableString> localGet(const std::string& key);
  bool SetPropInquiryInterface();
  bool clear();
  // Keys cannot be removed from the channel: NO, nothing changes.
  bool remove(const std::string& key);

  // The text a feature value is stored as: a text itself, "True"/"False" for a boolean
  // number, the decimal text of another number. False for any other kind.
  static bool ValueText(const NSObject* value, std::string& text);

 private:
  ConfigChannel* const m_config;
  const std::unique_ptr<IGetClientPropertyAdaptor> m_getClientProperty;
};
