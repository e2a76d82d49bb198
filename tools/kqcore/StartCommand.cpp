#include "tools/kqcore/StartCommand.h"

#include <cstdio>
#include <string>

#include "base/folders.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/base/FrameworkLoader.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/standins/StandinModule.h"

namespace {

std::string StartNarrow(const std::wstring& text) {
  std::string out;
  meetingcore::WStringToUtf8(text, &out);
  return out;
}

std::wstring StartWide(const char* text) {
  std::wstring out;
  if (text) meetingcore::Utf8ToWString(text, &out);
  return out;
}

// The folder and the ones on the way to it, each made private to the user when new.
bool MakeFolder(const std::wstring& folder) { return WBASELIB::CreateDirectoryRecursive(StartNarrow(folder).c_str()); }

const char* Ss2Switch(IComponentFactory* factory) {
  IConfigCenter* center = nullptr;
  if (!factory || FAILED(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))) || !center)
    return "unknown";
  bool enabled = false;
  const bool read = center->GetBool("jwp.ss2.enable", &enabled);
  center->Release();
  return read && enabled ? "true" : "false";
}

int Fail(const char* step) {
  std::fprintf(stderr, "kqcore start: %s\n", step);
  meetingcore::KQApplication::DestroyInstance();
  return 1;
}

}  // namespace

int RunStart(const char* configPath, const char* docFolder) {
  const ModuleFillEntry web[] = {&webrequest::WebRequestFillModuleTable};
  FrameAddStartupModules(web);
  standins::RegisterStandinModules();

  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  meetingcore::AppConfig& config = app->Config();
  const std::wstring doc = StartWide(docFolder);
  const std::wstring program = WBASELIB::GetModuleFolder();
  config.SetDataFolder(doc.c_str());
  config.SetTempFolder(doc.c_str());
  config.SetDocFolder(doc.c_str());
  config.SetResourceFolder(program.c_str());
  if (!config.LoadProductConfig(StartWide(configPath).c_str())) return Fail("the product configuration cannot be read");
  for (const wchar_t* folder : {config.GetDataFolder(), config.GetTempFolder(), config.GetDocFolder()})
    if (!MakeFolder(folder)) return Fail("a folder cannot be made");

  meetingcore::AppComponent& component = app->Component();
  if (!component.StartFramework(program.c_str(), config.GetDataFolder())) return Fail("the framework does not start");
  if (!component.Init()) return Fail("the services do not start");
  component.InitDeviceFeature();
  component.ReloadFeature(component.GetLocalSettings(), 1, 1);

  const meetingcore::ProductInfo& product = *config.GetProductInfoRef();
  std::printf("product GroupName=%s ProductName=%s ProductID=%s Version=%s\n", StartNarrow(product.strGroupName).c_str(),
              StartNarrow(product.strProductName).c_str(), StartNarrow(product.strProductID).c_str(),
              StartNarrow(product.strVersion).c_str());
  std::printf("product TerminalType=%d ClientType=%d LogLevel=%d servers=%d\n", product.nTerminalType,
              product.nClientType, product.nLogLevel, int(product.lsDefServer.size()));
  std::printf("folder data=%s\n", StartNarrow(config.GetDataFolder()).c_str());
  std::printf("folder temp=%s\n", StartNarrow(config.GetTempFolder()).c_str());
  std::printf("folder resource=%s\n", StartNarrow(config.GetResourceFolder()).c_str());
  std::printf("folder doc=%s\n", StartNarrow(config.GetDocFolder()).c_str());
  std::printf("ss2 jwp.ss2.enable=%s\n", Ss2Switch(component.GetComponentFactory()));
  std::fflush(stdout);
  meetingcore::KQApplication::DestroyInstance();
  return 0;
}
