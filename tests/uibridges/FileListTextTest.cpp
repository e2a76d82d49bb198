// The wide and byte texts of the file-list record and of remote device names, with
// glibc's iconv (UTF-8 to UTF-32LE) as the oracle of the wide encoding, and the cuts
// where each fixed field ends.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "tests/support/TempDir.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"

namespace {

// Sends the text through files in a temporary directory, so no character of it has to survive
// shell quoting. In the command, `/` binds tighter than `+`, so both paths are built before they
// are joined to it. Naming the byte order (LE) keeps iconv from putting a byte-order mark in
// front. A failing iconv is recorded as a failure here, but the output is still read and returned.
std::string IconvToUtf32(const std::string& utf8) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in", utf8);
  EXPECT_EQ(testsupport::Shell("iconv -f UTF-8 -t UTF-32LE < " + dir / "in" + " > " + dir / "out"), 0);
  return testsupport::ReadFile(dir / "out");
}

// Takes four bytes for one wide character, so wchar_t must be 32 bits wide for values above U+FFFF
// to fit.
std::wstring WideFromUtf32Bytes(const std::string& bytes) {
  std::wstring wide(bytes.size() / 4, L'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t value = 0;
    // Goes from the highest byte down, whatever the byte order of the host. U+1F600 is stored as
    // 00 F6 01 00 and read as 00, 01, F6, 00, which gives 0x1F600. The cast to uint8_t keeps bytes
    // from 0x80 up from being sign-extended into the value.
    for (int b = 3; b >= 0; --b) value = value << 8 | uint8_t(bytes[i * 4 + size_t(b)]);
    wide[i] = wchar_t(value);
  }
  return wide;
}

// The text ends at the first terminator: wcslen does not look at N, so the field must hold a
// terminator when this is called.
template <size_t N>
std::wstring Field(const wchar_t (&field)[N]) {
  return std::wstring(field, std::wcslen(field));
}

// `times` counts units, not bytes: a three-byte character repeated 100 times is 300 bytes of UTF-8
// but 100 wide characters.
std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Holds UTF-8 sequences of one, two, three and four bytes: 22 bytes that make 14 characters. A
// converter that counts bytes, or splits the emoji into a surrogate pair, gives a different
// length.
const std::string kMixed = "Plan \xE4\xBC\x9A\xE8\xAE\xAE \xF0\x9F\x98\x80 caf\xC3\xA9";  // Plan 会议 😀 café

// A valid object whose GUID texts parse.
std::shared_ptr<FileListItemObj> ItemObject() {
  auto object = std::make_shared<FileListItemObj>();
  // Both GUID texts have to parse, because the converter refuses an item when either does not.
  // Tests that are about other fields start from this object.
  object->guidFile->setString("01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10");
  object->guidParent->setString("00000000,0000,0000,00,00,00,00,00,00,00,00");
  return object;
}

}  // namespace

// The expected wide texts come from iconv and not from the converters, so an encoding mistake that
// the decoder happens to undo still shows.
TEST(FileListText, WideFieldsEncodeAsIconvDoes) {
  auto object = ItemObject();
  object->strFileDisplayName->setString(kMixed);
  object->strFileName->setString("\xE6\x96\x87\xE4\xBB\xB6");
  object->strFileExName->setString("PDF");
  object->strFileUrl->setString("https://files.example/\xF0\x9F\x93\x84");
  auto item = std::make_unique<WFILELISTITEM>();
  ASSERT_TRUE(FileListItemObjToFileListItem(object.get(), *item));
  EXPECT_EQ(Field(item->szFileDisplayName), WideFromUtf32Bytes(IconvToUtf32(kMixed)));
  EXPECT_EQ(Field(item->szFileName), WideFromUtf32Bytes(IconvToUtf32("\xE6\x96\x87\xE4\xBB\xB6")));
  EXPECT_EQ(Field(item->szFileExName), L"PDF");
  EXPECT_EQ(Field(item->szFileUrl), WideFromUtf32Bytes(IconvToUtf32("https://files.example/\xF0\x9F\x93\x84")));

  // And back: the record's wide text decodes to the UTF-8 it came from.
  FileListItemObj read;
  // Reads the same record back through the opposite converter, into an object that held no display
  // name before.
  ASSERT_TRUE(FileListItemToFileListItemObj(*item, &read));
  EXPECT_EQ(read.strFileDisplayName->utf8(), kMixed);
}

// Covers the decoding direction alone: iconv makes the wide device names, and the objects must
// give back the UTF-8 they were made from.
TEST(FileListText, RemoteDeviceNamesDecodeAsIconvDoes) {
  const std::wstring speaker = WideFromUtf32Bytes(IconvToUtf32(kMixed));
  const std::wstring camera = WideFromUtf32Bytes(IconvToUtf32("\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4 HD"));
  RemoteAudioParam audio;
  audio.lsPlayDevice = {speaker, L""};
  audio.lsCapDevice = {camera};
  RemoteAudioParamObj audioObject;
  ASSERT_TRUE(RemoteAudioParamToRemoteAudioParamObj(audio, &audioObject));
  ASSERT_EQ(audioObject.lsPlayDevice->count(), 1u);  // the empty name is skipped
  EXPECT_EQ(ns_cast<NSString>(audioObject.lsPlayDevice->objectAtIndex(0))->utf8(), kMixed);

  RemoteVideoCapability video;
  // One entry: the camera's name, its list of inputs, here just the speaker text, and default
  // parameters. The name comes out as szCapDevice and the list as lsInput.
  video.lsCapDevice = {{camera, {speaker}, VideoParam()}};
  RemoteVideoParamObj videoObject;
  ASSERT_TRUE(RemoteVideoParamToRemoteVideoParamObj(video, &videoObject));
  auto entry = ns_cast<RemoteVideoParamItemObj>(videoObject.lsVideoParam->objectAtIndex(0));
  EXPECT_EQ(entry->szCapDevice->utf8(), "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4 HD");
  EXPECT_EQ(ns_cast<NSString>(entry->lsInput->objectAtIndex(0))->utf8(), kMixed);
}

TEST(FileListText, TextsAreCutWhereTheirFieldEnds) {
  const struct {
    const char* name;
    std::string text;
    size_t wantChars;  // characters kept, each unit one character
  } cases[] = {
      {"a 100-character name comes back whole", Repeat("\xE5\x90\x8D", 100), 100},
      {"a 2,000-character name holds its first 1,039", Repeat("n", 1500) + Repeat("\xF0\x9F\x98\x80", 500), 1039},
  };
  // The 2,000-character text is cut inside its run of n, so no emoji is kept. The first row's 300
  // bytes of UTF-8 come back whole, which shows that the limit counts characters. Both name fields
  // are held to the same limit.
  for (const auto& c : cases) {
    auto object = ItemObject();
    object->strFileDisplayName->setString(c.text);
    object->strFileName->setString(c.text);
    auto item = std::make_unique<WFILELISTITEM>();
    ASSERT_TRUE(FileListItemObjToFileListItem(object.get(), *item)) << c.name;
    // The oracle encodes the uncut text and substr then takes the expected part, so the cut is
    // checked against whole code points.
    const std::wstring all = WideFromUtf32Bytes(IconvToUtf32(c.text));
    EXPECT_EQ(Field(item->szFileDisplayName), all.substr(0, c.wantChars)) << c.name;
    EXPECT_EQ(Field(item->szFileName), all.substr(0, c.wantChars)) << c.name;
  }

  auto object = ItemObject();
  object->strFileExName->setString(Repeat("X", 20));
  object->strFileUrl->setString(Repeat("\xF0\x9F\x93\x84", 600));
  // 600 three-byte characters: the link keeps 170 of them (510 bytes), never half of one.
  object->strFileServerAddrLink->setString(Repeat("\xE9\x93\xBE", 600));
  auto item = std::make_unique<WFILELISTITEM>();
  // Both fields start full of '?', so a terminator found later must have been written by the
  // converter and cannot be left over from a zeroed record.
  std::wmemset(item->szFileExName, L'?', WFILELISTITEM::kExtensionChars);
  std::memset(item->szFileServerAddrLink, '?', WFILELISTITEM::kAddrLinkBytes);
  ASSERT_TRUE(FileListItemObjToFileListItem(object.get(), *item));
  // The field has 16 places, so 20 characters are cut to 15 and the last place takes the
  // terminator.
  EXPECT_EQ(Field(item->szFileExName), std::wstring(15, L'X'));
  EXPECT_EQ(item->szFileExName[15], L'\0');
  // Each of these characters is four bytes in UTF-8 but one wide character, so 511 of the 600
  // stay.
  EXPECT_EQ(Field(item->szFileUrl), std::wstring(511, L'\U0001F4C4'));
  EXPECT_EQ(std::string(item->szFileServerAddrLink), Repeat("\xE9\x93\xBE", 170));
  // 170 characters of three bytes fill indexes 0 to 509. The bytes after them held '?' before the
  // call and must now be zero, with no first byte of a 171st character among them.
  EXPECT_EQ(item->szFileServerAddrLink[510], '\0');
  EXPECT_EQ(item->szFileServerAddrLink[511], '\0');

  // A full-width record field without a terminator reads only to the field's end.
  std::wmemset(item->szFileExName, L'Y', WFILELISTITEM::kExtensionChars);
  FileListItemObj read;
  ASSERT_TRUE(FileListItemToFileListItemObj(*item, &read));
  // Sixteen, one more than the writer stores, because a field that is full to its end gives up no
  // place to a terminator when it is read.
  EXPECT_EQ(read.strFileExName->utf8(), std::string(16, 'Y'));
}

// Each row spoils one of the two GUIDs and leaves the other valid, so a failure in either is
// enough to refuse the item.
TEST(FileListText, GuidTextThatDoesNotParseAnswersFalse) {
  const struct {
    const char* name;
    const char* file;
    const char* parent;
  } cases[] = {
      {"garbage file GUID", "not a guid", "00000000,0000,0000,00,00,00,00,00,00,00,00"},
      {"short parent GUID", "01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10", "00000000,0000"},
      {"empty file GUID", "", "00000000,0000,0000,00,00,00,00,00,00,00,00"},
  };
  for (const auto& c : cases) {
    auto object = ItemObject();
    object->guidFile->setString(c.file);
    object->guidParent->setString(c.parent);
    // A refused item leaves the record as it was, not half written.
    auto item = std::make_unique<WFILELISTITEM>();
    item->guidFile = GUID{7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
    item->dwFileSize = 7;
    EXPECT_FALSE(FileListItemObjToFileListItem(object.get(), *item)) << c.name;
    // In the row with the short parent the file GUID does parse. Storing it before the parent had
    // been checked would leave 0x01020304 here instead of 7.
    EXPECT_EQ(item->guidFile, (GUID{7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}})) << c.name;
    EXPECT_EQ(item->dwFileSize, 7u) << c.name;
  }
  auto item = std::make_unique<WFILELISTITEM>();
  // The control case: the unspoiled object converts. The temporary object lives until the call has
  // returned, so passing its raw pointer is fine.
  ASSERT_TRUE(FileListItemObjToFileListItem(ItemObject().get(), *item));
  // The groups are hexadecimal: the last two, 0f and 10, become 15 and 16.
  EXPECT_EQ(item->guidFile, (GUID{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}));
}

// The upload entry a window fills: every field reaches the record, numbers keep their
// low bits, nil strings leave their fields, and a GUID that does not parse (nil too)
// refuses the whole entry.
TEST(FileListText, UploadEntryFillsTheRecordFieldByField) {
  auto object = std::make_shared<WFILELISTITEMObj>();
  object->guidFile = NSMutableString::make("01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10");
  object->guidParent = NSMutableString::make("00000000,0000,0000,00,00,00,00,00,00,00,00");
  object->fileDisplayName = NSMutableString::make(kMixed);
  object->fileName = NSMutableString::make("\xE6\x96\x87\xE4\xBB\xB6");
  // Present but empty, which is not the same as nil: it has to clear the '?' characters put into
  // the field below.
  object->fileExName = NSMutableString::make("");
  object->fileUrl = NSMutableString::make("https://files.example/\xF0\x9F\x93\x84");
  object->fileServerAddrLink = NSMutableString::make(Repeat("\xE9\x93\xBE", 600));
  // Several numbers here are too big for their record field and tell truncation from clamping. A
  // width of 65536 + 640 must arrive as 640, where clamping would give 65535, and a creator of
  // 0x100000007 must arrive as 7.
  object->fileSize = (int64_t(5) << 32) + 1234;
  object->checkCode = -1;
  object->creatorID = 0x1'0000'0007;
  object->fileType = 0x1'0002;
  object->fileWidth = 65536 + 640;
  object->fileHeight = -1;
  object->subFileCount = 3;
  object->fileServerAppID = 0x2'0040;
  auto item = std::make_unique<WFILELISTITEM>();
  // The fill stops one short of the end of the field, so the last place keeps the value it was
  // created with.
  std::wmemset(item->szFileExName, L'?', WFILELISTITEM::kExtensionChars - 1);
  ASSERT_TRUE(WFileListItemObjToFileListItem(object.get(), *item));
  EXPECT_EQ(item->guidFile, (GUID{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}));
  EXPECT_EQ(item->guidParent, GUID{});
  EXPECT_EQ(Field(item->szFileDisplayName), WideFromUtf32Bytes(IconvToUtf32(kMixed)));
  EXPECT_EQ(Field(item->szFileName), WideFromUtf32Bytes(IconvToUtf32("\xE6\x96\x87\xE4\xBB\xB6")));
  EXPECT_EQ(Field(item->szFileExName), L"");  // an empty string empties its field
  EXPECT_EQ(Field(item->szFileUrl), WideFromUtf32Bytes(IconvToUtf32("https://files.example/\xF0\x9F\x93\x84")));
  EXPECT_EQ(std::string(item->szFileServerAddrLink), Repeat("\xE9\x93\xBE", 170));
  // Both numbers are widened to 64 bits, so 16-bit and 32-bit fields share one table without
  // losing bits in the comparison.
  const struct {
    const char* name;
    uint64_t got, want;
  } numbers[] = {
      {"size above 4 GiB keeps its low 32 bits", item->dwFileSize, 1234},
      {"check code -1", item->dwCheckCode, 0xFFFFFFFFu},
      {"creator", item->dwCreatorID, 7},
      {"type", item->wFileType, 2},
      {"width above 65535", item->wFileWidth, 640},
      {"height -1", item->wFileHeight, 0xFFFF},
      {"pages", item->wSubFileCount, 3},
      {"server application", item->wFileServerAppID, 0x40},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.got, n.want) << n.name;

  // Nil strings leave what the record held.
  WFILELISTITEMObj sparse;
  sparse.guidFile = NSMutableString::make("01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10");
  sparse.guidParent = NSMutableString::make("0000000a,000b,000c,01,02,03,04,05,06,07,08");
  sparse.fileName = nullptr;
  // The record is the one filled above. This text is put in by hand so that a nil fileName can be
  // seen to leave it alone.
  std::wcscpy(item->szFileName, L"kept");
  ASSERT_TRUE(WFileListItemObjToFileListItem(&sparse, *item));
  EXPECT_EQ(Field(item->szFileName), L"kept");
  // Shows that the call did write to the record, so the kept name is not the result of an early
  // return.
  EXPECT_EQ(item->guidParent.Data1, 0x0au);
  // Gives the refused rows a known start. Each of them offers a size of 99, so 1234 afterwards
  // means that the size was not written.
  item->dwFileSize = 1234;

  const struct {
    const char* name;
    const char* file;
    const char* parent;
  } refused[] = {
      {"nil file GUID", nullptr, "00000000,0000,0000,00,00,00,00,00,00,00,00"},
      {"nil parent GUID", "01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10", nullptr},
      {"garbage parent GUID", "01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10", "root"},
  };
  for (const auto& c : refused) {
    WFILELISTITEMObj bad;
    // A null in the table becomes a nil string and never reaches make, so these rows test a
    // missing GUID and not an empty one.
    bad.guidFile = c.file ? NSMutableString::make(c.file) : nullptr;
    bad.guidParent = c.parent ? NSMutableString::make(c.parent) : nullptr;
    bad.fileSize = 99;
    EXPECT_FALSE(WFileListItemObjToFileListItem(&bad, *item)) << c.name;
    EXPECT_EQ(item->dwFileSize, 1234u) << c.name;
  }
  EXPECT_FALSE(WFileListItemObjToFileListItem(nullptr, *item));
}

// A sub-file's path goes out cut at 256 characters; the answer comes back read only to
// the field's end, and an unreadable or empty path does not leave an earlier one.
TEST(FileListText, SubFilePathsAreBoundedBothWays) {
  SubFileObj object;
  object.wszFilePath->setString(Repeat("\xE6\x96\x87", 300));
  object.dwFileSize = 10;
  object.dwTransferedSize = 4;
  object.bMainFile = 1;
  auto info = std::make_unique<SubFileInfo>();
  // The fill runs well past character 256, so the path can end there only if the converter writes
  // the terminator itself.
  std::wmemset(info->wszPath, L'?', 400);
  SubFileObjToSubFileInfo(&object, *info);
  EXPECT_EQ(Field(info->wszPath), std::wstring(256, L'\u6587'));
  EXPECT_EQ(info->dwSize, 10u);
  EXPECT_EQ(info->dwTransferred, 4u);
  EXPECT_EQ(info->bMainFile, 1);

  // The last two values are built by casts because neither a surrogate nor 0x110000, one past the
  // last code point, can be written as a character escape. Such a value costs the whole path: the
  // "/a" in front of it is not kept either.
  const struct {
    const char* name;
    std::wstring path;  // written over the field's start; empty: the field all zero
    bool unterminated;  // the whole field filled, no terminator
    std::string want;
  } answers[] = {
      {"a path as iconv encodes it", WideFromUtf32Bytes(IconvToUtf32("/tmp/" + kMixed)), false, "/tmp/" + kMixed},
      {"no terminator reads to the field's end", std::wstring(), true, std::string(SubFileInfo::kPathChars, 'p')},
      {"a surrogate value empties the path", std::wstring(L"/a") + wchar_t(0xD800), false, ""},
      {"a value above U+10FFFF empties the path", std::wstring(L"/a") + wchar_t(0x110000), false, ""},
      {"an empty path empties it", std::wstring(), false, ""},
  };
  for (const auto& a : answers) {
    auto answer = std::make_unique<SubFileInfo>();
    if (a.unterminated) std::wmemset(answer->wszPath, L'p', SubFileInfo::kPathChars);
    // Copies no terminator. In the ordinary rows the path ends at the zeros the new record was
    // created with; in the unterminated row the path is empty, nothing is copied and the field
    // stays full.
    std::wmemcpy(answer->wszPath, a.path.data(), a.path.size());
    answer->dwSize = 0xFFFFFFFFu;
    SubFileObj read;
    // An earlier path that must be gone after the call, above all in the rows that expect an empty
    // one.
    read.wszFilePath->setString("/stale/earlier-file");
    // An unreadable path still answers true: the text is emptied and the other fields are
    // delivered, whereas a bad GUID refuses a whole file-list item.
    ASSERT_TRUE(SubFileInfoToSubFileObj(*answer, &read)) << a.name;
    EXPECT_EQ(read.wszFilePath->utf8(), a.want) << a.name;
    EXPECT_EQ(read.dwFileSize, 0xFFFFFFFFu) << a.name;
  }
  EXPECT_FALSE(SubFileInfoToSubFileObj(*info, nullptr));
}
