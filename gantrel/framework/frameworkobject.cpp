#include "gantrel/framework/frameworkobject.h"

#include <array>
#include <new>

#include "gantrel/framework/framelog.h"

namespace {

// Modules are added here as they are built.
constexpr std::array<ModuleFillEntry, 0> kStartupModules{};

// Memory allocator settings: 20 classes of 128 bytes to 64 MiB, two buffers per refill.
constexpr uint32_t kMemoryAlign = 128;
constexpr uint32_t kMemoryMaxSize = 0x21C0000;
constexpr uint32_t kMemoryIncCount = 2;

constexpr GUID kNoCategory{};

}  // namespace

std::span<const ModuleFillEntry> FrameStartupModules() { return kStartupModules; }

CFrameWorkObject::CFrameWorkObject()
    : CFrameUnknown("FrameWorkObject", nullptr, nullptr), m_memoryAllocator(GetOwner(), nullptr),
      m_timerManager(GetOwner(), nullptr) {}

CFrameWorkObject::~CFrameWorkObject() { ReleaseFrameWork(); }

HRESULT CFrameWorkObject::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (WBASELIB::IsEqualGuid(iid, IID_IComponentFactory))
    return FrameGetInterface(static_cast<IComponentFactory*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IMemoryAllocator))
    return FrameGetInterface(static_cast<IMemoryAllocator*>(&m_memoryAllocator), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IJwTimerManager))
    return FrameGetInterface(static_cast<IJwTimerManager*>(&m_timerManager), out);
  if (WBASELIB::IsEqualGuid(iid, IID_ITimerAllocator))
    return FrameGetInterface(static_cast<ITimerAllocator*>(&m_timerManager), out);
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
    // Linked modules hold no library handle, so they are not asked.
    if (module->GetHandle()) {
      if (module->m_table.CanUnloadNow) module->m_table.CanUnloadNow();
      module->Unload();
    }
    module.reset();
  }
  m_modules.clear();
}

bool CFrameWorkObject::IsInitialized() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_initialized;
}

HRESULT CFrameWorkObject::InitFrameWork(bool runServer, const wchar_t* searchPath, const wchar_t* /*workFolder*/) {
  if (IsInitialized()) return S_OK;
  if (!searchPath) return E_INVALIDARG;

  for (ModuleFillEntry fill : FrameStartupModules()) TryLoadComponentDll(fill);
  FRAME_LOG("InitFrameWork::Finish load components.\n");

  if (!m_memoryAllocator.Init(kMemoryAlign, kMemoryMaxSize, kMemoryIncCount)) return E_OUTOFMEMORY;
  FRAME_LOG("InitFrameWork::Finish init memory allocator.\n");

  if (!m_timerManager.Start()) return E_UNEXPECTED;

  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_runServer = runServer;
    m_initialized = true;
  }
  FRAME_LOG("InitFrameWork::Framework init success.\n");
  return S_OK;
}

void CFrameWorkObject::ReleaseFrameWork() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_initialized = false;
  }
  m_timerManager.Stop();
  m_memoryAllocator.Clear();
  FRAME_LOG("ReleaseFrameWork::cleared memory.\n");
  FreeAllComponentDlls();
  FRAME_LOG("ReleaseFrameWork::freed all components.\n");
}
