#pragma once
// Feeds feature switches into the framework's configuration centre and answers the
// centre's questions about this machine. Local features (a JSON object: key -> array of
// {"value", "conditions": {property: required text}}) apply where the machine's
// properties meet their conditions; net features (a JSON array of {"code", "value"}) are
// plain key/value pairs. The machine's device information is kept as client properties.
//
// Threads: the centre calls GetPropertyValue from its own context with its local lock
// held, so the property map is touched only under m_lock, and no centre call is made
// while m_lock is held (order: centre, then m_lock). Everything else runs on the main
// thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

class IConfigChannel {
 public:
  virtual ~IConfigChannel() = default;
  virtual int LocalSet(const char* key, const ConditionPair* pairs, int count, const char* value) = 0;
  virtual int LocalGet(const char* key, char* buffer, int size) = 0;
  virtual int Set(const char* key, const char* value) = 0;
  virtual int Get(const char* key, char* buffer, int size) = 0;
};

class ConfigChannel final : public IConfigChannel, public IGetClientProperty {
 public:
  // The key a terminal without the share-dongle model code always has switched off.
  static constexpr const char* kSvc2Key = "sonvix.video.svc2.onoff";
  static constexpr size_t kMaxPropertyBytes = 510;

  // config: the application's configuration (its product information steers Set), or
  // none.
  explicit ConfigChannel(IAppConfig* config);
  ~ConfigChannel() override;
  ConfigChannel(const ConfigChannel&) = delete;
  ConfigChannel& operator=(const ConfigChannel&) = delete;

  // Queries the factory object for the centre and registers this channel's property
  // inquiry with it. 1 when registered.
  int Init(IUnknown* factory);

  // The first condition, when it names a checked property, must be met by the machine:
  // a required text that is part of the property's value stands for the whole value.
  int LocalSet(const char* key, const ConditionPair* pairs, int count, const char* value) override;
  int LocalGet(const char* key, char* buffer, int size) override;
  int Set(const char* key, const char* value) override;
  int Get(const char* key, char* buffer, int size) override;
  int Clear(bool local, bool net);

  // size: bytes for the text's UTF-8 form with its terminator.
  void LoadLocalFeature(const wchar_t* text, int size);
  void LoadNetFeature(const wchar_t* text, int size);
  void SetDeviceProperties(const AppDeviceInfo& info);

  // Copies at most *length bytes (zero-filled after the value, unterminated when the
  // value fills them) and sets *length to the value's full length.
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override;

  // The framework's configuration centre, null before Init.
  IConfigCenter* GetConfigCenter() const { return m_center; }

 private:
  // The full value of the property when it contains required.
  bool CheckProperty(const char* name, const char* required, std::string* full);

  IAppConfig* const m_config;
  std::mutex m_lock;
  std::map<std::string, std::string> m_properties;  // guarded by m_lock
  IConfigCenter* m_center = nullptr;                 // set by Init, main thread
};

}  // namespace meetingcore
