#pragma once
// How a server-side conversion of an uploaded document is getting on, as one reply of
// the file-list server tells it. Texts are zero-terminated UTF-8.
#include <cstdint>

#include "base/wtypes.h"

struct FileConvertInfo {
  static constexpr int kExtensionBytes = 16;
  static constexpr int kUrlBytes = 512;
  static constexpr int kAddrLinkBytes = 512;
  static constexpr uint32_t kConverted = 2;  // ConvertStatus of a finished conversion

  GUID guid{};
  uint32_t dwConvertStatus = 0;
  uint32_t dwRemainTime = 0;
  uint32_t dwFileSize = 0;
  uint32_t dwSubFileCount = 0;
  uint32_t dwFileWidth = 0;
  uint32_t dwFileHeight = 0;
  char szFileExName[kExtensionBytes]{};
  uint32_t dwCheckCode = 0;
  uint32_t dwQueueFiles = 0;  // documents waiting ahead of it on the server
  uint32_t dwServerAppID = 0;
  char szFileUrl[kUrlBytes]{};
  char szServerAddrLink[kAddrLinkBytes]{};
};
