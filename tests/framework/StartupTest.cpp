// The framework as the application sees it: started with its folders, every service
// answered, released without a trace; each step logged through the "Gantrel" logger.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameworkHome.h"
#include "base/log/LogScramble.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/frameworkobject.h"
#include "gantrel/framework/iaddrconfig.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/ilogcenter.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/framework/itimermanager.h"
#include "gantrel/framework/iuserdatachecker.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

using FRAMEWORKSDK::CFrameBaseObject;

namespace {

// The clear text of every log file of a logger under a log root, oldest first.
std::string ReadLoggerFiles(const std::string& root, const std::string& logger, bool scrambled) {
  // A missing root gives an empty text, just like a root without files of this logger, so a caller
  // that needs log lines has to check the content itself.
  std::vector<std::string> files;
  std::error_code error;
  if (!std::filesystem::exists(root, error)) return {};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
    const std::string name = entry.path().filename().string();
    // The dash ends the name: for "Gantrel" a file "Gantrel-x" is taken, while "GantrelB-x" is
    // not. Giving rfind position 0 makes it test the start of the name and nothing further on.
    if (entry.is_regular_file() && name.rfind(logger + "-", 0) == 0) files.push_back(entry.path().string());
  }
  // Directory iteration promises no order. The paths are sorted as text, which is also order of
  // time as long as dates and times in them are zero-padded.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const std::string& file : files) {
    const std::string bytes = testsupport::ReadFile(file);
    // Each file is decoded by itself before the texts are joined.
    text += scrambled ? Corvalink::DecodeScrambledLog(bytes) : bytes;
  }
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search goes on one character after the last hit, so overlapping hits count too: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each text once, in this order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
  // Moves to the end of each text found, so a later text has to start behind the earlier one. The
  // count, in contrast, takes in the whole log and catches a step that was logged twice.
  size_t from = 0;
  for (const std::string& text : texts) {
    EXPECT_EQ(Count(log, text), 1u) << text;
    const size_t at = log.find(text, from);
    // ASSERT_NE leaves this helper only; the test that called it carries on.
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << text << "\nlog:\n" << log;
    from = at + text.size();
  }
}

// Gives each test its own home and work folder. Both are members, so they are destroyed after
// TearDown and still exist while the framework unloads and writes its last log lines.
class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The fault setting outlives a test that stops at an ASSERT, so it is cleared here before the
    // next test can start the framework with it.
    SetFrameStartupFaultForTest(FrameStartupStep::kNone);
    // This runs after tests that have already unloaded too, so unloading with nothing loaded has
    // to stay harmless.
    UnloadFrameWork();
  }
  // Widens byte by byte, which fits ASCII paths.
  std::wstring WorkFolder() const { return std::wstring(work.path().begin(), work.path().end()); }

  frametest::FrameworkHome home;
  testsupport::TempDir work;
};

TEST_F(StartupTest, StartsAndReleasesFiftyTimesWithoutATrace) {
  // One round shows that the counts return to zero; the repeats show that a start after a release
  // works like the first.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    IComponentFactory* factory = nullptr;
    ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &factory), S_OK);
    ASSERT_NE(factory, nullptr);

    // The number is fixed here on purpose of the check: adding or dropping a service means
    // changing it as well.
    ASSERT_EQ(FrameServiceInterfaces().size(), 14u);
    for (const FrameServiceInterface& service : FrameServiceInterfaces()) {
      IUnknown* answer = nullptr;
      EXPECT_EQ(factory->QueryInterface(service.iid, reinterpret_cast<void**>(&answer)), S_OK) << service.name;
      // A successful query hands out a reference, which has to go back before the live objects are
      // counted.
      if (answer) answer->Release();
    }

    // A second start is answered without a second start-up.
    IComponentFactory* untouched = reinterpret_cast<IComponentFactory*>(&untouched);
    // The pointer starts as its own address, a non-null value that no factory can have. Finding it
    // unchanged afterwards proves that the second call wrote neither null nor a factory, so there
    // is no second reference to release.
    EXPECT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &untouched), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<IComponentFactory*>(&untouched));

    // The caller's reference goes first; the checks after the unload expect that no framework
    // object is left alive.
    factory->Release();
    EXPECT_EQ(UnloadFrameWork(), 0);
    EXPECT_FALSE(IsFrameWorkLoaded());
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
    EXPECT_FALSE(FrameLogCenterHeld());
    EXPECT_EQ(FrameLogCenterUserCount(), 0);
  }
}

TEST_F(StartupTest, EachStepIsLoggedInOrderThroughTheGantrelLogger) {
  IComponentFactory* factory = nullptr;
  ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &factory), S_OK);
  IComponentFactory* again = nullptr;
  // ExpectInOrder wants each line exactly once, so a second start that ran the steps again would
  // fail below with a count of 2. The pointer stays null and needs no release.
  ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &again), S_OK);
  factory->Release();
  // Unloading comes before reading, because the expected texts include the lines written during
  // the release.
  UnloadFrameWork();

  // A client's files are scrambled; they sit under the work folder.
  const std::string root = work / "log";
  const std::string gantrel = ReadLoggerFiles(root, "Gantrel", true);
  ExpectInOrder(gantrel, {
                             "InitFrameWork::Finish init log allocator.",
                             "InitFrameWork::Finish load components.",
                             "InitFrameWork::Finish init memory allocator.",
                             "InitFrameWork::Finish init network,runserver = 0.",
                             "InitFrameWork::Finish init IPList.",
                             "InitFrameWork::Framework init success.",
                             "ReleaseFrameWork::Released network.",
                             "ReleaseFrameWork::cleared memory.",
                             "ReleaseFrameWork::freed all components.",
                             "ReleaseFrameWork::released log center.",
                         });
  // The lines carry the source file they come from.
  EXPECT_NE(gantrel.find("frameworkobject.cpp"), std::string::npos);

  const std::string network = ReadLoggerFiles(root, "Network", true);
  ExpectInOrder(network, {"Init network library success,tcp = 1,udp = 1,max tcp count = 1000,max udp count = 1000."});

  const std::string kqnet = ReadLoggerFiles(root, "KQNet", true);
  // Start and stop are both expected, so this also shows that the session manager's logger still
  // writes while the framework is being released.
  ExpectInOrder(kqnet, {"SessionManager Started.", "SessionManager Stoped."});
}

TEST_F(StartupTest, AFrameworkLineBelowTheLoggersLevelFormatsAndAllocatesNothing) {
  IComponentFactory* factory = nullptr;
  ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &factory), S_OK);
  const std::string text(300, 'f');  // longer than any small-string buffer
  // Counting begins after the long text is built, so that its own allocation is left out.
  const testsupport::AllocationCount count;
  for (int i = 0; i < 100; ++i) {
    FrameLog(Corvalink::LOG_LEVEL_INFO, __FILE__, __LINE__, "filtered %d %s", i, text.c_str());
  }
  EXPECT_EQ(count.Made(), 0u);
  // The logging call has to stay on the very next line. Anything put between the two, even a
  // comment, makes the expected number wrong.
  const int keptLine = __LINE__ + 1;
  FRAME_LOG("kept %d %s", 7, text.c_str());
  factory->Release();
  UnloadFrameWork();

  const std::string gantrel = ReadLoggerFiles(work / "log", "Gantrel", true);
  EXPECT_EQ(Count(gantrel, "filtered"), 0u);
  // File name, line number, message and line end are matched as one piece. The message was passed
  // without a line end, so the "\r\n" is added on the way to the file.
  EXPECT_EQ(Count(gantrel, "StartupTest.cpp " + std::to_string(keptLine) + "] kept 7 " + text + "\r\n"), 1u);
}

TEST_F(StartupTest, AMissingWorkFolderSendsTheLogsToTheUsersLogRoot) {
  // The path lies inside the test's own folder but is never created.
  const std::string missing = work / "not-there";
  IComponentFactory* factory = nullptr;
  ASSERT_EQ(InitFrameWorkForApp(false, nullptr, std::wstring(missing.begin(), missing.end()).c_str(), &factory), S_OK);
  factory->Release();
  UnloadFrameWork();
  EXPECT_FALSE(std::filesystem::exists(missing));
  // The search covers the whole home folder, so the check does not depend on which subfolder the
  // log root is.
  EXPECT_NE(ReadLoggerFiles(home.path(), "Gantrel", true).find("InitFrameWork::Framework init success."),
            std::string::npos);
}

// One start that is made to fail: the step, the result the caller must get, and the progress the
// log must show.
struct FailedStep {
  FrameStartupStep step;
  HRESULT result;
  const char* lastLine;  // the last start-up line written before the step
};

TEST_F(StartupTest, AFailedStepLeavesACleanlyReleasedFramework) {
  // The last two rows share a line because a normal start logs nothing between the address list
  // and the final success.
  const FailedStep cases[] = {
      {FrameStartupStep::kMemoryAllocator, E_OUTOFMEMORY, "InitFrameWork::Finish load components."},
      {FrameStartupStep::kNetwork, E_UNEXPECTED, "InitFrameWork::Finish init memory allocator."},
      {FrameStartupStep::kAddressList, E_UNEXPECTED, "InitFrameWork::Finish init network,runserver = 0."},
      {FrameStartupStep::kTimerManager, E_UNEXPECTED, "InitFrameWork::Finish init IPList."},
      {FrameStartupStep::kSessionManager, E_NOINTERFACE, "InitFrameWork::Finish init IPList."},
  };
  for (const FailedStep& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    // A new folder for each case keeps the lines of one case from satisfying the checks of the
    // next.
    testsupport::TempDir folder;
    const std::wstring wideFolder(folder.path().begin(), folder.path().end());
    SetFrameStartupFaultForTest(c.step);
    IComponentFactory* factory = nullptr;
    EXPECT_EQ(InitFrameWorkForApp(false, L"Corvalink", wideFolder.c_str(), &factory), c.result);
    EXPECT_EQ(factory, nullptr);
    EXPECT_FALSE(IsFrameWorkLoaded());
    // No unload has been called yet, so the failed start itself must have released everything it
    // had built.
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
    EXPECT_FALSE(FrameLogCenterHeld());

    const std::string gantrel = ReadLoggerFiles(folder / "log", "Gantrel", true);
    EXPECT_NE(gantrel.find(c.lastLine), std::string::npos);
    EXPECT_EQ(gantrel.find("Framework init success"), std::string::npos);
    // This is the last line of a normal release, so finding it shows that the clean-up ran to its
    // end with the logger still working.
    EXPECT_NE(gantrel.find("ReleaseFrameWork::released log center."), std::string::npos);

    // Nothing of the failed attempt stands in the way of the next one.
    SetFrameStartupFaultForTest(FrameStartupStep::kNone);
    // The retry uses the same folder and therefore has to come after the log was read; its success
    // line would break the check above.
    ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", wideFolder.c_str(), &factory), S_OK);
    factory->Release();
    UnloadFrameWork();
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  }
}

TEST_F(StartupTest, NullSearchPathStartsNothing) {
  IComponentFactory* factory = nullptr;
  EXPECT_EQ(LoadFrameWork(false, nullptr, nullptr, &factory), E_INVALIDARG);
  EXPECT_FALSE(IsFrameWorkLoaded());
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  // Without a usable work folder the logs would go below the home folder, so that is where nothing
  // may appear.
  EXPECT_TRUE(ReadLoggerFiles(home.path(), "Gantrel", true).empty());
}

TEST_F(StartupTest, LogCentreLoggersOfSeveralModulesAreAllLetGo) {
  IComponentFactory* factory = nullptr;
  ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &factory), S_OK);
  // The framework's "Gantrel" and the session manager's "KQNet".
  EXPECT_EQ(FrameLogCenterUserCount(), 2);

  Corvalink::ILogMgr* mgr = nullptr;
  uint64_t handles[3] = {};
  const char* names[3] = {"ModuleA", "ModuleB", "ModuleC"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(FrameOpenLogCenterLogger(factory, names[i], 1, &mgr, &handles[i]), S_OK);
    EXPECT_NE(mgr, nullptr);
    EXPECT_NE(handles[i], 0u);
  }
  // The two loggers of the framework plus the three opened here.
  EXPECT_EQ(FrameLogCenterUserCount(), 5);
  // Both refused calls are given handles[0], which still belongs to ModuleA. They must leave it
  // alone, or the loop below could not close that logger and the count would not return to 2.
  EXPECT_EQ(FrameOpenLogCenterLogger(nullptr, "X", 1, &mgr, &handles[0]), E_FAIL);
  EXPECT_EQ(FrameOpenLogCenterLogger(factory, nullptr, 1, &mgr, &handles[0]), E_FAIL);
  for (uint64_t handle : handles) EXPECT_EQ(FrameCloseLogCenterLogger(handle), 0);
  EXPECT_EQ(FrameLogCenterUserCount(), 2);
  EXPECT_TRUE(FrameLogCenterHeld());

  // Text loggers come from the framework's allocator.
  IWLog* log = nullptr;
  EXPECT_EQ(FrameCreateLogger(factory, L"ModuleText", 3, WLOG_OUTPUT_FILE, &log), S_OK);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(FrameReleaseLogger(log), 0);
  EXPECT_EQ(FrameCreateLogger(nullptr, L"ModuleText", 3, WLOG_OUTPUT_FILE, &log), E_FAIL);
  EXPECT_EQ(FrameCreateModuleLogger(factory, L"Modules", 3, WLOG_OUTPUT_FILE), S_OK);
  // A null factory is accepted here, unlike in FrameCreateLogger above: by now the module logger
  // exists.
  EXPECT_EQ(FrameCreateModuleLogger(nullptr, L"Modules", 3, WLOG_OUTPUT_FILE), S_OK);

  factory->Release();
  UnloadFrameWork();
  EXPECT_FALSE(FrameLogCenterHeld());
  // The test never releases the module logger, so the framework's release has to clear it.
  IWLog* module = FrameGetModuleLogger();
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
}

// The close function takes no arguments, so the handle and the run count are shared with the test
// through these globals.
uint64_t g_leftOpen = 0;
int g_closeRuns = 0;
void CloseLeftOpen() {
  ++g_closeRuns;
  FrameCloseLogCenterLogger(g_leftOpen);
  g_leftOpen = 0;
}

// A module of this program is never asked to unload, so the loggers it keeps open must
// not hold the released framework's log centre into the next start.
TEST_F(StartupTest, LoggersLeftOpenDoNotOutliveTheFramework) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    IComponentFactory* factory = nullptr;
    ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", WorkFolder().c_str(), &factory), S_OK);
    Corvalink::ILogMgr* mgr = nullptr;
    ASSERT_EQ(FrameOpenLogCenterLogger(factory, "ModuleClosed", 1, &mgr, &g_leftOpen), S_OK);
    FrameCloseAtFrameworkRelease(&CloseLeftOpen);
    // Registered twice on purpose: the run count of 1 below shows that a repeated function is
    // called once.
    FrameCloseAtFrameworkRelease(&CloseLeftOpen);
    uint64_t forgotten = 0;  // a module that registered no close
    ASSERT_EQ(FrameOpenLogCenterLogger(factory, "ModuleForgot", 1, &mgr, &forgotten), S_OK);
    // The framework's own two, ModuleClosed and ModuleForgot.
    EXPECT_EQ(FrameLogCenterUserCount(), 4);
    g_closeRuns = 0;
    factory->Release();
    UnloadFrameWork();
    EXPECT_EQ(g_closeRuns, 1);
    EXPECT_EQ(g_leftOpen, 0u);
    EXPECT_FALSE(FrameLogCenterHeld());
    // Zero includes ModuleForgot, whose handle nobody closed: the release drops such users too.
    EXPECT_EQ(FrameLogCenterUserCount(), 0);
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  }
}

}  // namespace
