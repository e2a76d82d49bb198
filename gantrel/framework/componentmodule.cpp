/*
 * Gives component modules their shared version answer and their creation by class table, where the
 * first complete row with the class identifier wins.
 */
#include "gantrel/framework/componentmodule.h"

HRESULT FrameGetModuleVersion(uint32_t* version, uint32_t* second, uint32_t* third) {
  if (version) *version = kFrameModuleVersion;
  if (second) *second = 1;
  if (third) *third = 0;
  return S_OK;
}

HRESULT FrameCreateInstanceFromTable(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory,
                                     void** out, const ComponentClassEntry* table, uint32_t count) {
  if (!out) return E_POINTER;
  HRESULT hr = E_FAIL;
  const ComponentClassEntry* row = nullptr;
  for (uint32_t i = 0; table && i < count; ++i) {
    if (!table[i].clsid || !table[i].creator) continue;
    if (WBASELIB::IsEqualGuid(*table[i].clsid, clsid)) {
      row = &table[i];
      break;
    }
  }
  if (!row) return E_FAIL;

  FRAMEWORKSDK::INonDelegatingUnknown* object = row->creator(outer, factory, &hr);
  // A creator that returns null yet reports success must still end as a failure.
  if (!object) return SUCCEEDED(hr) ? E_OUTOFMEMORY : hr;
  if (FAILED(hr)) {
    delete object;
    return hr;
  }
  // This temporary reference keeps the object alive during the query; releasing it destroys the
  // object if the query took none.
  object->NonDelegatingAddRef();
  hr = object->NonDelegatingQueryInterface(iid, out);
  object->NonDelegatingRelease();
  return hr;
}
