#pragma once
// What the shell prepares once per start, right after the application object is
// initialised: the installation's device id ("App.Device.ID", a new GUID when none is
// stored), the running version ("App.Version"), the last start-up values and the
// default devices handed to the application configuration, the built-in overlay record
// written for installations older than 3.23, and on a share-dongle terminal the 16:9
// capture table and the reset of the account keys when the machine's serial changed
// (a serial that cannot be read changes nothing).
// A missing value takes the field's default; a read the store could not answer (a
// database held busy past its wait) ends the step with false before anything is written
// over what is stored, so a busy database never costs the installation its identity.
//
// Threads: the main thread, before the UI framework starts.
#include <string>
#include <vector>

namespace meetingcore {
class AppConfig;
class ISettingsStore;
class KQApplication;
}  // namespace meetingcore

// The shell's step over the process's application object.
bool InitAppDefaultData(meetingcore::KQApplication* app);
// The same over a configuration and a store (none: the store steps are skipped).
bool InitAppDefaultData(meetingcore::AppConfig* config, meetingcore::ISettingsStore* store);

// A dotted version as numbers; a field that is not a decimal number counts as 0.
std::vector<long long> ParseVersion(const std::wstring& text);
