#pragma once
// The stand-in of the outside DatabaseManager component: the local settings store in
// one SQLite file, "LocalSettings.db", in the folder Start is given, private to the
// user (0600). Tables:
//   settings(key TEXT PRIMARY KEY, text_value TEXT, int_value INTEGER)
//   entrance_addr(address TEXT PRIMARY KEY, name TEXT)
//   local_feature(entrance_addr TEXT PRIMARY KEY, feature TEXT)
//   net_feature(entrance_addr TEXT, company_id INTEGER, feature TEXT,
//               PRIMARY KEY (entrance_addr, company_id))
//   room_number(number TEXT PRIMARY KEY, put_count INTEGER)
//   video_osd(entry INTEGER PRIMARY KEY, position INTEGER, font_size INTEGER, color INTEGER)
// Texts are UTF-8; video_osd rows 0, 1 and 2 are the date, second and user-name entries.
//
// A read that fails (the database stays busy past kSettingsBusyWaitMs, or is damaged) is
// logged and told apart from a missing value (meetingcore::kSettingReadFailed).
//
// Threads: the main thread; m_lock keeps a stray caller from another thread from
// interleaving statements.
#include <string>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/meetingcore/LocalSettings.h"

struct sqlite3;

namespace standins {

inline constexpr const char* kSettingsDatabaseName = "LocalSettings.db";
// How long a statement waits while another process holds the database (bounded: a
// start-up that cannot read fails instead of taking defaults). Tests shorten it.
inline constexpr int kSettingsBusyWaitMs = 10000;
void SetSettingsBusyWaitForTest(int milliseconds);

class DatabaseManager final : public meetingcore::IDatabaseManager,
                              public meetingcore::ISettingsStore,
                              public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                             HRESULT* hr);
  DatabaseManager(IUnknown* outer, IComponentFactory* factory);
  ~DatabaseManager() override;

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // A second Start while open answers S_OK and keeps the database it has.
  HRESULT Start(const wchar_t* folder, const wchar_t* version) override;
  meetingcore::ISettingsStore* GetStore() override;

  bool GetString(const wchar_t* key, wchar_t* buffer, int32_t* length) override;
  bool GetInt(const wchar_t* key, int32_t* value) override;
  bool SetString(const wchar_t* key, const wchar_t* value) override;
  meetingcore::SettingsEntry* GetEntranceAddr(const wchar_t* address) override;
  void FreeEntranceAddr(meetingcore::SettingsEntry* entry, int isArray) override;
  meetingcore::SettingsEntry* GetLocalFeature(const wchar_t* entranceAddress) override;
  void FreeLocalFeature(meetingcore::SettingsEntry* entry, int isArray) override;
  meetingcore::SettingsEntry* GetNetFeature(const wchar_t* entranceAddress, int32_t companyId) override;
  void FreeNetFeature(meetingcore::SettingsEntry* entry, int isArray) override;
  bool SetVideoOSDParam(const meetingcore::VideoOSDParam& param) override;
  bool PutRoomNumber(const wchar_t* number) override;

 private:
  // The second column of the first row the query answers for (text, optional int).
  meetingcore::SettingsEntry* FindEntry(const char* sql, const wchar_t* key, const int32_t* number);
  bool Execute(const char* sql, const char* what);
  // A step that neither found a row nor ended: logged with the key.
  bool ReadFailed(const char* operation, const wchar_t* key, int step);

  sqlite3* m_db = nullptr;  // guarded by m_lock
};

}  // namespace standins
