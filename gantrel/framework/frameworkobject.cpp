#include "gantrel/framework/frameworkobject.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

#include "base/charset.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/framemodules.h"

namespace {

// Memory allocator settings: 20 classes of 128 bytes to 64 MiB, two buffers per refill.
constexpr uint32_t kMemoryAlign = 128;
constexpr uint32_t kMemoryMaxSize = 0x21C0000;
constexpr uint32_t kMemoryIncCount = 2;

constexpr GUID kNoCategory{};

constexpr int kFrameworkWriterMask = Corvalink::LOG_WRITER_FILE;
constexpr int kWarningLevel = Corvalink::LOG_LEVEL_WARNING;
constexpr int kNetworkParam = 2;
constexpr uint32_t kServerSocketCount = 10000;
constexpr uint32_t kClientSocketCount = 1000;

std::atomic<FrameStartupStep> g_faultStep{FrameStartupStep::kNone};

bool Refused(FrameStartupStep step) { return g_faultStep.load() == step; }

std::mutex g_testModulesLock;
std::vector<ModuleFillEntry> g_testModules;  // guarded by g_testModulesLock

// A wide path as the UTF-8 bytes the file system takes; "" for null or unconvertible.
std::string PathText(const wchar_t* path) {
  if (!path || !*path) return {};
  std::string text(std::wcslen(path) * 4 + 1, '\0');
  if (WBASELIB::WideToUtf8(path, text.data(), static_cast<uint32_t>(text.size())) == 0) return {};
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

}  // namespace

std::span<const FrameServiceInterface> FrameServiceInterfaces() {
  static const FrameServiceInterface kInterfaces[] = {
      {"IComponentFactory", IID_IComponentFactory},
      {"ITimerAllocator", IID_ITimerAllocator},
      {"IMemoryAllocator", IID_IMemoryAllocator},
      {"IWNetwork", IID_IWNetwork},
      {"ILogCenter", IID_ILogCenter},
      {"IWLogAllocator", IID_IWLogAllocator},
      {"IIPConfig", IID_IIPConfig},
      {"IAddrConfig", IID_IAddrConfig},
      {"IConfigCenter", IID_IConfigCenter},
      {"ISessionManager", IID_ISessionManager},
      {"ISessionManager2", IID_ISessionManager2},
      {"IMonitorAgent", IID_IMonitorAgent},
      {"IJwTimerManager", IID_IJwTimerManager},
      {"IUserDataCheckerAgent", IID_IUserDataCheckerAgent},
  };
  return kInterfaces;
}

void SetFrameStartupFaultForTest(FrameStartupStep step) { g_faultStep.store(step); }

void SetFrameTestModulesForTest(std::vector<ModuleFillEntry> modules) {
  std::lock_guard<std::mutex> hold(g_testModulesLock);
  g_testModules = std::move(modules);
}

CFrameWorkObject::CFrameWorkObject()
    : CFrameUnknown("FrameWorkObject", nullptr, nullptr),
      m_addrConfig(GetOwner(), nullptr),
      m_memoryAllocator(GetOwner(), nullptr),
      m_logCenter(GetOwner(), nullptr),
      m_logAllocator(GetOwner(), nullptr),
      m_network(GetOwner(), nullptr),
      m_configCenter(GetOwner(), nullptr),
      m_sessionManager(GetOwner(), nullptr),
      m_monitorAgent(GetOwner(), nullptr),
      m_timerManager(GetOwner(), nullptr),
      m_userDataChecker(GetOwner(), nullptr) {}

CFrameWorkObject::~CFrameWorkObject() { ReleaseFrameWork(); }

HRESULT CFrameWorkObject::NonDelegatingQueryInterface(REFIID iid, void** out) {
  using WBASELIB::IsEqualGuid;
  if (IsEqualGuid(iid, IID_IComponentFactory)) return FrameGetInterface(Factory(), out);
  if (IsEqualGuid(iid, IID_ITimerAllocator))
    return FrameGetInterface(static_cast<ITimerAllocator*>(&m_timerManager), out);
  if (IsEqualGuid(iid, IID_IMemoryAllocator))
    return FrameGetInterface(static_cast<IMemoryAllocator*>(&m_memoryAllocator), out);
  if (IsEqualGuid(iid, IID_IWNetwork)) return FrameGetInterface(static_cast<IWNetwork*>(&m_network), out);
  if (IsEqualGuid(iid, IID_ILogCenter)) return FrameGetInterface(static_cast<ILogCenter*>(&m_logCenter), out);
  if (IsEqualGuid(iid, IID_IWLogAllocator))
    return FrameGetInterface(static_cast<IWLogAllocator*>(&m_logAllocator), out);
  if (IsEqualGuid(iid, IID_IIPConfig)) return FrameGetInterface(static_cast<IIPConfig*>(&m_addrConfig), out);
  if (IsEqualGuid(iid, IID_IAddrConfig)) return FrameGetInterface(static_cast<IAddrConfig*>(&m_addrConfig), out);
  if (IsEqualGuid(iid, IID_IConfigCenter))
    return FrameGetInterface(static_cast<IConfigCenter*>(&m_configCenter), out);
  if (IsEqualGuid(iid, IID_ISessionManager))
    return FrameGetInterface(static_cast<ISessionManager*>(&m_sessionManager), out);
  if (IsEqualGuid(iid, IID_ISessionManager2))
    return FrameGetInterface(static_cast<ISessionManager2*>(&m_sessionManager), out);
  if (IsEqualGuid(iid, IID_IMonitorAgent))
    return FrameGetInterface(static_cast<IMonitorAgent*>(&m_monitorAgent), out);
  if (IsEqualGuid(iid, IID_IJwTimerManager))
    return FrameGetInterface(static_cast<IJwTimerManager*>(&m_timerManager), out);
  if (IsEqualGuid(iid, IID_IUserDataCheckerAgent))
    return FrameGetInterface(static_cast<IUserDataCheckerAgent*>(&m_userDataChecker), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t CFrameWorkObject::NonDelegatingRelease() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_lRef > 0) --m_lRef;
  return m_lRef > 1 ? static_cast<uint32_t>(m_lRef) : 1;
}

HRESULT CFrameWorkObject::FindComponentDll(REFCLSID clsid, ComponentDllObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  WBASELIB::WAutoLock guard(&m_registryLock);
  for (const auto& module : m_modules) {
    for (const CompnentGuid& entry : module->m_classes) {
      if (WBASELIB::IsEqualGuid(entry.clsid, clsid)) {
        *out = module.get();
        return S_OK;
      }
    }
  }
  return E_FAIL;
}

HRESULT CFrameWorkObject::CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) {
  if (!out) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_registryLock);
  ComponentDllObject* module = nullptr;
  const HRESULT hr = FindComponentDll(clsid, &module);
  if (FAILED(hr)) return hr;
  if (!module->m_table.CreateInstance) return E_FAIL;
  return module->m_table.CreateInstance(clsid, iid, outer, static_cast<IComponentFactory*>(this), out);
}

HRESULT CFrameWorkObject::EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) {
  if (!callback) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_registryLock);
  for (const auto& module : m_modules) {
    for (const CompnentGuid& entry : module->m_classes) {
      if (WBASELIB::IsEqualGuid(entry.category, category)) callback(category, entry.clsid, user);
    }
  }
  return S_OK;
}

void CFrameWorkObject::TryLoadComponentDll(ModuleFillEntry fill) {
  std::unique_ptr<ComponentDllObject> module(new (std::nothrow) ComponentDllObject);
  if (!module) {
    FRAME_LOG("Alloc ComponentDllObject failed.\n");
    return;
  }
  module->m_table = ModuleFunctionTable{};
  module->m_table.size = kComponentModuleTableSize;
  if (!fill || FAILED(fill(&module->m_table))) {
    FRAME_LOG("TryLoadComponentDll,Call function failed.\n");
    return;
  }

  uint32_t version = 0, second = 0, third = 0;
  if (module->m_table.GetVersion) module->m_table.GetVersion(&version, &second, &third);
  if (version != kFrameModuleVersion) {
    FRAME_LOG("TryLoadComponentDll,Version mismatch,Version = %u.\n", version);
    return;
  }

  const ComponentClassEntry* table = nullptr;
  uint32_t count = 0;
  if (!module->m_table.GetClassTable || FAILED(module->m_table.GetClassTable(&table, &count))) return;
  for (uint32_t i = 0; table && i < count; ++i) {
    if (!table[i].clsid) continue;
    module->m_classes.push_back({*table[i].clsid, table[i].category ? *table[i].category : kNoCategory});
  }

  WBASELIB::WAutoLock guard(&m_registryLock);
  m_modules.push_back(std::move(module));
}

void CFrameWorkObject::FreeAllComponentDlls() {
  WBASELIB::WAutoLock guard(&m_registryLock);
  for (auto& module : m_modules) {
    // Every module is asked, linked or loaded: asking is what lets it release what it
    // took from this framework, so a later framework in the process starts it afresh.
    // Only a module that was loaded has a library to close.
    if (module->m_table.CanUnloadNow) module->m_table.CanUnloadNow();
    if (module->GetHandle()) module->Unload();
    module.reset();
  }
  m_modules.clear();
}

bool CFrameWorkObject::IsInitialized() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_initialized;
}

HRESULT CFrameWorkObject::InitFrameWork(bool runServer, const wchar_t* searchPath, const wchar_t* workFolder) {
  if (IsInitialized()) return S_OK;
  if (!searchPath) return E_INVALIDARG;

  std::string workFolderText = PathText(workFolder);
  m_logCenter.Init(LogCenter::DefaultConfigPath().c_str(), workFolderText.c_str(), runServer);
  FrameOpenFrameworkLogger(Factory(), "Gantrel", kFrameworkWriterMask);
  if (m_configCenter.IsFrozen()) {
    FrameLog(kWarningLevel, __FILE__, __LINE__,
             "WARNING: config override file %s is in force: network and local value changes are ignored.\n",
             m_configCenter.OverrideFile().c_str());
  }

  m_logAllocator.Init(runServer);
  m_logAllocator.SetLogFolder(workFolder);
  FRAME_LOG("InitFrameWork::Finish init log allocator.\n");

  std::vector<ModuleFillEntry> testModules;
  {
    std::lock_guard<std::mutex> hold(g_testModulesLock);
    testModules = g_testModules;
  }
  for (ModuleFillEntry fill : testModules) TryLoadComponentDll(fill);
  for (ModuleFillEntry fill : FrameStartupModules()) TryLoadComponentDll(fill);
  FRAME_LOG("InitFrameWork::Finish load components.\n");

  if (Refused(FrameStartupStep::kMemoryAllocator) || !m_memoryAllocator.Init(kMemoryAlign, kMemoryMaxSize, kMemoryIncCount))
    return E_OUTOFMEMORY;
  FRAME_LOG("InitFrameWork::Finish init memory allocator.\n");

  const uint64_t networkLogger =
      m_logCenter.RegisterLogger("Network", kFrameworkWriterMask, Corvalink::LOG_LEVEL_TRACE, nullptr);
  m_network.SetParam(kNetworkParam);
  m_network.SetLogger(m_logCenter.GetLogMgr(), networkLogger);
  const uint32_t socketCount = runServer ? kServerSocketCount : kClientSocketCount;
  if (Refused(FrameStartupStep::kNetwork) ||
      !m_network.InitNetwork(true, true, socketCount, socketCount, workFolderText.data()))
    return E_UNEXPECTED;
  FRAME_LOG("InitFrameWork::Finish init network,runserver = %d.\n", runServer ? 1 : 0);

  if (Refused(FrameStartupStep::kAddressList) || !m_addrConfig.InitIPList()) return E_UNEXPECTED;
  FRAME_LOG("InitFrameWork::Finish init IPList.\n");

  // A timer manager that cannot run is a failed start, not a silent one.
  if (Refused(FrameStartupStep::kTimerManager) || !m_timerManager.Start()) return E_UNEXPECTED;

  const HRESULT hr =
      Refused(FrameStartupStep::kSessionManager) ? E_NOINTERFACE : m_sessionManager.Start(Factory(), runServer ? 1 : 0);
  if (FAILED(hr)) return hr;

  m_monitorAgent.SetOwner(Factory());
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_runServer = runServer;
    m_initialized = true;
  }
  FRAME_LOG("InitFrameWork::Framework init success.\n");
  return hr;
}

void CFrameWorkObject::ReleaseFrameWork() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_initialized = false;
  }
  m_monitorAgent.Stop();
  m_sessionManager.Stop();

  const uint64_t networkLogger = m_network.GetLogger();
  m_network.SetLogger(nullptr, 0);
  m_logCenter.UnregisterLogger(networkLogger);
  m_network.ReleaseNetwork();
  FRAME_LOG("ReleaseFrameWork::Released network.\n");

  m_timerManager.Stop();
  m_memoryAllocator.Clear();
  FRAME_LOG("ReleaseFrameWork::cleared memory.\n");
  FreeAllComponentDlls();
  FRAME_LOG("ReleaseFrameWork::freed all components.\n");

  FRAME_LOG("ReleaseFrameWork::released log center.\n");
  // The framework logger writes through the log centre's manager: it closes first.
  FrameCloseFrameworkLogger();
  FrameReleaseLogCenterUsers();
  m_logCenter.Uninit();
  m_logAllocator.StopCleanupThread();
  FrameReleaseModuleLogger();
}
