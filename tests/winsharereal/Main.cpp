// Every test of this program runs over one started framework with the stand-ins and the
// real screen-share and file modules. Registered in a source with no test of its own.
#include <gtest/gtest.h>

#include <memory>

#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/support/TempDir.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/standins/StandinModule.h"

namespace {

class RealShareEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sessiontest::Log();
    wincoretest::VirtualProcessLoop();
    static constexpr ModuleFillEntry kModules[] = {&standins::StandinFillModuleTable, &vnchost::VncMPFillModuleTable,
                                                   &filetransfer::FileMPFillModuleTable,
                                                   &filemanager::FileManagerFillModuleTable};
    FrameSetStartupModules(kModules);
    m_dir = std::make_unique<testsupport::TempDir>();
    meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
    const std::wstring root = sessiontest::Wide(m_dir->path());
    app->Config().SetDataFolder(root.c_str());
    app->Config().SetTempFolder(root.c_str());
    app->Config().SetDocFolder(root.c_str());
    ASSERT_EQ(app->Component().StartFramework(sessiontest::Wide(FRAMEWORK_DIR).c_str(), root.c_str()), 1);
    ASSERT_EQ(app->Component().Init(), 1);
  }
  void TearDown() override {
    platform::ProcessMainLoop().RunUntilIdle();
    meetingcore::KQApplication::DestroyInstance();
    FrameSetStartupModules({});
    m_dir.reset();
  }

 private:
  std::unique_ptr<testsupport::TempDir> m_dir;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new RealShareEnvironment);

}  // namespace
