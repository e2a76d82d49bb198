#include "windows/client/shell/MMNotificationClient.h"

#include "base/WClock.h"
#include "base/guid_text.h"
#include "windows/client/base/LogStatement.h"

MMNotificationClient& MMNotificationClient::Instance() {
  static MMNotificationClient client(winport::CreatePulseDefaultAudioWatcher(), winport::CreateUdevDeviceWatcher());
  return client;
}

MMNotificationClient::MMNotificationClient(std::unique_ptr<winport::DefaultAudioWatcher> audio,
                                           std::unique_ptr<winport::DeviceWatcher> devices)
    : m_audio(std::move(audio)), m_devices(std::move(devices)) {}

MMNotificationClient::~MMNotificationClient() { UnInit(); }

void MMNotificationClient::BindShell(winport::MessageWindow* window, const std::atomic<bool>* devicesReady) {
  m_window = window;
  m_devicesReady = devicesReady;
}

bool MMNotificationClient::DevicesReady() const { return m_devicesReady != nullptr && m_devicesReady->load(); }

HRESULT MMNotificationClient::Init() {
  KQ_LOG("%s()\n", "MMNotificationClient::Init");
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_stop = false;
    if (m_devices) m_knownClasses = m_devices->Classes();
  }
  if (m_devices && !m_devicesStarted)
    m_devicesStarted = m_devices->Start([this](const std::string& deviceClass, bool added) {
      OnDeviceEvent(deviceClass, added);
    });
  if (m_audioStarted) return S_OK;
  m_audioStarted = m_audio && m_audio->Start([this](int flow) { OnDefaultDeviceChanged(flow, 0, nullptr); });
  const HRESULT hr = m_audioStarted ? S_OK : E_FAIL;
  if (!m_audioStarted) KQ_LOG("IMMDeviceEnumerator COM object create failed.\n");
  KQ_LOG("IMMDeviceEnumerator::RegisterEndpointNotificationCallback, hr=0x%x.\n", unsigned(hr));
  return hr;
}

void MMNotificationClient::UnInit() {
  KQ_LOG("%s()\n", "MMNotificationClient::UnInit");
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_stop = true;
  }
  // The watchers' threads end here, so no callback runs once UnInit returns.
  if (m_devicesStarted) m_devices->Stop();
  m_devicesStarted = false;
  if (m_audioStarted) m_audio->Stop();
  m_audioStarted = false;
  WBASELIB::WAutoLock hold(&m_lock);
  m_knownClasses.clear();
}

HRESULT MMNotificationClient::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IUnknown) || WBASELIB::IsEqualGuid(iid, IID_IMMNotificationClient)) {
    *out = static_cast<IMMNotificationClient*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t MMNotificationClient::AddRef() { return ++m_refs; }

// The object is the process's own: the count only says how many hold it.
uint32_t MMNotificationClient::Release() { return --m_refs; }

HRESULT MMNotificationClient::OnDefaultDeviceChanged(int flow, int, const wchar_t*) {
  const uint32_t now = WBASELIB::WGetTickCount();
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_stop) return S_OK;
    if (m_lastDefaultChange != 0 && now - m_lastDefaultChange < kMinIntervalMs) return S_OK;
    m_lastDefaultChange = now == 0 ? 1 : now;
  }
  if (flow == winport::DefaultAudioWatcher::kRender || flow == winport::DefaultAudioWatcher::kAll)
    m_changedFlows |= kPlayFlow;
  if (flow == winport::DefaultAudioWatcher::kCapture || flow == winport::DefaultAudioWatcher::kAll)
    m_changedFlows |= kCaptureFlow;
  if (!m_window) return S_OK;
  m_window->KillTimer(kDefaultDeviceTimer);
  if (DevicesReady()) m_window->SetTimer(kDefaultDeviceTimer, kTimerDelayMs + 10);
  return S_OK;
}

void MMNotificationClient::OnDeviceEvent(const std::string& deviceClass, bool added) {
  bool newClass = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_stop) return;
    if (added) newClass = m_knownClasses.insert(deviceClass).second;
  }
  if (m_window)
    m_window->Post(winport::kWmDeviceChange, added ? winport::kDbtDeviceArrival : winport::kDbtDeviceRemoveComplete, 0);
  if (newClass) ScheduleClassTimer();
}

uintptr_t MMNotificationClient::NextClassTimerId() {
  uintptr_t id = kClassTimerBase + m_classTimerCounter++;
  if (id > kClassTimerLast) {
    id = kClassTimerBase + 1;
    m_classTimerCounter = 2;
  }
  return id;
}

void MMNotificationClient::ScheduleClassTimer() {
  const uint32_t now = WBASELIB::WGetTickCount();
  uintptr_t id = 0;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_lastClassChange != 0 && now - m_lastClassChange < kMinIntervalMs) return;
    id = NextClassTimerId();
    m_lastClassChange = now == 0 ? 1 : now;
  }
  if (m_window && DevicesReady()) m_window->SetTimer(id, kTimerDelayMs);
}

void MMNotificationClient::SetClassTimerCounterForTest(uint32_t counter) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_classTimerCounter = counter;
}
