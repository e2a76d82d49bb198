#include "windows/client/shell/KQAppDefaultData.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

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

bool ReadText(ISettingsStore* store, const wchar_t* key, std::wstring* out) {
  wchar_t buffer[meetingcore::kSettingTextChars] = {};
  int32_t length = meetingcore::kSettingTextChars;
  if (!store->GetString(key, buffer, &length) || length == -1) return false;
  *out = buffer;
  return true;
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

void ReadLastStartup(meetingcore::AppConfig* config, ISettingsStore* store) {
  AppDefaultDataRecord record;
  int32_t value = 0;
  if (store->GetInt(L"Last.Startup.Meeting.Audio", &value)) record.audioOn = (value & 0xFF) != 0;
  if (store->GetInt(L"Last.Startup.Meeting.Video", &value)) record.videoOn = (value & 0xFF) != 0;
  if (store->GetInt(L"Last.Startup.Meeting.User", &value)) record.userId = static_cast<uint32_t>(value);
  if (store->GetInt(L"Last.Startup.Meeting.Room", &value)) record.roomId = static_cast<uint32_t>(value);
  if (store->GetInt(L"Last.Startup.Proxy.Type", &value)) record.proxyType = value;
  if (store->GetInt(L"Last.Startup.Proxy.Port", &value)) record.proxyPort = value;
  ReadText(store, L"Last.Startup.Proxy.Addr", &record.proxyAddr);
  ReadText(store, L"Last.Startup.Entrance.Addr", &record.entranceAddr);
  ReadText(store, L"Last.Startup.Meeting.Time", &record.meetingTime);
  config->SetLastStartup(record);
}

void ReadDefaultDevices(meetingcore::AppConfig* config, ISettingsStore* store, bool shareDongle) {
  AVDeviceNameRecord devices;
  devices.followSystemCapture = true;
  devices.followSystemPlay = true;
  ReadText(store, L"User.Default.Audio.Capture", &devices.audioCapture);
  ReadText(store, L"User.Default.Audio.Play", &devices.audioPlay);
  ReadText(store, L"User.Default.Video.Capture", &devices.videoCapture);
  int32_t follow = 0;
  if (shareDongle) {
    devices.followSystemCapture = false;
    devices.followSystemPlay = false;
  } else if (store->GetInt(L"User.Last.Audio.Follow.System", &follow)) {
    devices.followSystemCapture = (follow & 1) != 0;
    devices.followSystemPlay = (follow & 2) != 0;
  }
  config->SetDefaultDevices(devices);
}

void ResetAccountOnNewSerial(ISettingsStore* store) {
  std::wstring stored;
  ReadText(store, L"Terminal.SerailNumber", &stored);
  const std::string serial = GetSerialNumber();
  std::wstring machine;
  if (!serial.empty() && !meetingcore::Utf8ToWString(serial, &machine)) machine.clear();
  // A firmware that did not answer this time (or a serial that is no text) says nothing
  // about a moved terminal; clearing on it would lose the account at every slow start.
  if (machine.empty()) {
    KQ_LOG("KQApp::InitAppDefaultData no serial number read: the terminal's account is kept.\n");
    return;
  }
  if (stored == machine) return;
  KQ_LOG("KQApp::InitAppDefaultData serial number changed: the terminal's account is cleared.\n");
  store->SetString(L"Terminal.SerailNumber", machine.c_str());
  store->SetString(L"Terminal.Userid", L"");
  store->SetString(L"Terminal.Number", L"");
  store->SetString(L"User.Login.Display.Name", L"");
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

void InitAppDefaultData(meetingcore::KQApplication* app) {
  if (app == nullptr) {
    KQ_LOG("%s()\n", "KQApp::InitAppDefaultData");
    return;
  }
  InitAppDefaultData(&app->Config(), app->GetAppComponent()->GetLocalSettings());
}

void InitAppDefaultData(meetingcore::AppConfig* config, ISettingsStore* store) {
  KQ_LOG("%s()\n", "KQApp::InitAppDefaultData");
  if (config == nullptr) return;
  const meetingcore::ProductInfo* product = config->GetProductInfoRef();
  const std::wstring productId = product != nullptr ? product->strProductID : std::wstring();
  const std::wstring version = product != nullptr ? product->strVersion : std::wstring();
  const bool shareDongle = productId.find(winclient::kShareDongleModelCode) != std::wstring::npos;
  if (shareDongle) meetingcore::UseShareDongleVideo();
  if (store == nullptr) return;

  std::wstring deviceId;
  // An empty stored id is no id: the installation would stay without one.
  if (!ReadText(store, L"App.Device.ID", &deviceId) || deviceId.empty()) {
    deviceId = NewDeviceId();
    store->SetString(L"App.Device.ID", deviceId.c_str());
  }
  config->SetAppDeviceID(deviceId);

  std::vector<long long> previous;
  std::wstring storedVersion;
  if (ReadText(store, L"App.Version", &storedVersion)) previous = ParseVersion(storedVersion);
  store->SetString(L"App.Version", version.c_str());

  ReadLastStartup(config, store);
  ReadDefaultDevices(config, store, shareDongle);

  // Missing fields count as 0, so "3.23" is 3.23.0.0 and a first start (nothing stored) is 0.
  previous.resize(std::max(previous.size(), kOverlayRecordVersion.size()), 0);
  if (std::lexicographical_compare(previous.begin(), previous.end(), kOverlayRecordVersion.begin(),
                                   kOverlayRecordVersion.end())) {
    store->SetVideoOSDParam(config->GetDefaultVideoOSDParam());
  }
  if (shareDongle) ResetAccountOnNewSerial(store);
}
