#pragma once
// The meeting-manager component as the client uses it: created by a main meeting on
// first request, asked for the FTP target of error reports, handed the shell's meeting
// reports, and stopped (uninitialise, then stop) before its release at the meeting's
// end. Its inner working lies outside the client.
#include <cstdint>
#include <string>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/base/SharedRecords.h"

namespace meetingmanager {

// {B6F5A8BE-8E17-45D4-B0B6-10AE7C4F621B}
inline constexpr CLSID CLSID_MeetingManager = {
    0xB6F5A8BE, 0x8E17, 0x45D4, {0xB0, 0xB6, 0x10, 0xAE, 0x7C, 0x4F, 0x62, 0x1B}};
// {CA781C74-474C-411A-B80F-89B615ED205C}
inline constexpr IID IID_IMeetingManager = {
    0xCA781C74, 0x474C, 0x411A, {0xB8, 0x0F, 0x89, 0xB6, 0x15, 0xED, 0x20, 0x5C}};

// The shell's meeting report; the component copies what it keeps during the call.
struct MeetingReportRecord {
  int32_t flag = 0;     // the login's account kind
  std::wstring name;    // the login's user name
  std::wstring productName;
  std::wstring productVersion;
  std::wstring deviceId;
  int32_t number = 0;   // the login's room id
  std::wstring text;    // the login's room node id
  int32_t number2 = 0;  // the user's id in the room (room record)
  std::wstring report1;
  std::wstring report2;
  std::wstring report3;
  int32_t constantOne = 1;
};

class IMeetingManager : public IUnknown {
 public:
  // URL, remote base folder, user name, password.
  virtual bool GetReportSettings(FourStringRecord* target) = 0;
  virtual void Report(const MeetingReportRecord* record) = 0;
  virtual void UnInit() = 0;
  virtual void Stop() = 0;

 protected:
  ~IMeetingManager() = default;
};

}  // namespace meetingmanager
