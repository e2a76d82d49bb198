// The default data prepared at each start, over the settings store on SQLite, checked
// and seeded with the sqlite3 program.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/CaptureResolutionTable.h"
#include "windows/client/shell/DeviceSerialNumber.h"
#include "windows/client/shell/KQAppDefaultData.h"
#include "windows/client/standins/DatabaseManager.h"

namespace shelltest {
namespace {

// A store in a folder of its own and a configuration of the given product.
class DefaultDataKit {
 public:
  // Starts a real settings store in the kit's own folder and fills in the configuration, but runs
  // none of the default data step: a test seeds rows with Sql first and then calls Run.
  explicit DefaultDataKit(const std::wstring& productId = L"KQD100", const std::wstring& version = L"3.23.1.7") {
    HRESULT hr = E_FAIL;
    m_object = standins::DatabaseManager::CreateInstance(nullptr, nullptr, &hr);
    m_object->NonDelegatingQueryInterface(meetingcore::IID_IDatabaseManager, reinterpret_cast<void**>(&m_manager));
    // Widens the path byte by byte, which is right only while the folder's path is ASCII.
    const std::wstring folder(m_dir.path().begin(), m_dir.path().end());
    EXPECT_EQ(m_manager->Start(folder.c_str(), version.c_str()), S_OK);
    meetingcore::ProductInfo info;
    info.strProductID = productId;
    info.strVersion = version;
    config.SetProductInfo(info);
    // The resolution table belongs to the process, not to the kit, so it is reset here and in the
    // destructor; otherwise a share-dongle test would leave its table to the next one.
    meetingcore::ResetCaptureResolutionTable();
  }
  // The body runs before the members are destroyed, so the store is released while its folder
  // still exists.
  ~DefaultDataKit() {
    m_manager->Release();
    meetingcore::ResetCaptureResolutionTable();
    // The serial sources are process-wide too, and a test may have pointed them into this kit's
    // folder.
    SetSerialSources(SerialSources{});
  }
  meetingcore::ISettingsStore* store() { return m_manager->GetStore(); }
  // The statement stands between double quotes in a shell command: SQL literals in single quotes
  // pass through, but a double quote, a dollar sign or a backtick would be taken by the shell. The
  // answer has one line per row, columns parted by "|".
  std::string Sql(const std::string& statement) {
    return testsupport::ShellOutput("sqlite3 '" + (m_dir / standins::kSettingsDatabaseName) + "' \"" + statement +
                                    "\"");
  }
  // A missing row gives "", while a row with empty or NULL text gives "\n", so the two can be told
  // apart.
  std::string Setting(const std::string& key) {
    return Sql("SELECT text_value FROM settings WHERE key='" + key + "'");
  }
  std::string OverlayRows() { return Sql("SELECT count(*) FROM video_osd"); }
  bool Run() { return InitAppDefaultData(&config, store()); }
  // sqlite3 holds the database with an exclusive transaction for the seconds given,
  // from when this returns.
  std::unique_ptr<testsupport::ChildProcess> HoldExclusive(int seconds) {
    // The marker is not removed afterwards, so a second call on the same kit would find it and
    // return before the database is held. Call this once per kit.
    const std::string held = m_dir / "held";
    // sqlite3 takes its input in order, so the marker file appears only after BEGIN EXCLUSIVE was
    // processed. The sleep holds the pipe open between the two statements, and with it the
    // transaction.
    const std::string script = "(echo 'BEGIN EXCLUSIVE;'; echo \".shell touch '" + held + "'\"; sleep " +
                               std::to_string(seconds) + "; echo 'COMMIT;') | sqlite3 '" +
                               (m_dir / standins::kSettingsDatabaseName) + "'";
    auto holder = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{"sh", "-c", script},
                                                              m_dir / "sqlite3.out");
    // Polls for up to about five seconds (500 times 10 ms), so that the caller does not start its
    // own step before the lock is taken.
    for (int i = 0; i < 500 && !std::filesystem::exists(held); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(held)) << "sqlite3 did not take the database";
    return holder;
  }
  std::string path(const std::string& name) const { return m_dir / name; }

  meetingcore::AppConfig config;

 private:
  testsupport::TempDir m_dir;
  FRAMEWORKSDK::INonDelegatingUnknown* m_object = nullptr;
  meetingcore::IDatabaseManager* m_manager = nullptr;
};

TEST(DefaultData, AFirstStartWritesAnIdTheVersionAndTheOverlayRecordAndTakesNoLastValue) {
  DefaultDataKit kit;
  kit.Run();
  const std::string id = kit.Setting("App.Device.ID");
  // A random (version 4) UUID in braces and lower case: the third group starts with 4, the fourth
  // with 8, 9, a or b. The final newline is sqlite3's.
  EXPECT_TRUE(std::regex_match(id, std::regex("\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}\n")))
      << id;
  EXPECT_EQ(kit.Setting("App.Version"), "3.23.1.7\n");
  EXPECT_EQ(kit.Sql("SELECT entry, position, font_size, color FROM video_osd ORDER BY entry"),
            "0|1|9|16777215\n1|2|12|16777215\n2|4|12|16750385\n");
  const AppDefaultDataRecord* last = kit.config.GetLastStartupRef();
  EXPECT_FALSE(last->audioOn);
  EXPECT_EQ(last->userId, 0u);
  EXPECT_EQ(last->proxyPort, 0);
  EXPECT_TRUE(last->entranceAddr.empty());
  const AVDeviceNameRecord* devices = kit.config.GetDefaultDevicesRef();
  // With no row stored, both devices follow the system.
  EXPECT_TRUE(devices->followSystemCapture);
  EXPECT_TRUE(devices->followSystemPlay);
  EXPECT_EQ(kit.config.GetProductInfoRef()->strDeviceID + L"\n", std::wstring(id.begin(), id.end()));

  // The next start keeps the id.
  DefaultDataKit again;
  // A second kit has a fresh, empty store, so the earlier start is played by seeding its id; only
  // the id is seeded.
  again.Sql("INSERT INTO settings(key, text_value) VALUES ('App.Device.ID', 'kept-id');");
  again.Run();
  EXPECT_EQ(again.Setting("App.Device.ID"), "kept-id\n");
  EXPECT_EQ(again.config.GetProductInfoRef()->strDeviceID, L"kept-id");
}

// Another process holding the database (sqlite3 with an exclusive transaction) is waited
// for; one that holds it past the store's wait makes the step fail before it writes a new
// identity, a version or the overlay record over what is stored.
TEST(DefaultData, ABusyDatabaseIsWaitedForAndNeverTakenForAnEmptyOne) {
  {
    DefaultDataKit kit;
    kit.Sql("INSERT INTO settings(key, text_value) VALUES ('App.Device.ID', 'kept-id'), ('App.Version', '3.1');");
    auto holder = kit.HoldExclusive(2);
    // Run returns true only once the transaction has ended, so the reads below find the database
    // free although the holder is still in scope.
    EXPECT_TRUE(kit.Run()) << "two seconds are within the wait";
    EXPECT_EQ(kit.Setting("App.Device.ID"), "kept-id\n");
    EXPECT_EQ(kit.Setting("App.Version"), "3.23.1.7\n");
  }
  // 300 ms is far less than the three seconds the holder keeps the lock below, so the wait runs
  // out while the database is still held.
  standins::SetSettingsBusyWaitForTest(300);
  struct {
    const char* stored;
    // The second case is the tempting one: a failed read looks much like a missing id, and taking
    // it for one would store a new identity.
    const char* what;
  } cases[] = {{"('App.Device.ID', 'kept-id'), ('App.Version', '3.1')", "identity and version stored"},
               {"('App.Version', '3.1')", "no identity stored"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DefaultDataKit kit;
    kit.Sql(std::string("INSERT INTO settings(key, text_value) VALUES ") + c.stored + ";");
    const std::string before = kit.Sql("SELECT key, text_value FROM settings ORDER BY key");
    {
      // The holder's scope closes before the rows are compared, since sqlite3 has to read the same
      // database.
      auto holder = kit.HoldExclusive(3);
      EXPECT_FALSE(kit.Run());
    }
    EXPECT_EQ(kit.Sql("SELECT key, text_value FROM settings ORDER BY key"), before);
    // Version 3.1 would normally get the overlay record, so zero rows show that the step stopped
    // early.
    EXPECT_EQ(kit.OverlayRows(), "0\n");
    EXPECT_TRUE(kit.config.GetProductInfoRef()->strDeviceID.empty());
  }
  // Puts the usual wait back for later tests. The checks above are EXPECT, not ASSERT, so a failed
  // one still reaches this line.
  standins::SetSettingsBusyWaitForTest(standins::kSettingsBusyWaitMs);
}

TEST(DefaultData, TheOverlayRecordIsWrittenForVersionsBefore3_23) {
  const struct {
    const char* stored;
    // The limit is 3.23 itself: "3.23" already counts as new enough, while "3" and an empty
    // version count as older.
    bool written;
  } cases[] = {{"3.22.9", true},  {"3", true},      {"3.23", false}, {"3.23.0.0", false},
               {"4.0", false},    {"3.x", true},    {"3.23.x", false}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    DefaultDataKit kit;
    kit.Sql(std::string("INSERT INTO settings(key, text_value) VALUES ('App.Version', '") + c.stored + "');");
    kit.Run();
    EXPECT_EQ(kit.OverlayRows(), c.written ? "3\n" : "0\n");
    EXPECT_EQ(kit.Setting("App.Version"), "3.23.1.7\n");
  }
  // A part that is empty or not all digits counts as 0, so "2x" gives 0 and not 2, and "07" gives
  // 7. By the same rule "3.x" reads as 3.0, before 3.23, and "3.23.x" as 3.23.0, which is not.
  EXPECT_EQ(ParseVersion(L"3.2x.07..9"), (std::vector<long long>{3, 0, 7, 0, 9}));
}

TEST(DefaultData, LastStartUpAndDefaultDevicesComeFromTheStore) {
  DefaultDataKit kit;
  kit.Sql(
      "INSERT INTO settings(key, text_value, int_value) VALUES"
      " ('Last.Startup.Meeting.Audio', NULL, 256), ('Last.Startup.Meeting.Video', NULL, 1),"
      " ('Last.Startup.Meeting.User', NULL, 7001), ('Last.Startup.Meeting.Room', NULL, 8002),"
      " ('Last.Startup.Proxy.Type', NULL, 2), ('Last.Startup.Proxy.Port', NULL, 1080),"
      " ('Last.Startup.Proxy.Addr', 'proxy.example', NULL), ('Last.Startup.Entrance.Addr', 'e.example', NULL),"
      " ('Last.Startup.Meeting.Time', '2026-12-16 07:00', NULL), ('User.Default.Audio.Capture', 'Mic', NULL),"
      " ('User.Default.Video.Capture', 'Cam', NULL), ('User.Last.Audio.Follow.System', NULL, 2);");
  kit.Run();
  const AppDefaultDataRecord* last = kit.config.GetLastStartupRef();
  EXPECT_FALSE(last->audioOn) << "the low byte of 256 is 0";
  EXPECT_TRUE(last->videoOn);
  EXPECT_EQ(last->userId, 7001u);
  EXPECT_EQ(last->roomId, 8002u);
  EXPECT_EQ(last->proxyType, 2);
  EXPECT_EQ(last->proxyPort, 1080);
  EXPECT_EQ(last->proxyAddr, L"proxy.example");
  EXPECT_EQ(last->entranceAddr, L"e.example");
  EXPECT_EQ(last->meetingTime, L"2026-12-16 07:00");
  const AVDeviceNameRecord* devices = kit.config.GetDefaultDevicesRef();
  EXPECT_EQ(devices->audioCapture, L"Mic");
  // No row was seeded for the playing device, so its name stays empty.
  EXPECT_EQ(devices->audioPlay, L"");
  EXPECT_EQ(devices->videoCapture, L"Cam");
  // The stored 2 turns following on for playing and off for capture; without the row both would be
  // on.
  EXPECT_FALSE(devices->followSystemCapture);
  EXPECT_TRUE(devices->followSystemPlay);
  EXPECT_FALSE(meetingcore::IsShareDongleVideo());
}

TEST(DefaultData, OnAShareDongleTerminalANewSerialEmptiesTheAccountKeys) {
  const struct {
    const char* what;
    const char* storedSerial;  // null: none stored
    bool cleared;
  } cases[] = {
      {"an unchanged serial keeps the account", "HQV123456789012", false},
      {"a new serial empties it", "HQV000000000001", true},
      {"an empty stored serial with a machine serial empties it", "", true},
      {"no stored serial empties it", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DefaultDataKit kit(L"T-KQSD1-01");
    // The serial can come only from the file written below: the sysfs root lies in the kit's
    // folder, and the firmware command names a program that does not exist.
    SerialSources sources;
    sources.sysfsRoot = kit.path("sys");
    sources.firmwareCommand = {"/nonexistent"};
    testsupport::ShellOutput("mkdir -p '" + kit.path("sys/class/dmi/id") + "'");
    testsupport::WriteFile(kit.path("sys/class/dmi/id/product_serial"), "HQV123456789012\n");
    SetSerialSources(sources);
    std::string rows =
        "INSERT INTO settings(key, text_value, int_value) VALUES ('Terminal.Userid', 'u1', NULL),"
        " ('Terminal.Number', '88', NULL), ('User.Login.Display.Name', 'Alice', NULL),"
        " ('User.Last.Audio.Follow.System', NULL, 3)";
    // Null leaves the row out, while "" stores a row with empty text; both count as a changed
    // serial.
    if (c.storedSerial) rows += std::string(", ('Terminal.SerailNumber', '") + c.storedSerial + "', NULL)";
    kit.Sql(rows + ";");
    kit.Run();
    EXPECT_EQ(kit.Setting("Terminal.SerailNumber"), "HQV123456789012\n");
    const std::string account = kit.Sql(
        "SELECT text_value FROM settings WHERE key IN ('Terminal.Userid','Terminal.Number','User.Login.Display.Name')"
        " ORDER BY key");
    // Clearing keeps the rows and empties their text, hence three blank lines; deleted rows would
    // print nothing. The order is by key: number, user id, display name.
    EXPECT_EQ(account, c.cleared ? "\n\n\n" : "88\nu1\nAlice\n");
    EXPECT_TRUE(meetingcore::IsShareDongleVideo());
    EXPECT_EQ(meetingcore::CaptureResolutionTable()[0].width, 320);
    EXPECT_STREQ(meetingcore::CaptureResolutionTable()[2].label, "960 * 540");
    EXPECT_EQ(meetingcore::CaptureResolutionTable()[3].height, 720);
    // The stored 3 is overruled here: both flags are off whatever the row says.
    EXPECT_FALSE(kit.config.GetDefaultDevicesRef()->followSystemCapture) << "never on a share-dongle terminal";
    EXPECT_FALSE(kit.config.GetDefaultDevicesRef()->followSystemPlay);
  }
}

TEST(DefaultData, OnAShareDongleTerminalASerialThatCannotBeReadKeepsTheAccount) {
  DefaultDataKit kit(L"T-KQSD1-01");
  SerialSources sources;
  // An unreadable serial must not pass for a changed one: compared as empty text it would differ
  // from the stored serial and wipe the account.
  sources.sysfsRoot = kit.path("sys");  // no product_serial there
  sources.firmwareCommand = {"/nonexistent"};
  SetSerialSources(sources);
  kit.Sql(
      "INSERT INTO settings(key, text_value) VALUES ('Terminal.Userid', 'u1'), ('Terminal.Number', '88'),"
      " ('User.Login.Display.Name', 'Alice'), ('Terminal.SerailNumber', 'HQV123456789012');");
  kit.Run();
  EXPECT_EQ(kit.Setting("Terminal.SerailNumber"), "HQV123456789012\n");
  EXPECT_EQ(kit.Sql("SELECT text_value FROM settings WHERE key IN ('Terminal.Userid','Terminal.Number',"
                    "'User.Login.Display.Name') ORDER BY key"),
            "88\nu1\nAlice\n");
}

TEST(DefaultData, WithoutAStoreOnlyTheProcessWideSettingsChange) {
  meetingcore::AppConfig config;
  meetingcore::ProductInfo info;
  info.strProductID = L"KQSD1";
  config.SetProductInfo(info);
  // Starts from the plain table, so that the share-dongle state checked below can only come from
  // the call that follows.
  meetingcore::ResetCaptureResolutionTable();
  InitAppDefaultData(&config, nullptr);
  EXPECT_TRUE(meetingcore::IsShareDongleVideo());
  // With no store to keep an id in, none is made up for the configuration either.
  EXPECT_TRUE(config.GetProductInfoRef()->strDeviceID.empty());
  // No kit is used here, so its destructor does not do this reset.
  meetingcore::ResetCaptureResolutionTable();
  // The overload that takes the application must accept null; returning without a crash is all
  // that is checked.
  InitAppDefaultData(static_cast<meetingcore::KQApplication*>(nullptr));
}

}  // namespace
}  // namespace shelltest
