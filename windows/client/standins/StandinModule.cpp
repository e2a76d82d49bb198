#include "windows/client/standins/StandinModule.h"

#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/moduletable.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/meetingcore/LocalSettings.h"
#include "windows/client/standins/DatabaseManager.h"
#include "windows/client/standins/MediaGraber.h"
#include "windows/client/standins/MsgPumpFactory.h"
#include "windows/client/standins/ScreenPaint.h"
#include "windows/client/standins/ServiceStandins.h"

namespace standins {

namespace {

const ComponentClassEntry kStandinClasses[] = {
    {"MsgPumpFactory", &CLSID_MsgPumpFactory, nullptr, &MsgPumpFactory::CreateInstance},
    {"DatabaseManager", &meetingcore::CLSID_DatabaseManager, nullptr, &DatabaseManager::CreateInstance},
    {"MeetingManager", &meetingmanager::CLSID_MeetingManager, nullptr, &MeetingManagerStandin::CreateInstance},
    {"ServiceComponent", &meetingcore::CLSID_ServiceComponent, nullptr, &ServiceComponentStandin::CreateInstance},
    {"ScreenPaint", &meetingcore::CLSID_ScreenPaint, nullptr, &ScreenPaint::CreateInstance},
    {"MediaGraber", &CLSID_MediaGraber, nullptr, &MediaGraber::CreateInstance},
};

using StandinClasses = FrameClassTable<kStandinClasses>;

}  // namespace

HRESULT StandinFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, StandinClasses::Get, StandinClasses::Create);
}

void RegisterStandinModules() {
  static constexpr ModuleFillEntry kModules[] = {&StandinFillModuleTable};
  FrameAddStartupModules(kModules);
}

}  // namespace standins
