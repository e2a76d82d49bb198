// libGantrel32.so: the framework library the loader finds on disk. It carries no
// framework of its own: its C-linkage KQDll fills the table of the framework linked
// into the program that loads it, so the process keeps one framework, one base library
// and one platform layer.
#include "gantrel/framework/framework.h"

namespace gantrel32 {

extern "C" __attribute__((visibility("default"))) HRESULT KQDll(ModuleFunctionTable* table) {
  return ::KQDll(table);
}

}  // namespace gantrel32
