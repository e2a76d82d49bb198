// The application components over the real framework (libGantrel32.so beside kqcore)
// with the stand-in modules and the web request module, and over a framework library
// whose factory refuses every service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/moduletable.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "tests/winmeetingcore/PumpKit.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/EntranceServer.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/standins/DatabaseManager.h"
#include "windows/client/standins/StandinModule.h"

namespace appconfigtest {
namespace {

using meetingcore::AppComponent;
using meetingcore::AppConfig;

// A module of the settings database alone: a start-up without the pump factory.
const ComponentClassEntry kDatabaseOnlyClasses[] = {
    {"DatabaseManager", &meetingcore::CLSID_DatabaseManager, nullptr, &standins::DatabaseManager::CreateInstance},
};
using DatabaseOnlyClasses = FrameClassTable<kDatabaseOnlyClasses>;
// Binds the Get and Create entry points of the one-class table, so a framework started with this
// module can make the settings database but knows no class for the message pump factory.
HRESULT DatabaseOnlyFill(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, DatabaseOnlyClasses::Get, DatabaseOnlyClasses::Create);
}

// Sets the modules that the next framework start loads, so it has to run before Start. The
// destructor of ComponentKit empties the list again, which is why a test that builds a kit per row
// calls this once per row.
void UseModules(bool withPumps) {
  if (withPumps) {
    const ModuleFillEntry modules[] = {&standins::StandinFillModuleTable, &webrequest::WebRequestFillModuleTable};
    FrameSetStartupModules(modules);
  } else {
    const ModuleFillEntry modules[] = {&DatabaseOnlyFill};
    FrameSetStartupModules(modules);
  }
}

// Looks for the library's file name in the kernel's list of this process's mappings. The tests
// call it after Release to prove that the library was really unloaded, which null pointers in the
// component would not show. It compares the name alone, not the folder the library came from.
bool FrameworkMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libGantrel32.so") != std::string::npos;
}

// A configuration with its folders in a fresh folder, components over it, and every
// log line of the client kept.
struct ComponentKit {
  // All three folders share one root, so the settings database lies directly in the temporary
  // folder unless a product configuration names a user data subfolder. A test that wants another
  // document folder sets it before Init, which opens the database there.
  ComponentKit() {
    wincoretest::VirtualProcessLoop();
    const std::wstring root = Wide(dir.path());
    config.SetDataFolder(root.c_str());
    config.SetTempFolder(root.c_str());
    config.SetDocFolder(root.c_str());
  }
  // Empties the process-wide module list so that the next test does not inherit this one's choice.
  // This body runs before the members below are destroyed.
  ~ComponentKit() { FrameSetStartupModules({}); }
  // Returns the component's own result, 1 on success. The default loads the real framework; a row
  // that needs the refusing factory passes the other folder.
  int Start(const char* framework = FRAMEWORK_DIR) {
    return component.StartFramework(Wide(framework).c_str(), Wide(dir.path()).c_str());
  }
  // Runs a statement on the database in the root folder. The statement stands in double quotes on
  // the shell line, so SQL's single quotes pass unchanged, while each double quote inside JSON
  // must reach the shell with a backslash before it. The tables exist only once Init has opened
  // the database.
  std::string Sql(const std::string& statement) {
    return testsupport::ShellOutput("sqlite3 '" + (dir / standins::kSettingsDatabaseName) + "' \"" + statement + "\"");
  }

  // The order of these members matters. The component takes the address of the configuration, so
  // the configuration must be built first. Destruction runs in reverse: component, configuration,
  // folder, and the log recorder last, so it can still receive lines while the others go down.
  wincoretest::ClientLogRecorder log;
  testsupport::TempDir dir;
  AppConfig config;
  AppComponent component{&config};
};

class Handler final : public commonutil::IMsgHandler {
 public:
  // The handler owns the message it is given and releases it, so the value is copied out first;
  // reading it after the release would touch memory that may be gone.
  bool HandleProcess(commonutil::Message* message) override {
    seen.push_back(message->value1);
    commonutil::ReleaseMessage(message);
    return true;
  }
  std::vector<uint64_t> seen;
};

// Takes one component through its whole life in order: calls before the framework is there, start,
// Init, the device step, use of what was made, and two releases. Each stage relies on the state
// the one before it left, so the blocks cannot be reordered.
TEST(AppComponent, StartsServesAndReleases) {
  UseModules(true);
  ComponentKit kit;
  AppComponent& c = kit.component;
  EXPECT_EQ(c.Init(), 0) << "nothing to start without the framework";
  EXPECT_EQ(c.InitDeviceFeature(), 0) << "no pump yet";
  EXPECT_EQ(c.GetConfigChannel(), nullptr);
  EXPECT_EQ(c.GetEntranceServer(), nullptr) << "no pump yet";

  ASSERT_EQ(kit.Start(), 1);
  EXPECT_EQ(kit.log.CountContaining("FWInitFrameWorkFromPath "), 1u);
  ASSERT_EQ(c.Init(), 1);
  EXPECT_NE(c.GetNetwork(), nullptr);
  EXPECT_NE(c.GetSessionManager(), nullptr);
  EXPECT_NE(c.GetMsgPumpFactory(), nullptr);
  ASSERT_NE(c.GetLocalSettings(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(kit.dir / standins::kSettingsDatabaseName));
  EXPECT_EQ(c.GetAVDevice(), nullptr) << "made by InitDeviceFeature";
  meetingcore::EntranceServer* entrance = c.GetEntranceServer();
  ASSERT_NE(entrance, nullptr) << "made on the application pump";
  EXPECT_EQ(c.GetEntranceServer(), entrance);
  // These components are not the application's: the query opens its session with theirs.
  ASSERT_TRUE(entrance->SetEntranceServerInfo(L"127.0.0.1", 9));
  EXPECT_EQ(entrance->Connect(), meetingcore::LPE_NONE);
  // A session id exists from Connect until Cancel. The test waits for no connection result, so
  // nothing has to listen on the port.
  EXPECT_NE(entrance->SessionId(), 0);
  entrance->Cancel();
  EXPECT_EQ(entrance->SessionId(), 0);

  // No device module is started here: the AV device layer is made but its components
  // are not, so the step answers failure, on a second call too, and the feature
  // channel is made all the same.
  EXPECT_EQ(c.InitDeviceFeature(), 0);
  meetingcore::ConfigChannel* channel = c.GetConfigChannel();
  ASSERT_NE(channel, nullptr);
  meetingcore::ILocalAVDevice* devices = c.GetAVDevice();
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(c.InitDeviceFeature(), 0);
  EXPECT_EQ(c.GetConfigChannel(), channel) << "a second call makes nothing new";
  EXPECT_EQ(c.GetAVDevice(), devices);
  // InitDeviceFeature has run three times by now, once before the pump existed and twice after
  // Init, yet the line appears once: the later call repeats the failure answer without trying to
  // make the components again.
  EXPECT_EQ(kit.log.CountContaining("Create AVEnv Component Failed."), 1u);
  EXPECT_EQ(c.GetAVMonitorData(), nullptr) << "an empty AV environment holder";
  EXPECT_EQ(channel->Set("k", "v"), 1) << "the channel reaches the framework's centre";

  webrequest::IWebRequest* web = c.GetWebRequest();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(c.GetWebRequest(), web);

  meetingcore::AppDeviceInfo info;
  info.cpuModel = L"Test CPU";
  info.camaraModel = L"Cam A;";
  EXPECT_EQ(c.EnableDevice(info), 1);
  EXPECT_NE(c.GetAudioTest(), nullptr);
  EXPECT_EQ(devices->GetAudioDevice(), nullptr) << "the layer's operations are inert";
  EXPECT_EQ(kit.config.GetDeviceInfoRef()->cpuModel, L"Test CPU");
  // The layer has no device: the names are what it lists, nothing.
  meetingcore::AppDeviceInfo names = info;
  // The record starts as a copy of info, with "Cam A;" in the camera field. An empty field
  // afterwards therefore shows that the call overwrites old names even when there is nothing to
  // list.
  c.CollectDeviceNames(&names);
  EXPECT_EQ(names.camaraModel, L"");
  EXPECT_EQ(names.microphone, L"");
  char value[32] = {};
  // Goes in as the size of the buffer, so it must be set before the call.
  uint32_t length = sizeof value;
  ASSERT_TRUE(channel->GetPropertyValue("cpuModel", value, &length));
  EXPECT_STREQ(value, "Test CPU");
  EXPECT_FALSE(c.OnDeviceChanged(nullptr, 1));

  // The main pump delivers on the thread that pumps the main loop.
  Handler handler;
  ASSERT_TRUE(c.GetAppMsgPump()->MapHandler(9, &handler));
  ASSERT_TRUE(c.GetAppMsgPump()->PostMsg(9, 9, 77, 0, nullptr));
  // Runs the posted message on this thread. The handler has to be mapped before the post, and the
  // check of its recorded value, 77, belongs after this call.
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(handler.seen, std::vector<uint64_t>{77});

  EXPECT_EQ(c.Release(), 1);
  EXPECT_EQ(kit.log.CountContaining("AppComponent Will Release Log And Release Framework."), 1u);
  EXPECT_FALSE(FrameworkMapped());
  EXPECT_EQ(c.GetLocalSettings(), nullptr);

  // A second release writes only its entry line.
  SetClientLogBinding(&kit.log, 1);
  // The recorder was bound again just above so that lines written after the first release still
  // reach it. The count is taken before the second call, so the size check proves that exactly one
  // line was added.
  const size_t before = kit.log.Lines().size();
  EXPECT_EQ(c.Release(), 1);
  const std::vector<std::string> lines = kit.log.Lines();
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), "meetingcore::AppComponent::Release()\n");
}

TEST(AppComponent, EachFailingStartStepLogsItsOwnLineOnce) {
  const char* const kStepLines[] = {
      "QueryInterface IID_IWNetwork failed,hr = ",     "CreateComponent CLSID_SessionManager2 failed,hr = ",
      "CreateComponent CLSID_DatabaseManager failed,hr = ", "Start database manager failed,hr=",
      "CreateComponent CLSID_MsgPumpFactory failed,hr = ", "Create app msg pump failed",
  };
  // Each row breaks one step of Init and names the line expected for it. The last row gives only
  // the first hex digit of the result: a failing HRESULT has its top bit set, so the 8 shows a
  // failure without fixing the exact code.
  const struct {
    const char* behaviour;
    const char* framework;
    bool withPumps;
    bool docIsAFile;
    const char* line;
  } rows[] = {
      {"a network service refused", REFUSING_FRAMEWORK_DIR, true, false,
       "QueryInterface IID_IWNetwork failed,hr = 80004002"},
      {"the database refused", FRAMEWORK_DIR, true, true, "Start database manager failed,hr=80004005"},
      {"the pump factory missing", FRAMEWORK_DIR, false, false, "CreateComponent CLSID_MsgPumpFactory failed,hr = 8"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.behaviour);
    UseModules(row.withPumps);
    ComponentKit kit;
    // A plain file stands where the document folder should be, so no database can be created
    // beneath it. The path must be replaced before Init, which is where the database is started.
    if (row.docIsAFile) {
      testsupport::WriteFile(kit.dir / "doc", "");
      kit.config.SetDocFolder(Wide(kit.dir / "doc").c_str());
    }
    ASSERT_EQ(kit.Start(row.framework), 1);
    EXPECT_EQ(kit.component.Init(), 0);
    EXPECT_EQ(kit.log.CountContaining(row.line), 1u);
    // Adds up the lines of all six steps. The refused network row, for example, gives 1 + 0 + 0 +
    // 0 + 0 + 0; a sum of 2 would mean that Init went on after its first failure.
    size_t failures = 0;
    for (const char* line : kStepLines) failures += kit.log.CountContaining(line);
    EXPECT_EQ(failures, 1u) << "the start stops at the first failure";
    // A start that failed halfway must still refuse the device step, and must still release fully
    // and unload the library.
    EXPECT_EQ(kit.component.InitDeviceFeature(), 0);
    EXPECT_EQ(kit.component.Release(), 1);
    EXPECT_FALSE(FrameworkMapped());
  }
}

TEST(AppComponent, ReloadFeatureLoadsDefaultsThenStoredEntries) {
  UseModules(true);
  ComponentKit kit;
  WriteProductConfig(kit.dir / "config.data",
                     "<AppCustomParam>"
                     "<Param Name=\"DefaultNetFeature\" Value='[{\"code\":\"a\",\"value\":\"default\"},"
                     "{\"code\":\"b\",\"value\":\"default\"},{\"code\":\"svc.token\",\"value\":\"dflt-s3cr3t\"}]'/>"
                     "<Param Name=\"DefaultLocalFeature\" Value='{\"l\":[{\"value\":\"default\",\"conditions\":{}}],"
                     "\"m\":[{\"value\":\"default\",\"conditions\":{}}]}'/>"
                     "<Param Name=\"UserDataDirName\" Value=\"/u/\"/>"
                     "</AppCustomParam>");
  ASSERT_TRUE(kit.config.LoadProductConfig(Wide(kit.dir / "config.data").c_str()));
  // The configured "/u/" is joined to the document folder, so this folder has to exist before Init
  // opens the database in it.
  std::filesystem::create_directories(kit.dir / "u");
  ASSERT_EQ(kit.Start(), 1);
  ASSERT_EQ(kit.component.Init(), 1);
  EXPECT_EQ(kit.component.InitDeviceFeature(), 0) << "no AV device layer yet";
  ASSERT_NE(kit.component.GetConfigChannel(), nullptr);
  meetingcore::ConfigChannel* channel = kit.component.GetConfigChannel();
  meetingcore::ISettingsStore* store = kit.component.GetLocalSettings();
  ASSERT_NE(store, nullptr);
  auto net = [&](const char* key) {
    char buffer[64] = {};
    return channel->Get(key, buffer, sizeof buffer) ? std::string(buffer) : std::string("<none>");
  };
  auto local = [&](const char* key) {
    char buffer[64] = {};
    return channel->LocalGet(key, buffer, sizeof buffer) ? std::string(buffer) : std::string("<none>");
  };

  channel->Set("kept", "1");
  // The second argument selects the local features and the third the net features. With neither
  // selected the call answers 0 and leaves the channel as it was; with net selected, entries set
  // by hand are cleared before loading.
  EXPECT_EQ(kit.component.ReloadFeature(store, 0, 0), 0);
  EXPECT_EQ(net("kept"), "1") << "both flags false clear nothing";

  // Nothing stored yet: the defaults alone.
  EXPECT_EQ(kit.component.ReloadFeature(store, 1, 1), 1);
  EXPECT_EQ(net("kept"), "<none>");
  EXPECT_EQ(net("a"), "default");
  EXPECT_EQ(local("l"), "default");

  const std::filesystem::path db = std::filesystem::path(kit.dir / "u") / standins::kSettingsDatabaseName;
  ASSERT_TRUE(std::filesystem::exists(db)) << "the database lives in the document folder";
  // Stores entries for address e.example and company 5, which the two settings make current. The
  // row for company 6 carries a value for "b" that must not load, so "b" keeps its default below.
  // The sets are laid over each other: "a" is in both and ends as stored, and "c.password" comes
  // from the store alone.
  testsupport::ShellOutput("sqlite3 '" + db.string() +
                           "' \"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', 'e.example');"
                           "INSERT INTO settings(key, int_value) VALUES ('App.Net.Feature.Company.Id', 5);"
                           "INSERT INTO local_feature VALUES ('e.example', '{\\\"l\\\":[{\\\"value\\\":\\\"stored\\\","
                           "\\\"conditions\\\":{}}]}');"
                           "INSERT INTO net_feature VALUES ('e.example', 5, '[{\\\"code\\\":\\\"a\\\",\\\"value\\\":"
                           "\\\"stored\\\"},{\\\"code\\\":\\\"c.password\\\",\\\"value\\\":\\\"st-s3cr3t\\\"}]'),"
                           " ('e.example', 6, '[{\\\"code\\\":\\\"b\\\",\\\"value\\\":\\\"other company\\\"}]');\"");
  EXPECT_EQ(kit.component.ReloadFeature(store, 1, 1), 1);
  EXPECT_EQ(net("a"), "stored") << "a stored entry wins";
  EXPECT_EQ(net("b"), "default");
  EXPECT_EQ(net("c.password"), "st-s3cr3t");
  EXPECT_EQ(local("l"), "stored");
  EXPECT_EQ(local("m"), "default");

  // Net only: the local values stay.
  channel->Set("extra", "x");
  EXPECT_EQ(kit.component.ReloadFeature(store, 0, 1), 1);
  EXPECT_EQ(net("extra"), "<none>");
  EXPECT_EQ(local("l"), "stored");
  // Without a store the defaults alone come back.
  EXPECT_EQ(kit.component.ReloadFeature(nullptr, 0, 1), 1);
  EXPECT_EQ(net("a"), "default");

  // The searched marker is part of both the default value of "svc.token" and the stored value of
  // "c.password", so one search covers both loading paths.
  for (const std::string& line : kit.log.Lines()) {
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  }
  EXPECT_EQ(kit.component.Release(), 1);
}

TEST(AppComponent, AnEmptyDefaultAndNoStoredEntryStillAnswerOne) {
  UseModules(true);
  ComponentKit kit;
  ASSERT_EQ(kit.Start(), 1);
  ASSERT_EQ(kit.component.Init(), 1);
  // The store is already there after Init, but the channel is made by InitDeviceFeature, so a
  // reload before that step has nowhere to put its values.
  EXPECT_EQ(kit.component.ReloadFeature(kit.component.GetLocalSettings(), 1, 1), 0) << "no channel yet";
  EXPECT_EQ(kit.component.InitDeviceFeature(), 0) << "no AV device layer yet";
  ASSERT_NE(kit.component.GetConfigChannel(), nullptr);
  EXPECT_EQ(kit.component.ReloadFeature(kit.component.GetLocalSettings(), 1, 1), 1);
  EXPECT_EQ(kit.log.CountContaining("load app default"), 0u);
  EXPECT_EQ(kit.component.Release(), 1);
}

// Entries stored for the empty entrance address are loaded only when the address is
// empty, not when it is too long to read.
TEST(AppComponent, StoredFeaturesFollowTheEntranceAddress) {
  // The address is pasted into the INSERT as an SQL expression, so plain texts bring their own
  // quotes, and printf builds a text of 600 letters inside SQLite.
  const struct {
    const char* address;  // SQL expression
    const char* expected;
  } rows[] = {
      {"''", "empty-address"},
      {"printf('%.600c', 'a')", "<none>"},
      {"'e.example'", "<none>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    UseModules(true);
    ComponentKit kit;
    ASSERT_EQ(kit.Start(), 1);
    ASSERT_EQ(kit.component.Init(), 1);
    kit.component.InitDeviceFeature();
    meetingcore::ConfigChannel* channel = kit.component.GetConfigChannel();
    ASSERT_NE(channel, nullptr);
    // The features are stored under the empty address and company 0, and no company id is set.
    // Only the first row's address matches them; the 600-letter one must not be taken for empty
    // just because it could not be read.
    kit.Sql(std::string("INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', ") + row.address +
            ");INSERT INTO net_feature VALUES ('', 0, '[{\\\"code\\\":\\\"n\\\",\\\"value\\\":"
            "\\\"empty-address\\\"}]');"
            "INSERT INTO local_feature VALUES ('', '{\\\"l\\\":[{\\\"value\\\":\\\"empty-address\\\","
            "\\\"conditions\\\":{}}]}');");
    ASSERT_EQ(kit.component.ReloadFeature(kit.component.GetLocalSettings(), 1, 1), 1);
    char buffer[64] = {};
    EXPECT_EQ(channel->Get("n", buffer, sizeof buffer) ? std::string(buffer) : "<none>", row.expected);
    char local[64] = {};
    EXPECT_EQ(channel->LocalGet("l", local, sizeof local) ? std::string(local) : "<none>", row.expected);
    EXPECT_EQ(kit.component.Release(), 1);
  }
}

TEST(AppComponent, TheApplicationObjectHoldsConfigurationAndComponents) {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  EXPECT_EQ(meetingcore::KQApplication::GetInstance(), app);
  EXPECT_EQ(app->GetAppConfig(), &app->Config());
  EXPECT_EQ(app->GetAppComponent(), &app->Component());
  EXPECT_EQ(app->GetAppConfig()->GetLanguage(), 2052);
  // Ends the shared instance so that later tests do not meet its state; the pointer above must not
  // be used after this.
  meetingcore::KQApplication::DestroyInstance();
}

// Texts whose characters take three bytes each load whole, defaults and stored entries.
TEST(AppComponent, FeatureTextsOfWideCharactersLoadWhole) {
  UseModules(true);
  ComponentKit kit;
  std::string name;
  // Makes 100 characters of three bytes, 300 bytes in all. A length counted in characters where
  // bytes are needed would cut the text to a third.
  for (int i = 0; i < 100; ++i) name += "\xE4\xBC\x9A";
  WriteProductConfig(kit.dir / "config.data",
                     "<AppCustomParam><Param Name=\"DefaultLocalFeature\" Value='{\"l\":[{\"value\":\"" + name +
                         "\",\"conditions\":{}}]}'/><Param Name=\"UserDataDirName\" Value=\"/w/\"/></AppCustomParam>");
  ASSERT_TRUE(kit.config.LoadProductConfig(Wide(kit.dir / "config.data").c_str()));
  std::filesystem::create_directories(kit.dir / "w");
  ASSERT_EQ(kit.Start(), 1);
  ASSERT_EQ(kit.component.Init(), 1);
  EXPECT_EQ(kit.component.InitDeviceFeature(), 0) << "no AV device layer yet";
  ASSERT_NE(kit.component.GetConfigChannel(), nullptr);
  // Kit's Sql helper opens the database in the root folder, but this configuration moves it to
  // "w", so the command is written out here.
  testsupport::ShellOutput("sqlite3 '" + (kit.dir / "w/") + standins::kSettingsDatabaseName +
                           "' \"INSERT INTO net_feature VALUES ('', 0, '[{\\\"code\\\":\\\"n\\\",\\\"value\\\":\\\"" + name +
                           "\\\"}]');\"");
  ASSERT_EQ(kit.component.ReloadFeature(kit.component.GetLocalSettings(), 1, 1), 1);
  meetingcore::ConfigChannel* channel = kit.component.GetConfigChannel();
  // Has to hold all 300 bytes and the terminator; the 64 bytes used in the other tests would be
  // too few.
  char buffer[512] = {};
  ASSERT_EQ(channel->Get("n", buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), name);
  ASSERT_EQ(channel->LocalGet("l", buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), name);
  EXPECT_EQ(kit.component.Release(), 1);
}

// Under the sanitizer build nothing made by a cycle outlives it.
// AddressSanitizer finds a leak or a late access in any cycle and multiplies each
// framework start severalfold: ten cycles there. CI's plain stage runs the fifty
// (tests/stages.cmake, FULLCOUNT).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStartCycles = 10;
#else
constexpr int kStartCycles = 50;
#endif

// One kit serves all the cycles, so the same component must be able to start again after each
// release, with its configuration and folder unchanged.
TEST(AppComponent, FiftyStartAndReleaseCyclesLeaveNothingBehind) {
  UseModules(true);
  ComponentKit kit;
  for (int cycle = 0; cycle < kStartCycles; ++cycle) {
    ASSERT_EQ(kit.Start(), 1) << cycle;
    ASSERT_EQ(kit.component.Init(), 1) << cycle;
    EXPECT_EQ(kit.component.InitDeviceFeature(), 0) << "no AV device layer yet";
  ASSERT_NE(kit.component.GetConfigChannel(), nullptr);
    ASSERT_NE(kit.component.GetWebRequest(), nullptr);
    ASSERT_EQ(kit.component.Release(), 1);
    // Binds the recorder again after each release, ready for the lines of the next cycle.
    SetClientLogBinding(&kit.log, 1);
  }
  // Checked once after the last release: the library must be unmapped and the log centre no longer
  // held.
  EXPECT_FALSE(FrameworkMapped());
  EXPECT_FALSE(FrameLogCenterHeld());
}

}  // namespace
}  // namespace appconfigtest
