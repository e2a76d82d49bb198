// Room file-list entries as the file server's list fills them: any bytes laid over the
// record, so texts may lack their terminator or hold values that are no character. The
// conversion to the list item reads no further than each field, and the record written
// back from the item has every text terminated and the GUIDs and numbers it came with.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ui/bridges/conversions/FileListConversions.h"

namespace {

template <class T, size_t N>
bool Terminated(const T (&field)[N]) {
  return std::find(field, field + N, T(0)) != field + N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = std::make_unique<WFILELISTITEM>();
  std::memcpy(static_cast<void*>(in.get()), data, std::min(size, sizeof(WFILELISTITEM)));
  FileListItemObj object;
  if (!FileListItemToFileListItemObj(*in, &object)) __builtin_trap();
  auto out = std::make_unique<WFILELISTITEM>();
  if (!FileListItemObjToFileListItem(&object, *out)) __builtin_trap();
  if (!Terminated(out->szFileDisplayName) || !Terminated(out->szFileName) || !Terminated(out->szFileExName) ||
      !Terminated(out->szFileUrl) || !Terminated(out->szFileServerAddrLink))
    __builtin_trap();
  if (!(out->guidFile == in->guidFile) || !(out->guidParent == in->guidParent)) __builtin_trap();
  if (out->dwFileSize != in->dwFileSize || out->dwCheckCode != in->dwCheckCode || out->dwCreatorID != in->dwCreatorID ||
      out->wFileType != in->wFileType || out->wSubFileCount != in->wSubFileCount ||
      out->wFileServerAppID != in->wFileServerAppID)
    __builtin_trap();
  return 0;
}
