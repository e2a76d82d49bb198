/*
 * Publishes the mixer to the component framework: a one-row table ties the class name and CLSID to
 * VideoMixPro::CreateInstance, and the fill entry passes on the table's lookup and create
 * functions.
 */
#include "windows/assistant/videomix/VideoMixModule.h"

#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"
#include "windows/assistant/videomix/VideoMixPro.h"

namespace videomix {

namespace {

const ComponentClassEntry kMixClasses[] = {
    {"VideoMixPro", &CLSID_VideoMixPro, nullptr, &VideoMixPro::CreateInstance},
};

using MixClasses = FrameClassTable<kMixClasses>;

}  // namespace

HRESULT VideoMixFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, MixClasses::Get, MixClasses::Create);
}

}  // namespace videomix
