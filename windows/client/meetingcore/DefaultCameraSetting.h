#pragma once
// The user's default camera as stored: its identifier text (a name in older settings)
// in the setting "User.Default.Video.Capture" of the settings database. The application
// configuration's device names hold a copy read at start-up; the database is what a
// returning camera is compared with, by the application's devices and by every meeting.
#include <string>

namespace meetingcore {

class ISettingsStore;

inline constexpr const wchar_t* kSettingDefaultCamera = L"User.Default.Video.Capture";

// False without a store, or when the key holds no readable text.
bool ReadDefaultCamera(ISettingsStore* store, std::wstring* id);
// False without a store or when the database refused it.
bool WriteDefaultCamera(ISettingsStore* store, const std::wstring& id);

}  // namespace meetingcore
