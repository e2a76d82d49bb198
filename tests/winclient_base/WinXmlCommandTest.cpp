// The Windows client's own XML command functions.
#include <gtest/gtest.h>

#include <string>

#include "windows/client/base/WinText.h"
#include "windows/client/base/WinXmlCommand.h"

namespace {

TiXmlElement ParseCmd(const char* text) {
  TiXmlDocument document;
  document.Parse(text);
  return *document.RootElement();
}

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

TEST(WinXmlCommand, SetWideValueNeedsAnExistingChild) {
  TiXmlElement cmd = ParseCmd("<cmd id=\"1\"><Name val=\"old\"/></cmd>");
  EXPECT_TRUE(WXmlParser_SetWStringValue(&cmd, "Name", L"\u4f1a\U0001F600"));
  EXPECT_STREQ(cmd.FirstChildElement("Name")->Attribute("val"), "\xE4\xBC\x9A\xF0\x9F\x98\x80");
  EXPECT_FALSE(WXmlParser_SetWStringValue(&cmd, "Other", L"x"));
  EXPECT_EQ(cmd.FirstChildElement("Other"), nullptr);
}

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

}  // namespace
