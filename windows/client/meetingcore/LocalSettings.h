#pragma once
// The local settings store as the meeting core uses it: the outside DatabaseManager
// component, started in the document folder, and its store of user values. The
// stand-in in windows/client/standins implements it over SQLite.
//
// Threads: the store is used from the main thread.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

// Setting keys the meeting core reads.
inline constexpr const wchar_t* kSettingEntranceAddr = L"App.Entrance.Addr";
inline constexpr const wchar_t* kSettingNetFeatureCompanyId = L"App.Net.Feature.Company.Id";
// The buffer callers give GetString, in characters.
inline constexpr int32_t kSettingTextChars = 512;
// GetString's length when the key holds no text, and when the database could not be
// read (busy past the store's wait, damaged): a failed read is not a missing value.
inline constexpr int32_t kSettingNoValue = -1;
inline constexpr int32_t kSettingReadFailed = -2;

// One row of the entrance-address or feature tables: the key it was found under, and
// the entrance name ("public" marks the public one) or the feature text.
struct SettingsEntry {
  std::wstring first;
  std::wstring second;
};

class ISettingsStore {
 public:
  // length: in the buffer's capacity in characters, out the value's length without the
  // terminator, kSettingNoValue when the key has no text, or kSettingReadFailed when the
  // database did not answer. False when there is none, it does not fit (length then says
  // how many characters it has) or the read failed.
  virtual bool GetString(const wchar_t* key, wchar_t* buffer, int32_t* length) = 0;
  // False when the key has no number or the read failed (logged by the store).
  virtual bool GetInt(const wchar_t* key, int32_t* value) = 0;
  virtual bool SetString(const wchar_t* key, const wchar_t* value) = 0;
  // Entries are given back through the matching Free*(entry, 0).
  virtual SettingsEntry* GetEntranceAddr(const wchar_t* address) = 0;
  virtual void FreeEntranceAddr(SettingsEntry* entry, int isArray) = 0;
  virtual SettingsEntry* GetLocalFeature(const wchar_t* entranceAddress) = 0;
  virtual void FreeLocalFeature(SettingsEntry* entry, int isArray) = 0;
  virtual SettingsEntry* GetNetFeature(const wchar_t* entranceAddress, int32_t companyId) = 0;
  virtual void FreeNetFeature(SettingsEntry* entry, int isArray) = 0;
  virtual bool SetVideoOSDParam(const VideoOSDParam& param) = 0;
  // Remembers a room number that a room login refused.
  virtual bool PutRoomNumber(const wchar_t* number) = 0;

 protected:
  ~ISettingsStore() = default;
};

// {842E6574-7314-4CB7-9A9A-E061A254DACF}
inline constexpr CLSID CLSID_DatabaseManager = {
    0x842E6574, 0x7314, 0x4CB7, {0x9A, 0x9A, 0xE0, 0x61, 0xA2, 0x54, 0xDA, 0xCF}};
// {020097D2-E211-4A44-9DE8-F485CB49EADD}
inline constexpr IID IID_IDatabaseManager = {
    0x020097D2, 0xE211, 0x4A44, {0x9D, 0xE8, 0xF4, 0x85, 0xCB, 0x49, 0xEA, 0xDD}};

class IDatabaseManager : public IUnknown {
 public:
  // Opens the settings database in folder. Negative when it cannot be opened (logged).
  virtual HRESULT Start(const wchar_t* folder, const wchar_t* version) = 0;
  // The store once started, else none.
  virtual ISettingsStore* GetStore() = 0;

 protected:
  ~IDatabaseManager() = default;
};

}  // namespace meetingcore
