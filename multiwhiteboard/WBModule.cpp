/*
 * Publishes the whiteboard's three component classes through one static table. The module table
 * receives two functions: the class lookup, and a creation function that sets up logging before it
 * searches the same table. Logging therefore starts with the first creation request, not when the
 * table is filled.
 */
#include "multiwhiteboard/WBModule.h"

#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/framework/moduletable.h"
#include "multiwhiteboard/IMultiWBGraphicsHelper.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/MultiWBGraphicsHelperImp.h"
#include "multiwhiteboard/MultiWhiteBoardImp.h"
#include "multiwhiteboard/RemoteFileConvertImp.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

constexpr int kModuleLogLevel = 3;
constexpr int kModuleLogOutput = 3;

const ComponentClassEntry kWhiteBoardClasses[] = {
    {"MultiWhiteBoard", &CLSID_MultiWhiteBoard, nullptr, &IMultiWhiteBoardImp::CreateInstance},
    {"MultiWBGraphicsHelper", &CLSID_MultiWBGraphicsHelper, nullptr, &IMultiWBGraphicsHelperImp::CreateInstance},
    {"RemoteFileConvert", &CLSID_RemoteFileConvert, nullptr, &IRemoteFileConvertImp::CreateInstance},
};

using WhiteBoardClasses = FrameClassTable<kWhiteBoardClasses>;

// A logger that cannot be made does not stop the request: the class is still looked up and
// created.
HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  // The first call makes the logger; the whiteboard's lines go there from then on.
  if (SUCCEEDED(FrameCreateModuleLogger(factory, L"KQWB", kModuleLogLevel, kModuleLogOutput))) {
    // Initialised once, so later requests install the same pointer again instead of asking for
    // another one.
    static IWLog* const logger = FrameGetModuleLogger();  // its reference is kept for the process
    SetWBLog(logger);
  }
  return WhiteBoardClasses::Create(clsid, iid, outer, factory, out);
}

}  // namespace

// Passes this file's CreateInstance, not the table's own Create, which would skip the logger.
HRESULT MultiWhiteBoardFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, WhiteBoardClasses::Get, CreateInstance);
}

}  // namespace multiwhiteboard
