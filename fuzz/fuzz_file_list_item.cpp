// Room file-list entries as the file server's list fills them: any bytes laid over the
// record, so texts may lack their terminator or hold values that are no character. The
// conversion to the list item reads no further than each field, and the record written
// back from the item has every text terminated, each well-formed text it came with (cut
// where its field ends), and the GUIDs and numbers it came with.
#include <unicode/ustring.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ui/bridges/conversions/FileListConversions.h"

// fuzz/run.sh lets inputs grow to the length in fuzz/corpus/fuzz_file_list_item.max_len,
// so that every field, the address link at the end too, is reached.
static_assert(sizeof(WFILELISTITEM) == 11000, "fuzz/corpus/fuzz_file_list_item.max_len holds the record's size");

namespace {

template <class T, size_t N>
size_t FieldLength(const T (&field)[N]) {
  return size_t(std::find(field, field + N, T(0)) - field);
}

// A wide text of scalar values comes back whole, or its first N - 1 characters when it
// filled the field without a terminator; anything else comes back empty.
template <size_t N>
bool WideFieldKept(const wchar_t (&in)[N], const wchar_t (&out)[N]) {
  const size_t length = FieldLength(in), kept = std::min(length, N - 1);
  const bool scalars = std::all_of(in, in + length, [](wchar_t c) {
    const uint32_t u = uint32_t(c);
    return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
  });
  if (FieldLength(out) != (scalars ? kept : 0)) return false;
  return std::equal(out, out + FieldLength(out), in);
}

// Well-formed UTF-8 comes back as its longest prefix of whole characters that leaves room
// for the terminator; ill-formed bytes come back empty.
template <size_t N>
bool LinkKept(const char (&in)[N], const char (&out)[N]) {
  const size_t length = FieldLength(in), written = FieldLength(out);
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, in, int32_t(length), &status);
  const bool wellFormed = status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
                          (U_SUCCESS(status) && length == 0);
  if (!wellFormed) return written == 0;
  if (length < N) return written == length && std::memcmp(out, in, length) == 0;
  // Cut: at most three bytes of a character that did not fit are left out.
  return written <= N - 1 && written + 3 >= N - 1 && std::memcmp(out, in, written) == 0 &&
         (uint8_t(in[written]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = std::make_unique<WFILELISTITEM>();
  std::memcpy(static_cast<void*>(in.get()), data, std::min(size, sizeof(WFILELISTITEM)));
  FileListItemObj object;
  if (!FileListItemToFileListItemObj(*in, &object)) __builtin_trap();
  auto out = std::make_unique<WFILELISTITEM>();
  if (!FileListItemObjToFileListItem(&object, *out)) __builtin_trap();
  if (FieldLength(out->szFileDisplayName) == WFILELISTITEM::kNameChars ||
      FieldLength(out->szFileName) == WFILELISTITEM::kNameChars ||
      FieldLength(out->szFileExName) == WFILELISTITEM::kExtensionChars ||
      FieldLength(out->szFileUrl) == WFILELISTITEM::kUrlChars ||
      FieldLength(out->szFileServerAddrLink) == WFILELISTITEM::kAddrLinkBytes)
    __builtin_trap();
  if (!WideFieldKept(in->szFileDisplayName, out->szFileDisplayName) ||
      !WideFieldKept(in->szFileName, out->szFileName) || !WideFieldKept(in->szFileExName, out->szFileExName) ||
      !WideFieldKept(in->szFileUrl, out->szFileUrl) ||
      !LinkKept(in->szFileServerAddrLink, out->szFileServerAddrLink))
    __builtin_trap();
  if (!(out->guidFile == in->guidFile) || !(out->guidParent == in->guidParent)) __builtin_trap();
  if (out->dwFileSize != in->dwFileSize || out->dwCheckCode != in->dwCheckCode || out->dwCreatorID != in->dwCreatorID ||
      out->wFileType != in->wFileType || out->wFileWidth != in->wFileWidth || out->wFileHeight != in->wFileHeight ||
      out->wSubFileCount != in->wSubFileCount || out->wFileServerAppID != in->wFileServerAppID)
    __builtin_trap();
  return 0;
}
