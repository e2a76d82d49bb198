// Named values of the deciphered configuration: the accessors over a parsed document,
// and ReadValue over enciphered files.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cwchar>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/winclient_base/BuildKey.h"
#include "tools/kqcore/writer/ConfigWriter.h"
#include "windows/client/base/ProductConfig.h"

namespace {

// The values are chosen for their edges: a number with blanks before it and letters after it, an
// element without text, characters of two, three and four bytes, and AppKey repeated with
// different key attributes and once with none.
const char kProductXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<root>\n"
    "  <ProductName>Corvalink</ProductName>\n"
    "  <Version>6.2.1</Version>\n"
    "  <ClientType>  -42xyz</ClientType>\n"
    "  <MaxVideo>abc</MaxVideo>\n"
    "  <Empty></Empty>\n"
    "  <GroupName>\xE6\xB5\x8B\xE8\xAF\x95</GroupName>\n"
    "  <Sign>\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBD</Sign>\n"
    "  <AppKey>nokey</AppKey>\n"
    "  <AppKey key=\"public\">pub-123</AppKey>\n"
    "  <AppKey key=\"private\">priv-456</AppKey>\n"
    "  <AppKey key=\"blank\"></AppKey>\n"
    "</root>\n";

class ProductConfigDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    m_document.Parse(kProductXml, nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(m_document.Error());
    m_root = m_document.FirstChildElement("root");
    ASSERT_NE(m_root, nullptr);
  }
  TiXmlDocument m_document;
  // The element belongs to m_document, so it is valid only while the document lives and must not
  // be deleted.
  const TiXmlElement* m_root = nullptr;
};

TEST_F(ProductConfigDocument, TextAndIntegers) {
  EXPECT_STREQ(ProductConfig::GetText(m_root, "ProductName"), "Corvalink");
  EXPECT_EQ(ProductConfig::GetText(m_root, "Empty"), nullptr) << "an element without a child";
  EXPECT_EQ(ProductConfig::GetText(m_root, "Missing"), nullptr);
  // Reading skips leading blanks and stops at the first character that is not part of the number:
  // "  -42xyz" gives -42 and "6.2.1" gives 6. Text without a number gives 0 and still counts as
  // found.
  const struct {
    const char* name;
    int value;
  } ints[] = {{"ClientType", -42}, {"MaxVideo", 0}, {"Version", 6}};
  for (const auto& c : ints) {
    // 777 appears nowhere in the document, so a value that was never written would be noticed.
    int value = 777;
    EXPECT_NE(ProductConfig::GetInt(m_root, c.name, value), nullptr) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  // A missing element returns null and leaves the caller's value, so a default set beforehand
  // survives.
  int untouched = 777;
  EXPECT_EQ(ProductConfig::GetInt(m_root, "Missing", untouched), nullptr);
  EXPECT_EQ(untouched, 777);
}

TEST_F(ProductConfigDocument, StringsFitTheirBuffers) {
  // "Corvalink" has 9 characters and needs 10 with its terminator. A size of 9 is refused
  // outright; the text is not cut to fit.
  char narrow[10];
  EXPECT_STREQ(ProductConfig::GetString(m_root, "ProductName", narrow, 10), "Corvalink");
  EXPECT_EQ(ProductConfig::GetString(m_root, "ProductName", narrow, 9), nullptr) << "no room for the terminator";
  EXPECT_STREQ(ProductConfig::GetString(m_root, "GroupName", narrow, 10), "\xE6\xB5\x8B\xE8\xAF\x95");

  // The wide size counts characters, not UTF-8 bytes: GroupName is 6 bytes in the document but 2
  // characters here, while the 9 of "Corvalink" do not fit in 8.
  wchar_t wide[8];
  EXPECT_STREQ(ProductConfig::GetWString(m_root, "GroupName", wide, 8), L"\u6d4b\u8bd5");
  EXPECT_EQ(ProductConfig::GetWString(m_root, "ProductName", wide, 8), nullptr) << "too long";
  std::wcscpy(wide, L"keep");
  EXPECT_EQ(ProductConfig::GetWString(m_root, "Missing", wide, 8), nullptr);
  EXPECT_STREQ(wide, L"keep") << "a missing element leaves the buffer";
}

TEST(ProductConfigWString, AnEmptyElementGivesAnEmptyText) {
  // TinyXML keeps an empty text node where the document has one (CDATA).
  TiXmlDocument document;
  // LinkEndChild hands each new node to its parent, so the document frees them all and nothing is
  // deleted here.
  TiXmlElement* root = new TiXmlElement("root");
  document.LinkEndChild(root);
  TiXmlElement* empty = new TiXmlElement("Name");
  // The node is linked by hand because <Empty></Empty> is parsed without a text child, which gives
  // null. With an empty node present, the accessors return an empty text and overwrite the buffer.
  empty->LinkEndChild(new TiXmlText(""));
  root->LinkEndChild(empty);
  wchar_t wide[4] = L"xyz";
  EXPECT_STREQ(ProductConfig::GetWString(root, "Name", wide, 4), L"");
  char narrow[4] = "xyz";
  EXPECT_STREQ(ProductConfig::GetString(root, "Name", narrow, 4), "");
  EXPECT_STREQ(ProductConfig::GetText(root, "Name"), "");
}

class ProductConfigFile : public ::testing::Test {
 protected:
  // The file is enciphered with the build's key, so ReadValue goes through deciphering, parsing
  // and lookup as one path.
  void SetUp() override { ASSERT_TRUE(kqcore::WriteConfigFile(winclienttest::BuildKey(), m_dir / "config.data", kProductXml)); }
  // Each byte becomes one wide character, which is right for ASCII paths only.
  std::wstring Path(const std::string& name) {
    const std::string p = m_dir / name;
    return std::wstring(p.begin(), p.end());
  }
  testsupport::TempDir m_dir;
};

TEST_F(ProductConfigFile, ReadValueTakesTheElementOfTheKey) {
  // An element matches only if its key attribute agrees, and an empty key picks the AppKey without
  // one. No match gives the fallback, while a matching element without text gives an empty result
  // and not the fallback.
  const struct {
    const char* name;
    const char* key;
    const char* expected;
    bool nonEmpty;
  } cases[] = {
      {"AppKey", "private", "priv-456", true},  // after the public one
      {"AppKey", "public", "pub-123", true},
      {"AppKey", "nobody", "fallback", true},
      {"AppKey", "", "nokey", true},
      {"AppKey", "blank", "", false},
      {"ProductName", "", "Corvalink", true},
      {"Sign", "", "\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBD", true},  // four, two and three bytes
      {"Missing", "", "fallback", true},
  };
  const std::wstring path = Path("config.data");
  for (const auto& c : cases) {
    std::string result = "before";
    // The return value says whether the result is non-empty, not whether the element was found:
    // "Missing" returns true because its fallback has text.
    EXPECT_EQ(ProductConfig::ReadValue(path.c_str(), c.name, c.key, result, "fallback"), c.nonEmpty) << c.name << c.key;
    EXPECT_EQ(result, c.expected) << c.name << "/" << c.key;
  }
  std::string result = "before";
  // With an empty fallback the same missing element returns false, and the result is still
  // overwritten.
  EXPECT_FALSE(ProductConfig::ReadValue(path.c_str(), "Missing", "", result, ""));
  EXPECT_EQ(result, "");
}

TEST_F(ProductConfigFile, AnUnreadableFileLeavesTheResult) {
  ASSERT_TRUE(kqcore::WriteConfigFile(winclienttest::BuildKey(), m_dir / "notxml.data", "<root><unclosed></root>"));
  ASSERT_TRUE(kqcore::WriteConfigFile(winclienttest::BuildKey(), m_dir / "noroot.data", "<other><ProductName>x</ProductName></other>"));
  // The three files fail at different steps: opening, parsing and finding the root element. In
  // each case even the fallback is not used, unlike for a missing element in a readable file.
  for (const char* name : {"missing.data", "notxml.data", "noroot.data"}) {
    std::string result = "before";
    const std::wstring path = Path(name);
    EXPECT_FALSE(ProductConfig::ReadValue(path.c_str(), "ProductName", "", result, "fallback")) << name;
    EXPECT_EQ(result, "before") << name;
  }
}

// The XML parser steps over a UTF-8 sequence by its lead byte alone: a sequence cut
// short by the end of the body would carry it past the terminator. A body that is not
// well-formed UTF-8 (or holds a zero byte) is refused before parsing.
TEST_F(ProductConfigFile, ABodyThatIsNotUtf8IsRefusedBeforeParsing) {
  // ProductName is complete and comes before the damage in the bodies built on this head. A reader
  // that checked only as far as the wanted element would return "Corvalink", so the whole body has
  // to be checked first.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductName>Corvalink</ProductName>";
  // The last sequences have the right shape but forbidden values: C0 AF spells "/" in two bytes
  // instead of one, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past the
  // end of Unicode.
  const struct {
    const char* name;
    // The body is a std::string because one case holds a zero byte. That literal is given its
    // length, 15, as it would otherwise end after "<A>".
    std::string body;
  } cases[] = {
      {"lead byte at the end", head + "</root>\xF0"},
      {"cut short in the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8&\xF0"},
      {"cut short in an element", head + "<A>\xE6\xB5</A></root>"},
      {"continuation byte alone", head + "<A>\x80</A></root>"},
      {"overlong form", head + "<A>\xC0\xAF</A></root>"},
      {"surrogate", head + "<A>\xED\xA0\x80</A></root>"},
      {"above U+10FFFF", head + "<A>\xF4\x90\x80\x80</A></root>"},
      {"zero byte", head + std::string("<A>\0</A></root>", 15)},
  };
  for (const auto& c : cases) {
    // The writer has to accept each damaged body, so that the refusal below comes from ReadValue.
    // Every round replaces the same file.
    ASSERT_TRUE(kqcore::WriteConfigFile(winclienttest::BuildKey(), m_dir / "bad.data", c.body)) << c.name;
    std::string result = "before";
    const std::wstring path = Path("bad.data");
    EXPECT_FALSE(ProductConfig::ReadValue(path.c_str(), "ProductName", "", result, "fallback")) << c.name;
    EXPECT_EQ(result, "before") << c.name;
  }
}

}  // namespace
