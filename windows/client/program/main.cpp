// Corvalink: the meeting terminal's client. The road of WinMain: folders, the shell with
// its hidden window, the shell's start-up, the diagnosis module and the front frame,
// then the message loop until the front frame ends the program. Every failure shows one
// message and ends the process with status 1; only a clean loop ends with 0.
#include <memory>
#include <string>

#include "base/charset.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "platform/winport/DataRoot.h"
#include "platform/winport/FatalBox.h"
#include "platform/winport/KnownFolder.h"
#include "platform/winport/ProgramPath.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/shell/KQApp.h"
#include "windows/client/shell/MMNotificationClient.h"
#include "windows/client/standins/StandinModule.h"
#include "windows/client/standins/ui/UIFrameWorkStandin.h"

namespace {

int FailWith(const char* message) {
  winport::FatalBox(message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::wstring programFolder = WBASELIB::Utf8ToWideString(winport::ProgramFolder());
  const std::string documents = winport::KnownFolderPath(winport::KnownFolder::kDocuments);
  if (documents.empty()) return FailWith("Can not find document folder!!!");
  const std::string temp = winport::KnownFolderPath(winport::KnownFolder::kTemporary);
  if (temp.empty()) return FailWith("Can not find user temp folder!!!");

  // Messages of a failed start reach the log too, once the framework writes one.
  winport::SetFatalBoxLogSink([](const std::string& text) { KQ_LOG("%s\n", text.c_str()); });

  const ModuleFillEntry web[] = {&webrequest::WebRequestFillModuleTable};
  FrameAddStartupModules(web);
  standins::RegisterStandinModules();
  uistandins::RegisterUiStandinModules();

  auto app = std::make_unique<KQApp>(platform::ProcessMainLoop(), &MMNotificationClient::Instance());
  if (!app->InitLoop()) return FailWith("Can not InitLoop!!!");
  if (!app->Init(programFolder, WBASELIB::Utf8ToWideString(winport::DataRoot(documents)),
                 WBASELIB::Utf8ToWideString(temp), programFolder, WBASELIB::Utf8ToWideString(documents))) {
    // Init showed its message; what it made is taken down before the process ends.
    app->Release();
    return 1;
  }
  // The web engine is not part of this program.
  KQ_LOG("InitMeetingDiagnosis Start.\n");
  app->InitMeetingDiagnosis();
  KQ_LOG("InitMeetingDiagnosis End.\n");

  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? L" " : L"") + WBASELIB::Utf8ToWideString(argv[i]);
  KQ_LOG("StartMeetingFront Start.\n");
  app->StartMeetingFront(commandLine);
  KQ_LOG("StartMeetingFront End.\n");

  if (!app->Loop()) {
    app->Release();
    return FailWith("Can not Start Loop!!!");
  }
  app->Release();
  app.reset();
  return 0;
}
