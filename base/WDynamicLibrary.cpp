#include "base/WDynamicLibrary.h"

#include <dlfcn.h>

namespace WBASELIB {

WDynamicLibrary::~WDynamicLibrary() { Unload(); }

bool WDynamicLibrary::Load(const char* path) {
  Unload();
  if (!path) return false;
  m_hModule = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  return m_hModule != nullptr;
}

void WDynamicLibrary::Unload() {
  if (!m_hModule) return;
  dlclose(m_hModule);
  m_hModule = nullptr;
}

void* WDynamicLibrary::GetSymbol(const char* name) const {
  return (m_hModule && name) ? dlsym(m_hModule, name) : nullptr;
}

}  // namespace WBASELIB
