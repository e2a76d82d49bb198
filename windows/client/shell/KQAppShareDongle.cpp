// The share-dongle terminal's steps of the shell: the dongle manager and its events,
// the hosted access point with its kept name and passphrase, pairing, the reopening
// after adapter changes and resume, the keep-awake nudge and the power scheme.
#include <mutex>
#include <string>

#include "base/WClock.h"
#include "platform/random.h"
#include "platform/screen/InputInjector.h"
#include "platform/winport/Adapters.h"
#include "platform/winport/MessageWindow.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/SleepButton.h"
#include "windows/client/base/WinAdapters.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/LocalSettings.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/shell/KQApp.h"
#include "windows/client/shell/KQParam.h"
#include "windows/client/shell/ShareUSBDongleMgrImp.h"

namespace {

constexpr wchar_t kApNameKey[] = L"Terminal.Wifi.AP.SSID";
constexpr wchar_t kApPassphraseKey[] = L"Terminal.Wifi.AP.Pwd";
constexpr wchar_t kDongleEventNotice[] = L"KQNotify.ShareUSBDongle.Event";
constexpr uintptr_t kPbtResumeAutomatic = 0x12;
constexpr uint32_t kNotifyDelayMs = 1000;
constexpr uint32_t kResumeWaitMs = 15000;
constexpr uint32_t kQuietMs = 1000;
constexpr uint32_t kNudgeSpacingMs = 1000;

// One value in [0, range), uniform: bytes at or above the largest multiple of range
// are drawn again.
bool RandomBelow(uint32_t range, uint32_t* out) {
  const uint32_t limit = 256 - 256 % range;
  for (int tries = 0; tries < 64; ++tries) {
    uint8_t byte = 0;
    if (!platform::RandomBytes(&byte, 1)) return false;
    if (byte < limit) {
      *out = byte % range;
      return true;
    }
  }
  return false;
}

std::string ApText(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c > 0 && c < 0x80 ? char(c) : '?');
  return out;
}

bool ReadApKey(meetingcore::ISettingsStore* store, const wchar_t* key, std::string* value) {
  wchar_t buffer[512] = {};
  int32_t length = 512;
  if (!store->GetString(key, buffer, &length) || length <= 0 || length >= 512) return false;
  *value = ApText(std::wstring(buffer, size_t(length)));
  return true;
}

}  // namespace

void KQApp::DongleNotify::OnEvent(uint32_t event, uint32_t wParam, uint32_t lParam) {
  KQ_LOG("%s, event=%#x, wParam=%x, lParam=%x.\n", "KQApp::DongleNotify::OnEvent", event, wParam, lParam);
  switch (event) {
    case kDongleEventPairRequest:
      // Forwarded before pairing starts, so that the modules see the request before a
      // 65552 that answers it.
      Forward(event, wParam);
      m_owner->RequestPairing();
      break;
    case 4099:
    case 4100:
    case 4105:
    case kDongleEventApDown:
      Forward(event, wParam);
      break;
    case kDongleEventArrived:
    case kDongleEventLeft:
      if (lParam == 2) Forward(event, wParam);
      break;
    default:
      break;
  }
}

void KQApp::DongleNotify::Forward(uint32_t event, uint32_t wParam) {
  uiframework::KQNotificationCenter* notify = m_owner->m_notify;
  if (!notify) return;
  uiframework::DongleEventParam param(m_owner->m_dongleManager, int(event), int(wParam));
  notify->PostNotification(kDongleEventNotice, &param);
}

void KQApp::InitShareUSBDongle(IComponentFactory* factory, IShareUSBDongleMgr* manager,
                               meetingcore::ISettingsStore* store, std::unique_ptr<kqcommon::WlanManager> wlan) {
  KQ_LOG("%s()\n", "KQApp::InitShareUSBDongle");
  m_shareDongle = true;
  m_dongleManager = manager ? manager : &ShareUSBDongleMgrImp::Instance();
  m_apStore = store;
  m_wlanManager = wlan ? std::move(wlan) : std::make_unique<kqcommon::WlanManager>();
  m_dongleManager->Init(factory);
  // Adapters that come and go, and the machine waking up, reach the window as the
  // device and power broadcasts.
  m_linkWatcher.Start([this](const std::string&, bool added) {
    m_window.Post(winport::kWmDeviceChange, added ? winport::kDbtDeviceArrival : winport::kDbtDeviceRemoveComplete, 0);
  });
  m_resumeWatcher.Start([this] { m_window.Post(winport::kWmPowerBroadcast, kPbtResumeAutomatic, 0); });
  const uint32_t notifyAt = WBASELIB::WGetTickCount() + kNotifyDelayMs;
  m_workers.Start([this, notifyAt] {
    if (m_workers.WaitUntil(notifyAt)) m_dongleManager->SetNotify(&m_dongleNotify);
  });
  m_workers.Start([this] { OpenWifiAP(); });
}

void KQApp::ReleaseShareUSBDongle() {
  m_linkWatcher.Stop();
  m_resumeWatcher.Stop();
  // Waits cut short, workers joined: nothing of theirs runs after this.
  m_workers.Join();
  if (m_dongleManager) m_dongleManager->SetNotify(nullptr);
  m_dongleManager = nullptr;
  m_wlanManager.reset();
}

bool KQApp::ReadApInfoFromFile(std::string* name, std::string* passphrase) {
  if (!m_apStore) {
    KQ_LOG("%s(), query db interface failed.\n", "KQApp::ReadApInfoFromFile");
    return false;
  }
  return ReadApKey(m_apStore, kApNameKey, name) && ReadApKey(m_apStore, kApPassphraseKey, passphrase);
}

bool KQApp::WriteApInfoToFile(const std::string& name, const std::string& passphrase) {
  if (!m_apStore) {
    KQ_LOG("%s(), query db interface failed.\n", "KQApp::WriteApInfoToFile");
    return false;
  }
  if (!m_apStore->SetString(kApNameKey, std::wstring(name.begin(), name.end()).c_str())) return false;
  return m_apStore->SetString(kApPassphraseKey, std::wstring(passphrase.begin(), passphrase.end()).c_str());
}

void KQApp::MakeApInfo(std::string* passphrase, std::string* name) {
  std::string made = "qvt_";
  for (int i = 0; i < 4; ++i) {
    uint32_t letter = 0;
    if (!RandomBelow(26, &letter)) break;
    made.push_back(char('a' + letter));
  }
  std::string digits;
  for (int i = 0; i < 8; ++i) {
    uint32_t digit = 0;
    if (!RandomBelow(10, &digit)) break;
    digits.push_back(char('0' + digit));
  }
  // Without randomness, nothing: an access point with a guessable key is worse than none.
  if (made.size() != 8 || digits.size() != 8) {
    KQ_LOG("%s(), no random source.\n", "KQApp::MakeApInfo");
    made.clear();
    digits.clear();
  }
  *name = made;
  *passphrase = digits;
}

int KQApp::CountAdapters() {
  if (m_adapterCounter) return m_adapterCounter();
  return int(winport::ListAdapters().size());
}

void KQApp::OpenWifiAP() {
  std::string name;
  std::string passphrase;
  if (!ReadApInfoFromFile(&name, &passphrase)) {
    MakeApInfo(&passphrase, &name);
    WriteApInfoToFile(name, passphrase);
  }
  KQ_LOG("OpenWifiAP, ssid=%s, psd=%s.\n", name.c_str(), passphrase.empty() ? "" : "***");
  if (!name.empty()) m_wlanManager->OpenWifiAP(name, passphrase);
  m_netCardCount = CountAdapters();
}

void KQApp::RequestPairing() {
  // One pairing thread at a time, and one more round for what asked while it ran: a
  // dongle that repeats its request cannot pile up threads.
  m_pairPending = true;
  if (m_pairRunning.exchange(true)) return;
  const bool started = m_workers.Start([this] {
    do {
      while (m_pairPending.exchange(false) && !m_workers.Stopped()) MakePair();
      m_pairRunning = false;
    } while (m_pairPending.load() && !m_workers.Stopped() && !m_pairRunning.exchange(true));
  });
  if (!started) {
    m_pairRunning = false;
    KQ_LOG("MakePair, the shell is stopping.\n");
  }
}

void KQApp::MakePair() {
  if (m_wlanManager && m_wlanManager->TryOpenWifiAP()) {
    const int channel = int(m_wlanManager->GetChannelFrequency());
    const std::string name = m_wlanManager->GetSSID();
    const std::string passphrase = m_wlanManager->GetKey();
    const std::string address = GetAdapterIpByGuid(m_wlanManager->GetDeviceGuid());
    m_dongleManager->MakePair(channel, name.c_str(), passphrase.c_str(), address.c_str());
    KQ_LOG("MakePair ssid=%s, psd=%s, ip=%s, channel=%d.\n", name.c_str(), passphrase.empty() ? "" : "***",
           address.c_str(), channel);
    return;
  }
  if (m_notify) {
    uiframework::DongleEventParam param(nullptr, int(kDongleEventApDown), 0);
    m_notify->PostNotification(kDongleEventNotice, &param);
  }
  KQ_LOG("MakePair, the AP is not started.\n");
}

void KQApp::OnPowerResumeAutomatic() {
  KQ_LOG("%s()\n", "KQApp::OnPowerResumeAutomatic");
  if (!m_shareDongle) return;
  const uint32_t reopenAt = WBASELIB::WGetTickCount() + kResumeWaitMs;
  m_workers.Start([this, reopenAt] {
    if (!m_workers.WaitUntil(reopenAt)) return;
    if (m_wlanManager) m_wlanManager->TryOpenWifiAP();
    m_netCardCount = CountAdapters();
  });
}

void KQApp::OnDeviceChange(uintptr_t wParam) {
  if (wParam != winport::kDbtDeviceArrival && wParam != winport::kDbtDeviceRemoveComplete) return;
  // The check uses the access point manager that InitShareUSBDongle made.
  if (!m_shareDongle) return;
  m_lastDeviceChange = WBASELIB::WGetTickCount();
  if (m_adapterCheckRunning.exchange(true)) return;
  if (!m_workers.Start([this] { OnCheckNetCardNumChangeForWifiAp(); })) m_adapterCheckRunning = false;
}

void KQApp::OnCheckNetCardNumChangeForWifiAp() {
  constexpr const char* kName = "KQApp::OnCheckNetCardNumChangeForWifiAp";
  // A burst of changes ends in one check, a second after the last.
  while (WBASELIB::WGetTickCount() - m_lastDeviceChange.load() < kQuietMs) {
    if (!m_workers.WaitUntil(m_lastDeviceChange.load() + kQuietMs)) {
      m_adapterCheckRunning = false;
      return;
    }
  }
  KQ_LOG("%s(), TryOpenWifiAP thread start.\n", kName);
  const int current = CountAdapters();
  const int kept = m_netCardCount.load();
  KQ_LOG("%s(), TryOpenWifiAP thread, curcard=%d, precard=%d.\n", kName, current, kept);
  if (kept < current && m_wlanManager) m_wlanManager->TryOpenWifiAP();
  m_adapterCheckRunning = false;
  m_netCardCount = current;
  KQ_LOG("%s(), TryOpenWifiAP thread end.\n", kName);
}

bool KQApp::IsShareDongle() {
  if (m_shareDongle) return true;
  int answer = m_productIsShareDongle.load();
  if (answer < 0) {
    answer = winclient::IsShareDongleTerminal() ? 1 : 0;
    m_productIsShareDongle = answer;
  }
  return answer == 1;
}

void KQApp::KeepAwakeNudge() {
  if (!IsShareDongle()) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_nudged.load() && now - m_lastNudge.load() < kNudgeSpacingMs) return;
  m_nudged = true;
  m_lastNudge = now;
  if (m_nudger) {
    m_nudger();
    return;
  }
  if (!m_injector) {
    m_injector = std::make_unique<platform::InputInjector>();
    if (!m_injector->Open(nullptr)) KQ_LOG("%s(), no display to nudge.\n", "KQApp::KeepAwakeNudge");
  }
  if (m_injector->IsOpen()) m_injector->NudgeInPlace();
}

void KQApp::SelectDonglePlayDevice(meetingcore::IMeetingApplication* meeting) {
  if (!meeting || m_playDeviceSelected) return;
  meetingcore::IAppConfig* config = meeting->GetAppConfig();
  const meetingcore::ProductInfo* product = config ? config->GetProductInfoRef() : nullptr;
  if (!product || product->strProductID.find(winclient::kShareDongleModelCode) == std::wstring::npos) return;
  meetingcore::IAppComponent* component = meeting->GetAppComponent();
  meetingcore::ILocalAVDevice* device = component ? component->GetAVDevice() : nullptr;
  if (!device) return;
  device->SelectPlayDevice(device->GetCurPlayDeviceIndex(), false);
  m_playDeviceSelected = true;
}

void KQApp::InitDongleAudio(meetingcore::IMeetingApplication* meeting) {
  if (!meeting || !m_dongleManager) return;
  meetingcore::IAppConfig* config = meeting->GetAppConfig();
  const meetingcore::ProductInfo* product = config ? config->GetProductInfoRef() : nullptr;
  if (!product || product->strProductID.find(winclient::kShareDongleModelCode) == std::wstring::npos) return;
  m_dongleManager->InitAudio(meeting);
}

void KQApp::SwitchPowerScheme(int mode) {
  if (!m_shareDongle) return;
  m_workers.Start([mode] {
    // One switch at a time: the policy keeps plain state.
    static std::mutex order;
    std::lock_guard<std::mutex> hold(order);
    if (!SetSleepButtonAction(mode == 1)) KQ_LOG("%s(%d), failed.\n", "KQApp::SwitchPowerScheme", mode);
  });
}
