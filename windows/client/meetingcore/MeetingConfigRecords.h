#pragma once
// The records of the meeting configuration that only it declares. The meeting room and
// its components give the plain ones their meaning; the configuration only stores them.
// Plain values: a copy copies every member.
#include <cstdint>
#include <string>

namespace meetingcore {

// Two numbers, a text and two more numbers of the meeting's servers.
struct ServerInfoRecord {
  uint32_t dwValue1 = 0;
  uint32_t dwValue2 = 0;
  std::string strText;
  uint32_t dwValue3 = 0;
  uint32_t dwValue4 = 0;
};

struct IdPairRecord {
  uint64_t qwID = 0;
  uint32_t dwValue = 0;
};

struct IdTextRecord {
  uint32_t dwValue1 = 0;
  uint32_t dwValue2 = 0;
  std::wstring strText;
};

// The meeting's folders. The file share component sets the two file-transfer folders
// and the whiteboard folder.
struct FolderRecord {
  std::wstring strFolder1;
  std::wstring strFolder2;
  std::wstring strFolder3;
  std::wstring strFolder4;
  std::wstring strFileFolder;
  std::wstring strFileFolder2;
  std::wstring strWhiteboardFolder;
};

// One video of the order the assistant link lays out: which media of which user, and
// its place.
struct VideoOrderItem {
  uint8_t bMediaType = 0;
  uint8_t bMediaID = 0;
  uint32_t dwUserID = 0;
  uint32_t dwPosition = 0;
};

}  // namespace meetingcore
