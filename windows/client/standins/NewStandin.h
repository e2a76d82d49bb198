#pragma once
// The body of every stand-in component's CreateInstance: a new T over the outer unknown
// and the factory, with S_OK or E_OUTOFMEMORY in *hr; null, with nothing made, without hr.
#include <new>

#include "gantrel/framework/frameunknown.h"

namespace standins {

template <class T>
FRAMEWORKSDK::INonDelegatingUnknown* NewStandin(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  auto* object = new (std::nothrow) T(outer, factory);
  *hr = object ? S_OK : E_OUTOFMEMORY;
  return object;
}

}  // namespace standins
