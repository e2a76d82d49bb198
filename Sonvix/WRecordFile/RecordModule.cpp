/*
 * Supplies the functions that fill the module table: creation goes through the class table, and
 * the unload query also winds down what the module shares. The log opens before a creation and
 * closes once the query answers S_OK.
 */
#include "Sonvix/WRecordFile/RecordModule.h"

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "Sonvix/WRecordFile/RecordLog.h"
#include "Sonvix/WRecordFile/ScreenRecorderComponent.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"

namespace wrecordfile {

namespace {

const ComponentClassEntry kRecordClasses[] = {
    {"ScreenRecorder", &CLSID_ScreenRecorder, nullptr, &CScreenRecorder::CreateInstance},
};

using RecordClasses = FrameClassTable<kRecordClasses>;

CHWAccController g_recordHWAcc;

HRESULT CanUnloadNow() {
  // Asked as the framework is released: its configuration centre goes with it.
  g_recordHWAcc.SetConfigCenter(nullptr);
  const HRESULT hr = FrameCanUnloadNow();
  // S_FALSE would pass SUCCEEDED too, so the exact value is compared.
  if (hr == S_OK) RecordLogClose();
  return hr;
}

HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  // The result is ignored: a log that fails to open does not stop the creation.
  RecordLogOpen(factory);
  return RecordClasses::Create(clsid, iid, outer, factory, out);
}

}  // namespace

HRESULT RecordFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, RecordClasses::Get, CreateComponent, CanUnloadNow);
}

CHWAccController& RecordHWAccController() { return g_recordHWAcc; }

}  // namespace wrecordfile
