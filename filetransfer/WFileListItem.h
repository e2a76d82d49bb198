#pragma once
// One entry of the room's file list, a file or a folder, copied whole between the file
// manager, its callers and the interface's list items. Texts are zero-terminated: wide
// ones as UTF-32 characters, the transfer server's address link as UTF-8 bytes.
#include <cstdint>

#include "base/wtypes.h"

struct WFILELISTITEM {
  static constexpr int kNameChars = 1040;
  static constexpr int kExtensionChars = 16;
  static constexpr int kUrlChars = 512;
  static constexpr int kAddrLinkBytes = 512;
  static constexpr uint16_t kDocumentFileType = 4;  // a document the whiteboard opens

  GUID guidFile{};
  GUID guidParent{};                         // the folder holding it
  wchar_t szFileDisplayName[kNameChars]{};   // the name shown
  wchar_t szFileName[kNameChars]{};          // without extension
  wchar_t szFileExName[kExtensionChars]{};   // upper case when the client fills it
  uint32_t dwFileSize = 0;
  uint32_t dwCheckCode = 0;  // the server's transfer ticket
  uint32_t dwCreatorID = 0;
  uint16_t wFileType = 0;  // 0: a folder the client made
  uint16_t wFileWidth = 0;
  uint16_t wFileHeight = 0;
  uint16_t wSubFileCount = 0;  // pages
  wchar_t szFileUrl[kUrlChars]{};
  uint16_t wFileServerAppID = 0;
  char szFileServerAddrLink[kAddrLinkBytes]{};
};
