#include "ui/bridges/conversions/FileListConversions.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "ui/bridges/conversions/ConversionText.h"
#include "ui/bridges/conversions/GuidText.h"

namespace {

template <size_t N>
std::wstring_view WideField(const wchar_t (&field)[N]) {
  return {field, size_t(std::find(field, field + N, L'\0') - field)};
}

// Up to N - 1 (or `most`) characters of the string as UTF-32, the rest of the array
// zero. A lone surrogate becomes U+FFFD, as it does in UTF-8.
template <size_t N>
void WriteWideField(const std::shared_ptr<NSMutableString>& property, wchar_t (&field)[N], size_t most = N - 1) {
  if (!property) return;
  const std::u16string& units = property->utf16();
  size_t at = 0, written = 0;
  most = std::min(most, N - 1);
  while (at < units.size() && written < most) {
    UChar32 c;
    U16_NEXT(units.data(), at, units.size(), c);
    if (U_IS_SURROGATE(c)) c = 0xFFFD;
    field[written++] = wchar_t(c);
  }
  std::fill(field + written, field + N, L'\0');
}

// The UTF-8 bytes cut to N - 1 at a character boundary, the rest of the array zero.
template <size_t N>
void WriteByteField(const std::shared_ptr<NSMutableString>& property, char (&field)[N]) {
  std::string bytes;
  if (!NSStringToStdString(property.get(), bytes)) return;
  size_t length = std::min(bytes.size(), N - 1);
  // Step back over continuation bytes so no character is split.
  if (length < bytes.size())
    while (length > 0 && U8_IS_TRAIL(uint8_t(bytes[length]))) --length;
  std::memcpy(field, bytes.data(), length);
  std::fill(field + length, field + N, '\0');
}

void GuidToProperty(const GUID& guid, const std::shared_ptr<NSMutableString>& property) {
  if (!property) return;
  property->setString(std::string_view());
  GuidToNSString(guid, property.get());
}

}  // namespace

bool FileListItemToFileListItemObj(const WFILELISTITEM& item, FileListItemObj* object) {
  if (!object) return false;
  GuidToProperty(item.guidFile, object->guidFile);
  GuidToProperty(item.guidParent, object->guidParent);
  WStringToNSString(WideField(item.szFileDisplayName), object->strFileDisplayName.get());
  WStringToNSString(WideField(item.szFileName), object->strFileName.get());
  WStringToNSString(WideField(item.szFileExName), object->strFileExName.get());
  object->dwFileSize = item.dwFileSize;
  object->dwCheckCode = item.dwCheckCode;
  object->dwCreatorID = item.dwCreatorID;
  object->wFileType = item.wFileType;
  object->wFileWidth = item.wFileWidth;
  object->wFileHeight = item.wFileHeight;
  object->wSubFileCount = item.wSubFileCount;
  WStringToNSString(WideField(item.szFileUrl), object->strFileUrl.get());
  object->wFileServerAppID = item.wFileServerAppID;
  const char* link = item.szFileServerAddrLink;
  StdStringToNSString(std::string_view(link, strnlen(link, sizeof item.szFileServerAddrLink)),
                      object->strFileServerAddrLink.get());
  return true;
}

bool FileListItemObjToFileListItem(const FileListItemObj* object, WFILELISTITEM& item) {
  if (!object) return false;
  // An unparsed text must not become the all-zero GUID of the root folder; such an item
  // leaves the record as it was.
  GUID file, parent;
  if (!NSStringToGuid(object->guidFile.get(), file) || !NSStringToGuid(object->guidParent.get(), parent))
    return false;
  item.guidFile = file;
  item.guidParent = parent;
  WriteWideField(object->strFileDisplayName, item.szFileDisplayName);
  WriteWideField(object->strFileName, item.szFileName);
  WriteWideField(object->strFileExName, item.szFileExName);
  item.dwFileSize = uint32_t(object->dwFileSize);
  item.dwCheckCode = uint32_t(object->dwCheckCode);
  item.dwCreatorID = uint32_t(object->dwCreatorID);
  item.wFileType = object->wFileType;
  item.wFileWidth = object->wFileWidth;
  item.wFileHeight = object->wFileHeight;
  item.wSubFileCount = object->wSubFileCount;
  WriteWideField(object->strFileUrl, item.szFileUrl);
  item.wFileServerAppID = object->wFileServerAppID;
  WriteByteField(object->strFileServerAddrLink, item.szFileServerAddrLink);
  return true;
}

bool WFileListItemObjToFileListItem(const WFILELISTITEMObj* object, WFILELISTITEM& item) {
  if (!object) return false;
  GUID file, parent;
  if (!NSStringToGuid(object->guidFile.get(), file) || !NSStringToGuid(object->guidParent.get(), parent))
    return false;
  item.guidFile = file;
  item.guidParent = parent;
  WriteWideField(object->fileDisplayName, item.szFileDisplayName);
  WriteWideField(object->fileName, item.szFileName);
  WriteWideField(object->fileExName, item.szFileExName);
  item.dwFileSize = uint32_t(object->fileSize);
  item.dwCheckCode = uint32_t(object->checkCode);
  item.dwCreatorID = uint32_t(object->creatorID);
  item.wFileType = uint16_t(object->fileType);
  item.wFileWidth = uint16_t(object->fileWidth);
  item.wFileHeight = uint16_t(object->fileHeight);
  item.wSubFileCount = uint16_t(object->subFileCount);
  WriteWideField(object->fileUrl, item.szFileUrl);
  item.wFileServerAppID = uint16_t(object->fileServerAppID);
  WriteByteField(object->fileServerAddrLink, item.szFileServerAddrLink);
  return true;
}

void SubFileObjToSubFileInfo(const SubFileObj* object, SubFileInfo& info) {
  if (!object) return;
  constexpr size_t kSubFilePathChars = 256;
  WriteWideField(object->wszFilePath, info.wszPath, kSubFilePathChars);
  info.dwSize = object->dwFileSize;
  info.dwTransferred = object->dwTransferedSize;
  info.bMainFile = object->bMainFile;
}

bool SubFileInfoToSubFileObj(const SubFileInfo& info, SubFileObj* object) {
  if (!object) return false;
  if (!object->wszFilePath) object->wszFilePath = NSMutableString::make();
  // The caller asked for this sub-file's path: an empty or unreadable answer empties it
  // rather than leaving an earlier file's path there.
  if (!WStringToNSString(WideField(info.wszPath), object->wszFilePath.get()))
    object->wszFilePath->setString(std::string_view());
  object->dwFileSize = info.dwSize;
  object->dwTransferedSize = info.dwTransferred;
  object->bMainFile = info.bMainFile;
  return true;
}
