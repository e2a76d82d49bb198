#pragma once
// The body of a component's CreateInstance: a new T over the outer unknown and the
// factory. *hr gets S_OK, E_OUTOFMEMORY, `noFactory` for a null factory when that is not
// S_OK (nothing is made then), or the failure a constructor taking an HRESULT* reported
// (the object is deleted). Null on every failure, and without hr.
#include <new>
#include <type_traits>

#include "gantrel/framework/frameunknown.h"

namespace FRAMEWORKSDK {

template <class T>
T* NewComponent(IUnknown* outer, IComponentFactory* factory, HRESULT* hr, HRESULT noFactory = S_OK) {
  if (!hr) return nullptr;
  if (!factory && noFactory != S_OK) {
    *hr = noFactory;
    return nullptr;
  }
  constexpr bool reportsResult = std::is_constructible_v<T, IUnknown*, IComponentFactory*, HRESULT*>;
  T* object = nullptr;
  if constexpr (reportsResult)
    object = new (std::nothrow) T(outer, factory, hr);
  else
    object = new (std::nothrow) T(outer, factory);
  if (!object) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  if constexpr (reportsResult) {
    if (FAILED(*hr)) {
      delete object;
      return nullptr;
    }
  } else {
    *hr = S_OK;
  }
  return object;
}

}  // namespace FRAMEWORKSDK
