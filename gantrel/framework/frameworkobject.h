#pragma once
// CFrameWorkObject ("FrameWorkObject"): the framework singleton. It is the component
// factory over the registered modules and embeds the built-in services, each aggregated
// into it: every service's QueryInterface reaches the table of this object. Only
// ReleaseFrameWork deletes it: releasing its interfaces never does.
//
// Start-up brings the services up in this order: log centre, the framework's stream
// logger "Gantrel", text-logger factory, component modules, memory allocator, network
// (logger "Network"), local address list, timer manager, session manager; release takes
// them down the other way round.
//
// Threads: start-up and release run on the application's start-up thread. Any thread
// may create and enumerate components: the registry lock (recursive) guards the module
// list and is held across a whole creation, so creations are serialised and a component
// may create another one on the same thread.
#include <memory>
#include <span>
#include <vector>

#include "base/WDynamicLibrary.h"
#include "gantrel/framework/addrconfig.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/componentmodule.h"
#include "gantrel/framework/configcenter.h"
#include "gantrel/framework/logcenter.h"
#include "gantrel/framework/memoryallocator.h"
#include "gantrel/framework/monitor_agent.h"
#include "gantrel/framework/timermanager.h"
#include "gantrel/framework/userdatachecker.h"
#include "gantrel/framework/wlogallocator.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/wnetwork/wnetwork.h"

// AB7DA4AA-3107-4347-A257-A4DCEFB66580
inline constexpr CLSID CLSID_FrameWorkObject = {
    0xAB7DA4AA, 0x3107, 0x4347, {0xA2, 0x57, 0xA4, 0xDC, 0xEF, 0xB6, 0x65, 0x80}};

// One registered class: its identifier and its category (all zero for none).
struct CompnentGuid {
  GUID clsid;
  GUID category;
};

// The interfaces the framework object answers for its services, in the order its
// QueryInterface tests them.
struct FrameServiceInterface {
  const char* name;
  IID iid;
};
std::span<const FrameServiceInterface> FrameServiceInterfaces();

// Start-up steps a test may make refuse, as if their service had failed.
enum class FrameStartupStep { kNone, kMemoryAllocator, kNetwork, kAddressList, kTimerManager, kSessionManager };
void SetFrameStartupFaultForTest(FrameStartupStep step);
// Modules a test registers at start-up ahead of the program's (FrameSetStartupModules),
// so that their classes answer first (an empty list drops them); in force from the next
// start-up on.
void SetFrameTestModulesForTest(std::vector<ModuleFillEntry> modules);

class CFrameWorkObject final : public FRAMEWORKSDK::CFrameUnknown, public IComponentFactory {
 public:
  CFrameWorkObject();
  // Runs the release sequence.
  ~CFrameWorkObject() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  // Lowers the count but never deletes.
  uint32_t NonDelegatingRelease() override;

  FRAME_DECLARE_IUNKNOWN()

  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override;
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override;

  // Registers one module after checking its table and version; failures are logged.
  void TryLoadComponentDll(ModuleFillEntry fill);
  // Asks every module whether it can unload (its chance to release), closes the
  // libraries that were loaded, and empties the registry.
  void FreeAllComponentDlls();

  // Brings up the services in start-up order; S_OK at once when done before. A failed
  // step leaves the steps before it in place for ReleaseFrameWork.
  HRESULT InitFrameWork(bool runServer, const wchar_t* searchPath, const wchar_t* workFolder);
  // Takes down whatever start-up brought up; harmless when nothing was.
  void ReleaseFrameWork();

  bool IsInitialized();

 private:
  class ComponentDllObject : public WBASELIB::WDynamicLibrary {
   public:
    ModuleFunctionTable m_table{};
    std::vector<CompnentGuid> m_classes;
  };

  // The module that lists clsid first; E_FAIL when none does.
  HRESULT FindComponentDll(REFCLSID clsid, ComponentDllObject** out);

  IComponentFactory* Factory() { return static_cast<IComponentFactory*>(this); }

  WBASELIB::WLock m_registryLock;
  std::vector<std::unique_ptr<ComponentDllObject>> m_modules;  // guarded by m_registryLock
  CAddrConfig m_addrConfig;
  CMemoryAllocator m_memoryAllocator;
  LogCenter m_logCenter;
  WLogAllocator m_logAllocator;
  CFWNetwork m_network;
  CConfigCenter m_configCenter;
  CWSessionManager m_sessionManager;
  MonitorAgent m_monitorAgent;
  TimerManager m_timerManager;
  CUserDataCheckerAgent m_userDataChecker;
  // Written at start-up and release, read from any thread: under m_lock.
  bool m_initialized = false;
  bool m_runServer = false;
};
