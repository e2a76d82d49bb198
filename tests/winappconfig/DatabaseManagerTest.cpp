// The settings store on SQLite, read and written from both sides with the sqlite3
// program, and the public-entrance test over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/standins/DatabaseManager.h"

namespace appconfigtest {
namespace {

using meetingcore::ISettingsStore;
using meetingcore::SettingsEntry;

// A DatabaseManager made without the framework, released at the end.
class StoreKit {
 public:
  // The object is asked for its manager interface through the non-delegating query, and the
  // reference that query hands out is the one the destructor gives back. m_object stays a plain
  // pointer and is not released on its own. If creation yields null, manager stays null too, which
  // the destructor allows for.
  StoreKit() {
    HRESULT hr = E_FAIL;
    m_object = standins::DatabaseManager::CreateInstance(nullptr, nullptr, &hr);
    if (m_object)
      m_object->NonDelegatingQueryInterface(meetingcore::IID_IDatabaseManager, reinterpret_cast<void**>(&manager));
  }
  ~StoreKit() {
    if (manager) manager->Release();
  }
  // Widens the path one char at a time, which is right for ASCII folder names but would split a
  // multi-byte UTF-8 character into several wide ones. The manager must exist by now, as it is
  // called without a check.
  HRESULT Start(const std::string& folder) {
    const std::wstring wide(folder.begin(), folder.end());
    return manager->Start(wide.c_str(), L"1.2.3.4");
  }
  meetingcore::IDatabaseManager* manager = nullptr;

 private:
  FRAMEWORKSDK::INonDelegatingUnknown* m_object = nullptr;
};

// The statement travels inside double quotes on a shell command line. Single quotes around SQL
// text pass through untouched, but a double quote meant for the database needs a backslash that
// survives C++, as in the local_feature row of the next test. The returned text keeps sqlite3's
// closing newline, so expected values end in one.
std::string Sql(const testsupport::TempDir& dir, const std::string& statement) {
  return testsupport::ShellOutput("sqlite3 '" + (dir / standins::kSettingsDatabaseName) + "' \"" + statement + "\"");
}

TEST(DatabaseManager, WhatTheStoreWritesReadsBackInSqlite3) {
  testsupport::TempDir dir;
  StoreKit kit;
  ASSERT_EQ(kit.Start(dir.path()), S_OK);
  ISettingsStore* store = kit.manager->GetStore();
  ASSERT_NE(store, nullptr);
  // The stored column is the UTF-8 that sqlite3 should print for the wide value: U+4F1A U+8BAE
  // becomes E4 BC 9A E8 AE AE. The serial number carries both kinds of quote, so a store that
  // pasted values into its statements would break on it.
  const struct {
    const wchar_t* key;
    const wchar_t* value;
    const char* stored;
  } rows[] = {
      {L"App.Device.ID", L"{0a1b}", "{0a1b}"},
      {L"App.Version", L"1.0.0.1", "1.0.0.1"},
      {L"Terminal.SerailNumber", L"SN'1\"2", "SN'1\"2"},
      {L"Terminal.Wifi.AP.SSID", L"\u4F1A\u8BAE", "\xE4\xBC\x9A\xE8\xAE\xAE"},
      {L"Terminal.Userid", L"", ""},
  };
  for (const auto& row : rows) EXPECT_TRUE(store->SetString(row.key, row.value));
  EXPECT_TRUE(store->SetString(L"App.Version", L"1.0.0.2")) << "a second write replaces the first";
  for (const auto& row : rows) {
    const std::string key(row.key, row.key + wcslen(row.key));
    // App.Version was written twice, so its table entry is out of date by now and the second value
    // is expected. Exactly one output line also shows that the second write added no further row.
    const std::string expected = key == "App.Version" ? "1.0.0.2" : row.stored;
    EXPECT_EQ(Sql(dir, "SELECT text_value FROM settings WHERE key='" + key + "'"), expected + "\n") << key;
  }
  meetingcore::VideoOSDParam osd;
  // Only the second entry is changed. Its colour 0x123456 reads back as decimal 1193046 in row 1,
  // while rows 0 and 2 show what a new VideoOSDParam starts with; 16777215 there is 0xFFFFFF.
  osd.second = {3, 14, 0x123456};
  EXPECT_TRUE(store->SetVideoOSDParam(osd));
  EXPECT_EQ(Sql(dir, "SELECT entry, position, font_size, color FROM video_osd ORDER BY entry"),
            "0|1|9|16777215\n1|3|14|1193046\n2|4|12|16750385\n");
  // Putting the same number again raises put_count to 2 instead of adding a row. The empty number
  // is refused and must leave no trace, since the query below has no filter and would print it as
  // a second line.
  EXPECT_TRUE(store->PutRoomNumber(L"88001"));
  EXPECT_TRUE(store->PutRoomNumber(L"88001"));
  EXPECT_FALSE(store->PutRoomNumber(L""));
  EXPECT_EQ(Sql(dir, "SELECT number, put_count FROM room_number"), "88001|2\n");

  // The comparison is for equality, so a single group, other or execute bit beyond owner read and
  // write fails it.
  const auto mode = std::filesystem::status(dir / standins::kSettingsDatabaseName).permissions();
  EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DatabaseManager, RowsWrittenBySqlite3ReadBackThroughTheStore) {
  testsupport::TempDir dir;
  StoreKit kit;
  ASSERT_EQ(kit.Start(dir.path()), S_OK);
  ISettingsStore* store = kit.manager->GetStore();
  ASSERT_NE(store, nullptr);
  // Rows fill either text_value or int_value and leave the other NULL, which lets the reads below
  // tell a value of the wrong kind from a missing key. The triple backslashes leave \" for the
  // shell, which passes a bare quote on, so the stored feature is {"k":[]}.
  Sql(dir,
      "INSERT INTO settings(key, text_value, int_value) VALUES"
      " ('User.Default.Audio.Capture', 'Mic \xE4\xBC\x9A', NULL), ('App.Net.Feature.Company.Id', NULL, 42),"
      " ('User.Last.Audio.Follow.System', NULL, 3), ('Last.Startup.Meeting.Time', '', NULL);"
      "INSERT INTO local_feature VALUES ('e.example', '{\\\"k\\\":[]}');"
      "INSERT INTO net_feature VALUES ('e.example', 42, '[1]'), ('e.example', 7, '[7]');");

  // Capacity counts characters with the terminator, the reported length leaves it out. The
  // microphone name has 5 characters and so needs 6: capacity 6 succeeds, while capacity 5 fails
  // but still reports 5, telling the caller how much to allocate. A length of -1 means there is no
  // text at all, unlike the stored empty text, which succeeds with 0.
  const struct {
    const wchar_t* key;
    int32_t capacity;
    bool ok;
    int32_t length;
    const wchar_t* text;
  } texts[] = {
      {L"User.Default.Audio.Capture", 512, true, 5, L"Mic \u4F1A"},
      {L"User.Default.Audio.Capture", 6, true, 5, L"Mic \u4F1A"},
      {L"User.Default.Audio.Capture", 5, false, 5, nullptr},
      {L"Last.Startup.Meeting.Time", 512, true, 0, L""},
      {L"App.Net.Feature.Company.Id", 512, false, -1, nullptr},  // an integer has no text
      {L"User.Default.Video.Capture", 512, false, -1, nullptr},
  };
  for (const auto& row : texts) {
    SCOPED_TRACE(testing::Message() << row.capacity);
    // The leading x makes the empty-text row meaningful: the store has to write a terminator, or
    // the buffer would still read as "x".
    wchar_t buffer[512] = {L'x'};
    int32_t length = row.capacity;
    EXPECT_EQ(store->GetString(row.key, buffer, &length), row.ok);
    EXPECT_EQ(length, row.length);
    if (row.text) {
      EXPECT_EQ(std::wstring(buffer), row.text);
    }
  }
  int32_t number = -9;
  EXPECT_TRUE(store->GetInt(L"App.Net.Feature.Company.Id", &number));
  EXPECT_EQ(number, 42);
  EXPECT_TRUE(store->GetInt(L"User.Last.Audio.Follow.System", &number));
  EXPECT_EQ(number, 3);
  // Back to a value no row holds, so the failed read can be seen to leave the caller's number
  // alone.
  number = -9;
  EXPECT_FALSE(store->GetInt(L"User.Default.Audio.Capture", &number));
  EXPECT_EQ(number, -9);

  // Feature entries come back as pointers that are handed to the matching Free call after use; a
  // missing one is null and needs no freeing.
  SettingsEntry* local = store->GetLocalFeature(L"e.example");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->second, L"{\"k\":[]}");
  store->FreeLocalFeature(local, 0);
  EXPECT_EQ(store->GetLocalFeature(L"other"), nullptr);
  // Net features are found by name and number together. Two rows share the name e.example, so
  // getting [7] rather than [1] proves the number counts, and 8 finds nothing although the name
  // exists.
  SettingsEntry* net = store->GetNetFeature(L"e.example", 7);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->second, L"[7]");
  store->FreeNetFeature(net, 0);
  EXPECT_EQ(store->GetNetFeature(L"e.example", 8), nullptr);
  // Keys are data, never statement text.
  EXPECT_EQ(store->GetNetFeature(L"x' OR '1'='1", 7), nullptr);
}

TEST(DatabaseManager, StartFailsWhereNoDatabaseCanBeOpened) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "file", "x");
  const std::string name = standins::kSettingsDatabaseName;
  // Here the database's own name is taken by a directory, so the folder is fine but the file
  // cannot be opened.
  std::filesystem::create_directories(dir / "dirdb" + "/" + name);
  std::filesystem::create_directories(dir / "junk");
  // A file of 4096 letters lacks the SQLite header. SQLite notices that when it first reads the
  // file, not when it opens it, so Start has to get as far as using the database to report this
  // one.
  testsupport::WriteFile(dir / "junk" + "/" + name, std::string(4096, 'j'));
  const struct {
    std::string folder;
    const char* reason;
  } rows[] = {
      {dir / "missing", "No such file or directory"},
      {dir / "file", "Not a directory"},
      {dir / "dirdb", "Is a directory"},
      {dir / "junk", "file is not a database"},
      {"", "without a folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    // A fresh recorder for each row, made before the kit, keeps the count to this row's messages:
    // the reason must be logged exactly once.
    wincoretest::ClientLogRecorder log;
    StoreKit kit;
    EXPECT_LT(kit.Start(row.folder), 0);
    EXPECT_EQ(kit.manager->GetStore(), nullptr);
    EXPECT_EQ(log.CountContaining(row.reason), 1u);
  }
}

TEST(DatabaseManager, AWideOpenFileIsMadePrivate) {
  testsupport::TempDir dir;
  // SQLite takes an empty file for a new database, so Start succeeds on it and the permissions are
  // the one thing out of the ordinary.
  testsupport::WriteFile(dir / standins::kSettingsDatabaseName, "");
  std::filesystem::permissions(dir / standins::kSettingsDatabaseName, std::filesystem::perms::all);
  StoreKit kit;
  ASSERT_EQ(kit.Start(dir.path()), S_OK);
  const auto mode = std::filesystem::status(dir / standins::kSettingsDatabaseName).permissions();
  EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DatabaseManager, PublicEntrance) {
  // A matching entrance_addr row decides by its type, compared with case: 'public' passes,
  // 'Public' does not. Without a matching row, an empty or absent address counts as public and a
  // non-empty one does not. The printf case builds an address of 600 letters, and the last case
  // shows that a row for the empty address overrides the default.
  const struct {
    const char* rows;
    bool expected;
  } cases[] = {
      {"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', 'e.example');"
       "INSERT INTO entrance_addr VALUES ('e.example', 'public');",
       true},
      {"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', 'e.example');"
       "INSERT INTO entrance_addr VALUES ('e.example', 'Public');",
       false},
      {"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', 'e.example');"
       "INSERT INTO entrance_addr VALUES ('other', 'public');",
       false},
      {"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', '');", true},
      {"", true},
      {"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', printf('%.600c', 'a'));", false},
      {"INSERT INTO settings(key, text_value) VALUES ('App.Entrance.Addr', '');"
       "INSERT INTO entrance_addr VALUES ('', 'corp');",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    testsupport::TempDir dir;
    StoreKit kit;
    ASSERT_EQ(kit.Start(dir.path()), S_OK);
    if (*c.rows) Sql(dir, c.rows);
    EXPECT_EQ(meetingcore::AppConfig::IsPublicEntrance(kit.manager->GetStore()), c.expected);
  }
  // No store at all gives false, whereas a store without rows gives true.
  EXPECT_FALSE(meetingcore::AppConfig::IsPublicEntrance(nullptr));
}

}  // namespace
}  // namespace appconfigtest
