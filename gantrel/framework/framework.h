#pragma once
// The framework module: its fill entry KQDll and the process-wide framework singleton
// behind the entries InitFrameWork, ReleaseFrameWork and QueryFrameWorkInterface.
//
// Threads: InitFrameWork and ReleaseFrameWork run on the application's start-up and
// shut-down thread; QueryFrameWorkInterface may run on any. A lock guards the singleton
// pointer.
#include "gantrel/framework/componentmodule.h"

// The framework's own version text, logged on every CreateInstance.
inline constexpr char kFrameWorkVersion[] = "03.08.05.03";

// Fills all eight entries of a table whose size is 64: E_POINTER for null, E_FAIL (table
// untouched) for any other size.
HRESULT KQDll(ModuleFunctionTable* table);
