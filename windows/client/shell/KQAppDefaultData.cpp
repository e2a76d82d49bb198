#include "windows/client/shell/KQAppDefaultData.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "base/charset.h"
#include "platform/random.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/meetingcore/CaptureResolutionTable.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/shell/DeviceSerialNumber.h"

namespace {

using meetingcore::ISettingsStore;

const std::vector<long long> kOverlayRecordVersion = {3, 23, 0, 0};

enum class Read { kValue, kMissing, kFailed };

// A value too long for the buffer counts as missing, as the store has always answered;
// a database that did not answer is a failure, never "nothing stored".
Read ReadText(ISettingsStore* store, const wchar_t* key, std::wstring* out) {
  wchar_t buffer[meetingcore::kSettingTextChars] = {};
  int32_t length = meetingcore::kSettingTextChars;
  if (store->GetString(key, buffer, &length) && length != meetingcore::kSettingNoValue) {
    *out = buffer;
    return Read::kValue;
  }
  return length == meetingcore::kSettingReadFailed ? Read::kFailed : Read::kMissing;
}

bool ReadFailed(const wchar_t* key) {
  KQ_LOG("KQApp::InitAppDefaultData cannot read %s: nothing is written over the stored settings.\n",
         WBASELIB::WideToUtf8String(key).c_str());
  return false;
}

std::wstring NewDeviceId() {
  GUID guid{};
  std::wstring id;
  if (platform::RandomBytes(&guid, sizeof guid)) {
    // A version 4 GUID, as the system's generator makes.
    guid.Data3 = static_cast<uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
    guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
    meetingcore::GuidToWString(guid, &id);
  }
  if (id.empty()) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    id = std::to_wstring(std::rand());
  }
  return id;
}

bool ReadLastStartup(meetingcore::AppConfig* config, ISettingsStore* store) {
  AppDefaultDataRecord record;
  int32_t value = 0;
  if (store->GetInt(L"Last.Startup.Meeting.Audio", &value)) record.audioOn = (value & 0xFF) != 0;
  if (store->GetInt(L"Last.Startup.Meeting.Video", &value)) record.videoOn = (value & 0xFF) != 0;
  if (store->GetInt(L"Last.Startup.Meeting.User", &value)) record.userId = static_cast<uint32_t>(value);
  if (store->GetInt(L"Last.Startup.Meeting.Room", &value)) record.roomId = static_cast<uint32_t>(value);
  if (store->GetInt(L"Last.Startup.Proxy.Type", &value)) record.proxyType = value;
  if (store->GetInt(L"Last.Startup.Proxy.Port", &value)) record.proxyPort = value;
  const std::pair<const wchar_t*, std::wstring*> texts[] = {{L"Last.Startup.Proxy.Addr", &record.proxyAddr},
                                                           {L"Last.Startup.Entrance.Addr", &record.entranceAddr},
                                                           {L"Last.Startup.Meeting.Time", &record.meetingTime}};
  for (const auto& [key, field] : texts)
    if (ReadText(store, key, field) == Read::kFailed) return ReadFailed(key);
  config->SetLastStartup(record);
  return true;
}

bool ReadDefaultDevices(meetingcore::AppConfig* config, ISettingsStore* store, bool shareDongle) {
  AVDeviceNameRecord devices;
  devices.followSystemCapture = true;
  devices.followSystemPlay = true;
  const std::pair<const wchar_t*, std::wstring*> texts[] = {{L"User.Default.Audio.Capture", &devices.audioCapture},
                                                           {L"User.Default.Audio.Play", &devices.audioPlay},
                                                           {L"User.Default.Video.Capture", &devices.videoCapture}};
  for (const auto& [key, field] : texts)
    if (ReadText(store, key, field) == Read::kFailed) return ReadFailed(key);
  int32_t follow = 0;
  if (shareDongle) {
    devices.followSystemCapture = false;
    devices.followSystemPlay = false;
  } else if (store->GetInt(L"User.Last.Audio.Follow.System", &follow)) {
    devices.followSystemCapture = (follow & 1) != 0;
    devices.followSystemPlay = (follow & 2) != 0;
  }
  config->SetDefaultDevices(devices);
  return true;
}

bool ResetAccountOnNewSerial(ISettingsStore* store) {
  std::wstring stored;
  // An unread serial compared with the machine's would clear the account of a terminal
  // that never moved.
  if (ReadText(store, L"Terminal.SerailNumber", &stored) == Read::kFailed) return ReadFailed(L"Terminal.SerailNumber");
  const std::string serial = GetSerialNumber();
  std::wstring machine;
  if (!serial.empty() && !meetingcore::Utf8ToWString(serial, &machine)) machine.clear();
  // A firmware that did not answer this time (or a serial that is no text) says nothing
  // about a moved terminal; clearing on it would lose the account at every slow start.
  if (machine.empty()) {
    KQ_LOG("KQApp::InitAppDefaultData no serial number read: the terminal's account is kept.\n");
    return true;
  }
  if (stored == machine) return true;
  KQ_LOG("KQApp::InitAppDefaultData serial number changed: the terminal's account is cleared.\n");
  store->SetString(L"Terminal.SerailNumber", machine.c_str());
  store->SetString(L"Terminal.Userid", L"");
  store->SetString(L"Terminal.Number", L"");
  store->SetString(L"User.Login.Display.Name", L"");
  return true;
}

}  // namespace

std::vector<long long> ParseVersion(const std::wstring& text) {
  std::vector<long long> fields;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find(L'.', start);
    const std::wstring field = text.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    long long value = 0;
    const bool digits = !field.empty() && field.size() <= 18 &&
                        std::all_of(field.begin(), field.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (digits) {
      for (wchar_t c : field) value = value * 10 + (c - L'0');
    }
    fields.push_back(value);
    if (dot == std::wstring::npos) break;
    start = dot + 1;
  }
  return fields;
}

bool InitAppDefaultData(meetingcore::KQApplication* app) {
  if (app == nullptr) {
    KQ_LOG("%s()\n", "KQApp::InitAppDefaultData");
    return true;
  }
  return InitAppDefaultData(&app->Config(), app->GetAppComponent()->GetLocalSettings());
}

bool InitAppDefaultData(meetingcore::AppConfig* config, ISettingsStore* store) {
  KQ_LOG("%s()\n", "KQApp::InitAppDefaultData");
  if (config == nullptr) return true;
  const meetingcore::ProductInfo* product = config->GetProductInfoRef();
  const std::wstring productId = product != nullptr ? product->strProductID : std::wstring();
  const std::wstring version = product != nullptr ? product->strVersion : std::wstring();
  const bool shareDongle = productId.find(winclient::kShareDongleModelCode) != std::wstring::npos;
  if (shareDongle) meetingcore::UseShareDongleVideo();
  if (store == nullptr) return true;

  std::wstring deviceId;
  const Read id = ReadText(store, L"App.Device.ID", &deviceId);
  if (id == Read::kFailed) return ReadFailed(L"App.Device.ID");
  // An empty stored id is no id: the installation would stay without one.
  if (id == Read::kMissing || deviceId.empty()) {
    deviceId = NewDeviceId();
    store->SetString(L"App.Device.ID", deviceId.c_str());
  }
  config->SetAppDeviceID(deviceId);

  std::vector<long long> previous;
  std::wstring storedVersion;
  const Read stored = ReadText(store, L"App.Version", &storedVersion);
  if (stored == Read::kFailed) return ReadFailed(L"App.Version");
  if (stored == Read::kValue) previous = ParseVersion(storedVersion);
  store->SetString(L"App.Version", version.c_str());

  if (!ReadLastStartup(config, store) || !ReadDefaultDevices(config, store, shareDongle)) return false;

  // Missing fields count as 0, so "3.23" is 3.23.0.0 and a first start (nothing stored) is 0.
  previous.resize(std::max(previous.size(), kOverlayRecordVersion.size()), 0);
  if (std::lexicographical_compare(previous.begin(), previous.end(), kOverlayRecordVersion.begin(),
                                   kOverlayRecordVersion.end())) {
    store->SetVideoOSDParam(config->GetDefaultVideoOSDParam());
  }
  return !shareDongle || ResetAccountOnNewSerial(store);
}
