/*
 * Makes the front, diagnosis and inside frames by class id, and hands out further modules up to
 * the counts the script sets per trigger. The framework object owns the modules it makes; callers
 * hold plain pointers, good until ReleaseModule or the framework's own end. The component
 * framework reaches the class through a class table, which registration adds to the start-up
 * modules.
 */
#include "windows/client/standins/ui/UIFrameWorkStandin.h"

#include <algorithm>

#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/moduletable.h"
#include "windows/client/standins/ui/StandinModules.h"
#include "windows/client/standins/ui/UiRecord.h"

namespace uistandins {

namespace {

const ComponentClassEntry kUiClasses[] = {
    {"UIFrameWork", &uiframework::CLSID_UIFrameWork, nullptr, &UIFrameWorkStandin::CreateInstance},
};

using UiClasses = FrameClassTable<kUiClasses>;

}  // namespace

FRAMEWORKSDK::INonDelegatingUnknown* UIFrameWorkStandin::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                        HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<UIFrameWorkStandin>(outer, factory, hr);
}

// The script is loaded once, here; a front frame gets its own copy and walks it from the first
// step.
UIFrameWorkStandin::UIFrameWorkStandin(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("UIFrameWork", outer, factory), m_script(LoadUiScript()) {
  Record("framework.Create");
}

// Recorded before the members go, so lines from modules that are still kept, such as
// "inside.Uninit", can follow it.
UIFrameWorkStandin::~UIFrameWorkStandin() { Record("framework.Release"); }

HRESULT UIFrameWorkStandin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, uiframework::IID_IUIFrameWork))
    return FrameGetInterface(static_cast<uiframework::IUIFrameWork*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT UIFrameWorkStandin::Init(const wchar_t*, const wchar_t*) {
  Record(m_script.initFails ? "framework.Init refused" : "framework.Init");
  return m_script.initFails ? E_FAIL : S_OK;
}

void UIFrameWorkStandin::SetIcon(int kind, HICON*) { Record("framework.SetIcon " + std::to_string(kind)); }

// Growth of the vector moves the owning pointers, not the modules, so pointers handed out earlier
// stay valid.
uiframework::IModule* UIFrameWorkStandin::Keep(std::unique_ptr<uiframework::IModule> module) {
  m_modules.push_back(std::move(module));
  return m_modules.back().get();
}

// Class id and interface id must both match; a known class asked for under another interface gives
// null.
uiframework::IModule* UIFrameWorkStandin::CreateModule(REFCLSID clsid, REFIID iid) {
  if (WBASELIB::IsEqualGuid(clsid, uiframework::CLSID_MeetingFrontFrame) &&
      WBASELIB::IsEqualGuid(iid, uiframework::IID_IMeetingFrontFrame))
    return Keep(std::make_unique<ScriptedFrontFrame>(m_script));
  if (WBASELIB::IsEqualGuid(clsid, uiframework::CLSID_MeetingDiagnosis) &&
      WBASELIB::IsEqualGuid(iid, uiframework::IID_IMeetingDiagnosis))
    return Keep(std::make_unique<StandinDiagnosis>());
  if (WBASELIB::IsEqualGuid(clsid, uiframework::CLSID_MeetingInsideFrame) &&
      WBASELIB::IsEqualGuid(iid, uiframework::IID_IMeetingInsideFrame))
    return Keep(std::make_unique<StandinInsideFrame>());
  Record("framework.CreateModule unknown");
  return nullptr;
}

// With 2 configured for trigger 3, the first two calls for it return modules and the third returns
// null. The kind does not affect the count, and ReleaseModule does not give a place back.
uiframework::IModule* UIFrameWorkStandin::CreateNextModule(int trigger, int kind) {
  auto configured = m_script.modulesPerTrigger.find(trigger);
  if (configured == m_script.modulesPerTrigger.end() || m_handedOut[trigger] >= configured->second) return nullptr;
  ++m_handedOut[trigger];
  Record("framework.CreateNextModule " + std::to_string(trigger) + " " + std::to_string(kind));
  return Keep(std::make_unique<StandinOtherModule>(trigger, kind));
}

// Destroys the module, so the pointer is dead afterwards; null or a pointer not kept here is
// ignored.
void UIFrameWorkStandin::ReleaseModule(uiframework::IModule* module) {
  auto found = std::find_if(m_modules.begin(), m_modules.end(), [&](const auto& kept) { return kept.get() == module; });
  if (found == m_modules.end()) return;
  Record("framework.ReleaseModule");
  m_modules.erase(found);
}

HRESULT UiStandinFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, UiClasses::Get, UiClasses::Create);
}

void RegisterUiStandinModules() {
  static constexpr ModuleFillEntry kModules[] = {&UiStandinFillModuleTable};
  FrameAddStartupModules(kModules);
}

}  // namespace uistandins
