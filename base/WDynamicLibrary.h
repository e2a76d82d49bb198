#pragma once
// Holder of an opened dynamic library's handle; closes it on Unload and destruction.
namespace WBASELIB {

class WDynamicLibrary {
 public:
  WDynamicLibrary() = default;
  virtual ~WDynamicLibrary();
  WDynamicLibrary(const WDynamicLibrary&) = delete;
  WDynamicLibrary& operator=(const WDynamicLibrary&) = delete;

  // Opens the library at path (closing any held one); true on success.
  bool Load(const char* path);
  void Unload();
  void* GetHandle() const { return m_hModule; }
  void* GetSymbol(const char* name) const;

 protected:
  void* m_hModule = nullptr;
};

}  // namespace WBASELIB
