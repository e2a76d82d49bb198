#include "Sonvix/WRecordFile/RecordModule.h"

#include <iterator>

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "Sonvix/WRecordFile/RecordLog.h"
#include "Sonvix/WRecordFile/ScreenRecorderComponent.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "gantrel/framework/componentfactory.h"

namespace wrecordfile {

namespace {

const ComponentClassEntry kRecordClasses[] = {
    {"ScreenRecorder", &CLSID_ScreenRecorder, nullptr, &CScreenRecorder::CreateInstance},
};

CHWAccController g_recordHWAcc;

HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kRecordClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kRecordClasses));
  return S_OK;
}

HRESULT CanUnloadNow() {
  const HRESULT hr = FrameCanUnloadNow();
  if (hr == S_OK) RecordLogClose();
  return hr;
}

HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  RecordLogOpen(factory);
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kRecordClasses,
                                      static_cast<uint32_t>(std::size(kRecordClasses)));
}

}  // namespace

HRESULT RecordFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = GetClassTable;
  table->CanUnloadNow = CanUnloadNow;
  table->CreateInstance = CreateComponent;
  return S_OK;
}

CHWAccController& RecordHWAccController() { return g_recordHWAcc; }

}  // namespace wrecordfile
