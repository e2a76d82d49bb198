// The Windows client's own XML command functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/WXmlParser.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/WinText.h"
#include "windows/client/base/WinXmlCommand.h"

namespace {

// Returns a copy of the root element, since the document that owns the original ends with this
// function. The text must have a root, because the pointer is dereferenced unchecked.
TiXmlElement ParseCmd(const char* text) {
  TiXmlDocument document;
  document.Parse(text);
  return *document.RootElement();
}

// Results start out as "stale" or hold an earlier value, so a getter that fails without clearing
// its output is noticed. A missing child and an empty val both answer false.
TEST(WinXmlCommand, GettersEmptyTheResultAndConvert) {
  TiXmlElement cmd = ParseCmd(
      "<cmd id=\"6501\" ver=\"1.2\" name=\"\xE4\xBC\x9A\"><Room val=\"\xE4\xBC\x9A\xE8\xAE\xAE\"/><Empty val=\"\"/></cmd>");
  std::string narrow = "stale";
  EXPECT_TRUE(WXmlParser_GetStringValueA(&cmd, "Room", &narrow));
  EXPECT_EQ(narrow, "\xE4\xBC\x9A\xE8\xAE\xAE");
  EXPECT_FALSE(WXmlParser_GetStringValueA(&cmd, "Missing", &narrow));
  EXPECT_EQ(narrow, "");
  narrow = "stale";
  EXPECT_FALSE(WXmlParser_GetStringValueA(&cmd, "Empty", &narrow));
  EXPECT_EQ(narrow, "");

  // The narrow getter follows the ANSI code page: the same two characters now come out as 4 bytes
  // where UTF-8 gave 6. The setting is restored below for the tests that follow.
  WBASELIB::win::SetAnsiCodePage(WBASELIB::win::AnsiCodePage::kCp936);
  EXPECT_TRUE(WXmlParser_GetStringValueA(&cmd, "Room", &narrow));
  EXPECT_EQ(narrow, "\xBB\xE1\xD2\xE9");
  WBASELIB::win::SetAnsiCodePage(WBASELIB::win::AnsiCodePage::kUtf8);

  std::wstring wide = L"stale";
  EXPECT_TRUE(WXmlParser_GetAttributeW(&cmd, "name", &wide));
  EXPECT_EQ(wide, L"\u4f1a");
  EXPECT_FALSE(WXmlParser_GetAttributeW(&cmd, "none", &wide));
  EXPECT_EQ(wide, L"");
  std::string version;
  EXPECT_TRUE(GetCmdVersion(&cmd, &version));
  EXPECT_EQ(version, "1.2");
}

// The setter replaces the val of a child that is already there. For an unknown name it answers
// false and adds no element.
TEST(WinXmlCommand, SetWideValueNeedsAnExistingChild) {
  TiXmlElement cmd = ParseCmd("<cmd id=\"1\"><Name val=\"old\"/></cmd>");
  EXPECT_TRUE(WXmlParser_SetWStringValue(&cmd, "Name", L"\u4f1a\U0001F600"));
  // The wide text is stored as UTF-8, 3 bytes for the first character and 4 for the second.
  EXPECT_STREQ(cmd.FirstChildElement("Name")->Attribute("val"), "\xE4\xBC\x9A\xF0\x9F\x98\x80");
  EXPECT_FALSE(WXmlParser_SetWStringValue(&cmd, "Other", L"x"));
  EXPECT_EQ(cmd.FirstChildElement("Other"), nullptr);
}

// Text beyond the getter's limit is refused as a whole: the result is false and empty, not the
// first part of the 1100 characters.
TEST(WinXmlCommand, OverlongTextGivesNothing) {
  const std::string longText(1100, 'a');
  TiXmlElement cmd("cmd");
  TiXmlElement child("Long");
  child.SetAttribute("val", longText.c_str());
  cmd.InsertEndChild(child);
  std::string out = "stale";
  EXPECT_FALSE(WXmlParser_GetStringValueA(&cmd, "Long", &out));
  EXPECT_EQ(out, "");
}

// Comparing raw bytes works because a GUID has no padding: 4 + 2 + 2 + 8 = 16 bytes.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two pairs of functions share these names. Those in WBASELIB::win write upper case, the global
// ones lower case, and each reader is given the other writer's output.
TEST(WinXmlCommand, GuidIsWrittenInRegistryFormAndPeersReadIt) {
  TiXmlElement cmd("cmd");
  ASSERT_EQ(WBASELIB::win::WXmlParser_AddGuidValue(&cmd, "Guid", &IID_IComponentFactory), 1);
  EXPECT_STREQ(cmd.FirstChildElement("Guid")->Attribute("val"), "{F9C9B576-DE20-47F0-AEC1-2217F2483A25}");
  // The other clients' reader takes the upper-case form ...
  GUID seen{};
  // The global reader answers with a pointer, the one in WBASELIB::win with a bool.
  ASSERT_NE(WXmlParser_GetGuidValue(&cmd, "Guid", &seen), nullptr);
  EXPECT_TRUE(SameGuid(seen, IID_IComponentFactory));
  // ... and this reader their lower-case form.
  TiXmlElement peer("cmd");
  ASSERT_EQ(WXmlParser_AddGuidValue(&peer, "Guid", &IID_IComponentFactory), 1);
  // Cleared so that the match below must come from the second read.
  seen = GUID{};
  ASSERT_TRUE(WBASELIB::win::WXmlParser_GetGuidValue(&peer, "Guid", &seen));
  EXPECT_TRUE(SameGuid(seen, IID_IComponentFactory));
  // The base library's writer is unchanged for those who rely on it.
  EXPECT_STREQ(peer.FirstChildElement("Guid")->Attribute("val"), "{f9c9b576-de20-47f0-aec1-2217f2483a25}");
}

// Accepted is a text of exactly 38 characters: an opening and a closing brace, dashes in their
// places and hex digits of either case. A sign or a space in place of a digit is refused, though
// common number parsers would skip or accept it.
TEST(WinXmlCommand, GuidReaderTakesOnlyTheBracedForm) {
  // Unlike the all-zero GUID, so a reader that cleared its output before failing would be caught.
  const GUID marker = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  const struct {
    const char* val;
    bool ok;
  } cases[] = {
      {"{00000000-0000-0000-0000-000000000000}", true},
      {"{f9C9b576-De20-47f0-aec1-2217F2483A25}", true},
      {"F9C9B576-DE20-47F0-AEC1-2217F2483A25", false},
      {"{F9C9B576-DE20-47F0-AEC1-2217F2483A25", false},
      {"{F9C9B576-DE20-47F0-AEC1-2217F2483A25}x", false},
      {"{F9C9B576-DE20-47F0-AEC1-2217F2483A25)", false},
      {"(F9C9B576-DE20-47F0-AEC1-2217F2483A25}", false},
      {"{F9C9B576-DE20-47F0-AEC1-2217F2483A2G}", false},
      {"{+9C9B576-DE20-47F0-AEC1-2217F2483A25}", false},
      {"{ 9C9B576-DE20-47F0-AEC1-2217F2483A25}", false},
      {"{F9C9B576_DE20-47F0-AEC1-2217F2483A25}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.val);
    TiXmlElement cmd("cmd");
    TiXmlElement child("Guid");
    child.SetAttribute("val", c.val);
    cmd.InsertEndChild(child);
    GUID out = marker;
    // The output may change only on success; each refused text must leave the marker in place.
    EXPECT_EQ(WBASELIB::win::WXmlParser_GetGuidValue(&cmd, "Guid", &out), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(SameGuid(out, marker)) << "left as it was";
    }
  }
  GUID out = marker;
  TiXmlElement empty("cmd");
  // A missing child and a null element are both plain failures.
  EXPECT_FALSE(WBASELIB::win::WXmlParser_GetGuidValue(&empty, "Guid", &out));
  EXPECT_FALSE(WBASELIB::win::WXmlParser_GetGuidValue(nullptr, "Guid", &out));
  EXPECT_EQ(WBASELIB::win::WXmlParser_AddGuidValue(nullptr, "Guid", &marker), 0);
  EXPECT_EQ(WBASELIB::win::WXmlParser_AddGuidValue(&empty, "Guid", nullptr), 0);
  // The writer given a null GUID must not leave a half-made child behind.
  EXPECT_EQ(empty.FirstChildElement(), nullptr);
}

}  // namespace
