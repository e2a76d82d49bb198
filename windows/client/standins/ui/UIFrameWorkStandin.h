#pragma once
// Stand-in of the outside UI framework component, headless: it makes the stand-in
// modules (StandinModules.h) under the shell's class ids, hands out the other modules
// the script configures per trigger, and records every call. Modules it made and that
// were not given back go with it.
// Threads: the main thread.
#include <map>
#include <memory>
#include <vector>

#include "gantrel/framework/componentmodule.h"
#include "gantrel/framework/frameunknown.h"
#include "windows/client/shell/UIFrameWork.h"
#include "windows/client/standins/ui/UiScript.h"

namespace uistandins {

class UIFrameWorkStandin final : public uiframework::IUIFrameWork, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  UIFrameWorkStandin(IUnknown* outer, IComponentFactory* factory);
  ~UIFrameWorkStandin() override;
  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT Init(const wchar_t* programFolder, const wchar_t* resourceFolder) override;
  void SetIcon(int kind, HICON* icon) override;
  uiframework::IModule* CreateModule(REFCLSID clsid, REFIID iid) override;
  uiframework::IModule* CreateNextModule(int trigger, int kind) override;
  void ReleaseModule(uiframework::IModule* module) override;

 private:
  uiframework::IModule* Keep(std::unique_ptr<uiframework::IModule> module);

  UiScript m_script;
  std::map<int, int> m_handedOut;  // trigger -> other modules handed out
  std::vector<std::unique_ptr<uiframework::IModule>> m_modules;
};

HRESULT UiStandinFillModuleTable(ModuleFunctionTable* table);
// Adds the module to the framework's start-up modules; call before the framework starts.
void RegisterUiStandinModules();

}  // namespace uistandins
