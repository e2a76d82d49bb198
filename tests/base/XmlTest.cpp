/*
 * Checks two sets of XML helpers on TinyXML trees: the WXmlParser functions, which keep each value
 * in the "val" attribute of a child of a "cmd" element, and the XmlChild functions, which keep it
 * as the text of a child element. The tests build trees in memory and compare the printed form
 * exactly, or parse text and read the values back. Others feed in broken, too deep or cut-off
 * texts, null arguments and buffers that are too small. Output variables start with a marker
 * value, so that "left untouched" can be told from "set to zero".
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/WXmlParser.h"
#include "base/XmlChild.h"

using namespace WBASELIB;

namespace {

// TinyXML's stream operator prints without indentation or line breaks, which is why the expected
// texts below are one unbroken line.
std::string Print(const TiXmlNode& node) {
  std::string out;
  out << node;
  return out;
}

// The leading zeros in 0x0a1b2c3d and 0x0042 make a missing zero padding visible. In the text form
// the first two bytes of the last array are the fourth group (c001) and the other six are the
// fifth; the digits come out in lower case.
const GUID kGuid = {0x0a1b2c3d, 0xBEEF, 0x0042, {0xC0, 0x01, 0xD0, 0x0D, 0xFE, 0xED, 0xFA, 0xCE}};
const char kGuidText[] = "{0a1b2c3d-beef-0042-c001-d00dfeedface}";

TEST(WXmlParser, BuildsACommandThatPrintsExactly) {
  TiXmlElement cmd("cmd");
  EXPECT_EQ(WXmlParser_SetCommand(&cmd, 70000), 1);  // 16-bit: 4464
  EXPECT_EQ(WXmlParser_SetVersion(&cmd, "2.1"), 1);
  EXPECT_EQ(WXmlParser_AddIntValue(&cmd, "count", -5), 1);
  EXPECT_EQ(WXmlParser_AddStringValue(&cmd, "name", "a<b&c"), 1);
  // Wide text is stored as UTF-8: U+00E9 becomes the bytes c3 a9 and U+4E16 becomes e4 b8 96 in
  // the expected text below.
  EXPECT_EQ(WXmlParser_AddWStringValue(&cmd, "title", L"h\u00e9 \u4e16"), 1);
  // An empty text still adds a child, with an empty val; a null one adds none (see
  // NullArgumentsDoNothing).
  EXPECT_EQ(WXmlParser_AddWStringValue(&cmd, "empty", L""), 1);
  EXPECT_EQ(WXmlParser_AddGuidValue(&cmd, "room", &kGuid), 1);
  // Attributes and children print in the order they were added, so swapping two of the calls above
  // changes this text.
  EXPECT_EQ(Print(cmd), std::string("<cmd id=\"4464\" ver=\"2.1\"><count val=\"-5\" />"
                                    "<name val=\"a&lt;b&amp;c\" /><title val=\"h\xc3\xa9 \xe4\xb8\x96\" />"
                                    "<empty val=\"\" /><room val=\"") +
                            kGuidText + "\" /></cmd>");
}

TEST(WXmlParser, ParsesBackTheSameValues) {
  TiXmlElement built("cmd");
  WXmlParser_SetCommand(&built, 1234);
  WXmlParser_SetVersion(&built, "1.0");
  // The smallest int is written as a subtraction because 2147483648 by itself does not fit an int.
  WXmlParser_AddIntValue(&built, "n", -2147483647 - 1);
  WXmlParser_AddStringValue(&built, "s", "x \"quoted\" & <tag>");
  WXmlParser_AddWStringValue(&built, "w", L"\u4e16\u754c \U0001F600");
  WXmlParser_AddGuidValue(&built, "g", &kGuid);
  // "tail" follows the closing tag directly, so the pointer that loading returns can be checked to
  // stand right behind the command.
  const std::string text = Print(built) + "tail";

  TiXmlElement cmd("cmd");
  const char* end = WXmlParser_LoadCommand(&cmd, text.c_str(), static_cast<int>(text.size()));
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(end, "tail");

  uint16_t id = 0;
  EXPECT_STREQ(WXmlParser_GetCommand(&cmd, &id), "1234");
  EXPECT_EQ(id, 1234);
  EXPECT_STREQ(WXmlParser_GetVersion(&cmd), "1.0");
  int n = 0;
  EXPECT_STREQ(WXmlParser_GetIntValue(&cmd, "n", &n), "-2147483648");
  EXPECT_EQ(n, -2147483647 - 1);
  // With a null buffer of size 0 nothing is copied and the answer is the stored text. The quotes,
  // the ampersand and the brackets were escaped in the printed form and must come back as they
  // were.
  EXPECT_STREQ(WXmlParser_GetStringValue(&cmd, "s", nullptr, 0), "x \"quoted\" & <tag>");
  wchar_t wide[16];
  EXPECT_NE(WXmlParser_GetWStringValue(&cmd, "w", wide, 16), nullptr);
  EXPECT_EQ(std::wstring(wide), L"\u4e16\u754c \U0001F600");
  GUID g{};
  const char* guidText = WXmlParser_GetGuidValue(&cmd, "g", &g);
  ASSERT_NE(guidText, nullptr);
  EXPECT_STREQ(guidText, kGuidText);
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(std::strlen(guidText), 38u);
  EXPECT_EQ(g, kGuid);
}

TEST(WXmlParser, LoadRefusesWhatIsNotACommand) {
  // TinyXML goes one call deeper for each nested element, so 100000 open tags could use up the
  // stack. The loader has to answer null here instead of following them down.
  const std::string deep = std::string("<cmd>") + [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "<a>";
    return s;
  }();
  // The loops run depth - 1 times, so nested(256) holds "cmd" and 255 "a" elements. The <b>, <c>
  // and <d> sit in an attribute value, a comment and a CDATA section and must not count as levels:
  // counted, they would make 1 + 255 * 4 = 1021 levels of a text that has to load.
  auto nested = [](int depth) {  // "cmd" is the first level
    std::string s = "<cmd>";
    for (int i = 1; i < depth; ++i) s += "<a x=\"<b>\"><!-- <c> --><![CDATA[<d>]]>";
    for (int i = 1; i < depth; ++i) s += "</a>";
    return s + "</cmd>";
  };
  const std::string deepest = nested(256), tooDeep = nested(257);
  // A self-closing tag must give its level back: if it did not, 1000 siblings would look like 1001
  // levels. The "/>" inside the quoted value must not be taken for the end of the tag.
  const std::string deepButSelfClosed = [] {
    std::string s = "<cmd>";
    for (int i = 0; i < 1000; ++i) s += "<a v=\"/>\" />";
    return s + "</cmd>";
  }();
  // The length is no bound on the text: the first row passes 1 and still loads in full. The texts
  // therefore have to end with a zero.
  struct {
    const char* name;
    const char* text;
    int length;
    bool loads;
  } cases[] = {
      {"command", "<cmd id=\"1\" ver=\"v\"><a val=\"1\" /></cmd>", 1, true},
      {"length only tested for zero", "<cmd />", 1000, true},
      {"other root", "<command id=\"1\" />", 18, false},
      {"length 0", "<cmd id=\"1\" />", 0, false},
      {"unclosed child", "<cmd id=\"1\"><a val=\"x\"></cmd>", 30, false},
      {"unterminated", "<cmd id=\"1\"", 11, false},
      {"not xml", "hello", 5, false},
      {"empty", "", 1, false},
      {"nothing after the opening bracket", "\n<", 2, false},
      {"only white space after the opening bracket", "< \t\r\n", 6, false},
      {"white space before the name", "< cmd />", 8, true},
      {"duplicate attribute", "<cmd id=\"1\" id=\"2\" />", 20, false},
      {"nested too deep", deep.c_str(), 1, false},
      {"256 levels", deepest.c_str(), 1, true},
      {"257 levels", tooDeep.c_str(), 1, false},
      {"many siblings", deepButSelfClosed.c_str(), 1, true},
  };
  // Each case parses into a fresh element, so no attribute or child of an earlier text can change
  // the result.
  for (const auto& c : cases) {
    TiXmlElement cmd("cmd");
    EXPECT_EQ(WXmlParser_LoadCommand(&cmd, c.text, c.length) != nullptr, c.loads) << c.name;
  }
  TiXmlElement cmd("cmd");
  EXPECT_EQ(WXmlParser_LoadCommand(nullptr, "<cmd />", 7), nullptr);
  EXPECT_EQ(WXmlParser_LoadCommand(&cmd, nullptr, 7), nullptr);
}

// A text put at the very end of a page that is followed by one that cannot be read.
class TextBeforeAGuardPage {
 public:
  // Maps two pages and makes the second unreadable, so that reading one byte past the text ends
  // the process instead of passing unnoticed. The text and its zero must fit in one page.
  explicit TextBeforeAGuardPage(const char* text) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    m_size = 2 * page;
    m_map = static_cast<char*>(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Without the guard page the test would prove nothing, so a failed setup ends the run.
    if (m_map == MAP_FAILED || mprotect(m_map + page, page, PROT_NONE) != 0) std::abort();
    const size_t size = std::strlen(text) + 1;
    // The closing zero becomes the last readable byte. "<cmd>\xf0" takes 6 bytes and its zero, so
    // with a page of 4096 bytes it starts at offset 4089.
    m_text = m_map + page - size;
    std::memcpy(m_text, text, size);
  }
  ~TextBeforeAGuardPage() { munmap(m_map, m_size); }
  const char* Text() const { return m_text; }

 private:
  char* m_map = nullptr;
  size_t m_size = 0;
  char* m_text = nullptr;
};

// TinyXML takes a UTF-8 lead byte with the bytes its sequence should have, also past
// the end of the text.
TEST(WXmlParser, ATextEndingInsideAUtf8SequenceIsNotReadPastItsEnd) {
  // The lead bytes announce more than the text has: c2 begins 2 bytes, e2 begins 3, f0 and f4
  // begin 4. They stand in an attribute value, in element text, in a tag name, behind a child and
  // in a comment, as each place may be read by different parsing code.
  const char* texts[] = {"<cmd><a val=\"9\xc2", "<cmd id=\"\xf0", "<cmd>\xe2\x82", "<cmd><a\xf4",
                         "<cmd><a val=\"1\" />\xc3", "<cmd><a\xc2", "<cmd>\xf0", "<cmd><!--\xf0"};
  for (const char* text : texts) {
    TextBeforeAGuardPage guarded(text);
    TiXmlElement cmd("cmd");
    const char* end = WXmlParser_LoadCommand(&cmd, guarded.Text(), int(std::strlen(text)));
    // Loading may succeed or fail here; a returned pointer has to lie within the text or on its
    // closing zero.
    if (end) {
      EXPECT_TRUE(end >= guarded.Text() && end <= guarded.Text() + std::strlen(text)) << text;
    }
  }
}

TEST(WXmlParser, CommandIdAndVersion) {
  TiXmlElement cmd("cmd");
  uint16_t id = 77;
  EXPECT_EQ(WXmlParser_GetCommand(&cmd, &id), nullptr);
  EXPECT_EQ(id, 77);  // untouched
  EXPECT_EQ(WXmlParser_GetVersion(&cmd), nullptr);
  cmd.SetAttribute("id", "70000");
  // The number is cut to 16 bits, 70000 - 65536 = 4464, while the returned text keeps all its
  // digits.
  EXPECT_STREQ(WXmlParser_GetCommand(&cmd, &id), "70000");
  EXPECT_EQ(id, 4464);
  // The number is too large for the usual integer types. The test asks for the text to be returned
  // and leaves the resulting id open.
  cmd.SetAttribute("id", "99999999999999999999");  // no overflow trap
  EXPECT_NE(WXmlParser_GetCommand(&cmd, &id), nullptr);
  EXPECT_EQ(WXmlParser_SetVersion(&cmd, nullptr), 0);
  EXPECT_EQ(WXmlParser_SetCommand(nullptr, 1), 0);
}

TEST(WXmlParser, StringValueFitsOnlyWithItsZero) {
  TiXmlElement cmd("cmd");
  WXmlParser_AddStringValue(&cmd, "five", "abcde");
  WXmlParser_AddStringValue(&cmd, "four", "abcd");
  // A child without a val attribute reads like a missing one: both answer null below. The parent
  // takes ownership of the linked node.
  cmd.LinkEndChild(new TiXmlElement("bare"));
  char buffer[5] = {'#', '#', '#', '#', '#'};
  // "abcde" needs 6 bytes with its zero. It is refused whole, not shortened, and the buffer keeps
  // its marks; "abcd" fills the 5 bytes exactly.
  EXPECT_EQ(WXmlParser_GetStringValue(&cmd, "five", buffer, 5), nullptr);
  EXPECT_EQ(std::string(buffer, 5), "#####");
  EXPECT_STREQ(WXmlParser_GetStringValue(&cmd, "four", buffer, 5), "abcd");
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_STREQ(WXmlParser_GetStringValue(&cmd, "five", nullptr, 0), "abcde");
  EXPECT_EQ(WXmlParser_GetStringValue(&cmd, "bare", buffer, 5), nullptr);
  EXPECT_EQ(WXmlParser_GetStringValue(&cmd, "missing", buffer, 5), nullptr);
}

// Adding does not look for an existing name, so two children can share one. Reading and setting
// both take the first, and setting a name that is not there answers 0 without creating it.
TEST(WXmlParser, SetChangesTheFirstOfANameAndAddsNothing) {
  TiXmlElement cmd("cmd");
  EXPECT_EQ(WXmlParser_SetStringValue(&cmd, "p", "x"), 0);
  EXPECT_EQ(cmd.FirstChild(), nullptr);
  WXmlParser_AddStringValue(&cmd, "p", "first");
  WXmlParser_AddStringValue(&cmd, "p", "second");
  EXPECT_STREQ(WXmlParser_GetStringValue(&cmd, "p", nullptr, 0), "first");
  EXPECT_EQ(WXmlParser_SetStringValue(&cmd, "p", "changed"), 1);
  EXPECT_EQ(Print(cmd), "<cmd><p val=\"changed\" /><p val=\"second\" /></cmd>");
}

// As with atoi, leading spaces are skipped, reading stops at the first character that is no digit,
// and a text without digits gives 0.
TEST(WXmlParser, IntValueReadsLikeAtoi) {
  TiXmlElement cmd("cmd");
  cmd.LinkEndChild(new TiXmlElement("noval"));
  WXmlParser_AddStringValue(&cmd, "sloppy", "  -12abc");
  WXmlParser_AddStringValue(&cmd, "word", "abc");
  struct {
    const char* name;
    const char* text;  // null: answers null
    int value;
  } cases[] = {{"noval", nullptr, 0}, {"sloppy", "  -12abc", -12}, {"word", "abc", 0}, {"missing", nullptr, 99}};
  for (const auto& c : cases) {
    // 99 tells two null answers apart: a child without val sets the number to 0, a missing child
    // leaves it at 99.
    int out = 99;
    const char* text = WXmlParser_GetIntValue(&cmd, c.name, &out);
    EXPECT_EQ(text ? std::string(text) : "(null)", c.text ? c.text : "(null)") << c.name;
    EXPECT_EQ(out, c.value) << c.name;
  }
  EXPECT_STREQ(WXmlParser_GetIntValue(&cmd, "sloppy", nullptr), "  -12abc");
}

TEST(WXmlParser, WideAndGuidValueEdges) {
  TiXmlElement cmd("cmd");
  WXmlParser_AddStringValue(&cmd, "long", "abcdef");
  WXmlParser_AddStringValue(&cmd, "empty", "");
  WXmlParser_AddStringValue(&cmd, "bad", "\xff\xfe");
  WXmlParser_AddStringValue(&cmd, "junk", "{zzzzzzzz-beef-0042-c001-d00dfeedface}");
  WXmlParser_AddStringValue(&cmd, "short", "{0a1b2c3d}");
  wchar_t wide[4] = {L'#', L'#', L'#', L'#'};
  EXPECT_EQ(WXmlParser_GetWStringValue(&cmd, "long", wide, 4), nullptr);
  EXPECT_STREQ(WXmlParser_GetWStringValue(&cmd, "empty", wide, 4), "");
  EXPECT_EQ(wide[0], L'\0');
  // Whatever the failed conversion writes to stderr is caught and dropped, which keeps the test
  // output readable. The bytes ff and fe cannot occur in UTF-8.
  testing::internal::CaptureStderr();
  EXPECT_EQ(WXmlParser_GetWStringValue(&cmd, "bad", wide, 4), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(WXmlParser_GetWStringValue(&cmd, "long", wide, 0), nullptr);
  EXPECT_EQ(WXmlParser_GetWStringValue(&cmd, "long", nullptr, 4), nullptr);

  GUID g = kGuid;
  // The text is returned even when it is no GUID, so a non-null answer does not prove that the
  // GUID was read. "junk" has the right length but wrong digits and clears the GUID, while "short"
  // leaves it alone.
  EXPECT_NE(WXmlParser_GetGuidValue(&cmd, "junk", &g), nullptr);  // present, not a GUID
  EXPECT_EQ(g, GUID{});
  g = kGuid;
  EXPECT_STREQ(WXmlParser_GetGuidValue(&cmd, "short", &g), "{0a1b2c3d}");
  EXPECT_EQ(g, kGuid);  // untouched
  EXPECT_EQ(WXmlParser_GetGuidValue(&cmd, "missing", &g), nullptr);
}

TEST(WXmlParser, NullArgumentsDoNothing) {
  TiXmlElement cmd("cmd");
  int n = 0;
  wchar_t w[4];
  EXPECT_EQ(WXmlParser_AddStringValue(&cmd, nullptr, "x"), 0);
  EXPECT_EQ(WXmlParser_AddStringValue(&cmd, "a", nullptr), 0);
  EXPECT_EQ(WXmlParser_AddStringValue(nullptr, "a", "x"), 0);
  EXPECT_EQ(WXmlParser_AddIntValue(&cmd, nullptr, 1), 0);
  EXPECT_EQ(WXmlParser_AddWStringValue(&cmd, "a", nullptr), 0);
  EXPECT_EQ(WXmlParser_AddGuidValue(&cmd, "a", nullptr), 0);
  EXPECT_EQ(WXmlParser_SetStringValue(&cmd, "a", nullptr), 0);
  // None of the refused calls above may leave a half-made child behind.
  EXPECT_EQ(cmd.FirstChild(), nullptr);
  EXPECT_EQ(WXmlParser_GetIntValue(nullptr, "a", &n), nullptr);
  EXPECT_EQ(WXmlParser_GetStringValue(&cmd, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(WXmlParser_GetWStringValue(nullptr, "a", w, 4), nullptr);
  EXPECT_EQ(WXmlParser_GetGuidValue(&cmd, "a", nullptr), nullptr);
  EXPECT_EQ(WXmlParser_GetVersion(nullptr), nullptr);
  EXPECT_EQ(WXmlParser_GetCommand(&cmd, nullptr), nullptr);
}

// Setting differs here from WXmlParser_SetStringValue: a missing child is appended at the end
// rather than refused.
TEST(XmlChild, BuildsTextChildrenThatPrintExactly) {
  TiXmlElement root("cfg");
  XmlAddChildText(&root, "host", "a&b");
  XmlAddChildInt(&root, "port", -8080);
  XmlAddChildText(&root, "host", "second");
  XmlSetChildText(&root, "host", "changed");  // the first one
  XmlSetChildInt(&root, "retries", 3);        // missing: appended
  EXPECT_EQ(Print(root),
            "<cfg><host>changed</host><port>-8080</port><host>second</host><retries>3</retries></cfg>");
}

// "name" has an element child but no text, so the new text goes behind <inner /> and the element
// stays. "blank" has no child at all and gets its first one.
TEST(XmlChild, SetAppendsTextAfterAnElementChild) {
  TiXmlElement root("cfg");
  TiXmlNode* name = root.LinkEndChild(new TiXmlElement("name"));
  name->LinkEndChild(new TiXmlElement("inner"));
  root.LinkEndChild(new TiXmlElement("blank"));
  XmlSetChildText(&root, "name", "text");
  XmlSetChildText(&root, "blank", "filled");
  EXPECT_EQ(Print(root), "<cfg><name><inner />text</name><blank>filled</blank></cfg>");
}

TEST(XmlChild, ReadsTextIntegersAndReals) {
  TiXmlDocument doc;
  doc.Parse("<cfg><port>8080</port><rate>0.25</rate><name>abcdef</name><empty/><nested><x/></nested></cfg>");
  ASSERT_FALSE(doc.Error());
  TiXmlElement* cfg = doc.RootElement();
  int port = 0;
  double rate = 0;
  EXPECT_STREQ(XmlGetChildInt(cfg, "port", &port), "8080");
  EXPECT_EQ(port, 8080);
  EXPECT_STREQ(XmlGetChildDouble(cfg, "rate", &rate), "0.25");
  EXPECT_DOUBLE_EQ(rate, 0.25);
  EXPECT_EQ(XmlGetChildText(cfg, "empty"), nullptr);
  EXPECT_EQ(XmlGetChildText(cfg, "missing"), nullptr);
  // The value of an element node is its name, so a child that holds an element instead of text
  // gives that element's name.
  EXPECT_STREQ(XmlGetChildText(cfg, "nested"), "x");  // the first child node's value
  int untouched = 5;
  EXPECT_EQ(XmlGetChildInt(cfg, "missing", &untouched), nullptr);
  EXPECT_EQ(untouched, 5);

  char small[4] = {'#', '#', '#', '#'};
  // The answer is the whole stored text even when the copy is cut: 4 bytes take "abc" and a zero.
  // WXmlParser_GetStringValue refuses in that case.
  EXPECT_STREQ(XmlGetChildString(cfg, "name", small, 4), "abcdef");
  EXPECT_EQ(std::string(small, 4), std::string("abc\0", 4));  // always ends with a zero
  char big[8];
  std::memset(big, '#', sizeof big);
  EXPECT_STREQ(XmlGetChildString(cfg, "port", big, 8), "8080");
  EXPECT_EQ(std::string(big, 8), std::string("8080\0\0\0\0", 8));  // padded with zeros

  EXPECT_EQ(XmlGetChildText(nullptr, "port"), nullptr);
  // A null output makes the answer null although the child exists, whereas WXmlParser_GetIntValue
  // accepts null and still gives the text.
  EXPECT_EQ(XmlGetChildInt(cfg, "port", nullptr), nullptr);
  EXPECT_EQ(XmlGetChildString(cfg, "port", nullptr, 4), nullptr);
  // Nothing is checked after these two calls; they just have to return without a crash.
  XmlSetChildText(cfg, nullptr, "x");
  XmlAddChildText(nullptr, "a", "x");
}

}  // namespace
