// Server text TinyXML cannot take safely is refused before it is parsed.
#include <gtest/gtest.h>

#include <string>

#include "multiwhiteboard/WBXml.h"

namespace wbxml_test {

// Each row gives a text, whether it must be accepted, and how many top-level elements it then
// holds. For refused rows the count is not looked at.
TEST(ParseWBXmlTest, Table) {
  // 120 blanks, since the replace inserts nothing, then 40 nested elements, each properly closed.
  // The text is well formed, so the nesting alone must get it refused.
  const std::string deep = std::string(40 * 3, ' ').replace(0, 0, "") + [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "<a>";
    for (int i = 0; i < 40; ++i) s += "</a>";
    return s;
  }();
  const struct {
    const char* name;
    std::string text;
    bool ok;
    int children;
  } cases[] = {
      {"one element", "<a/>", true, 1},
      {"several elements one after another", "<Obj/><Obj/><Obj/>", true, 3},
      {"empty", "", false, 0},
      {"an open tag at the end", "<a/><", false, 0},
      {"an open tag and blanks at the end", "<a/><  \n", false, 0},
      {"too deep", deep, false, 0},
      {"ends inside a UTF-8 sequence in a name", "<a b\xC2", false, 0},
      {"ends inside a UTF-8 sequence in a value", std::string("<a b=\"\xE4\xBD"), false, 0},
      {"a NUL ends the text", std::string("<a/>\0<", 6), true, 1},
      {"malformed", "<a><b></a>", false, 0},
  };
  for (const auto& c : cases) {
    TiXmlDocument doc;
    // The size is passed along, so the row with a NUL hands over all 6 bytes. The '<' after the
    // NUL would be refused as in "<a/><", but parsing ends before it.
    EXPECT_EQ(multiwhiteboard::ParseWBXml(c.text.data(), c.text.size(), &doc), c.ok) << c.name;
    if (!c.ok) continue;
    int n = 0;
    // Counts siblings at the top, because a text may hold several elements with no common root.
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) ++n;
    EXPECT_EQ(n, c.children) << c.name;
  }
}

// TinyXML alone drops an '&' that starts no entity: "a & b" would read as "a  b", and a
// board loading that text written back would read "a b".
TEST(ParseWBXmlTest, ABareAmpersandIsKeptAsTheCharacter) {
  // The semicolon decides: "&lt7" is no entity and stays as typed, while "&lt;7" reads as "<7". A
  // numeric reference without its semicolon is refused instead. Inside CDATA nothing is decoded.
  const struct {
    const char* text;
    const char* read;  // nullptr: refused
  } cases[] = {
      {"<a>x & y</a>", "x & y"},
      {"<a>&lt7</a>", "&lt7"},
      {"<a>&lt;7&#65;&#x42;&amp;&quot;&apos;&gt;</a>", "<7AB&\"'>"},
      {"<a><![CDATA[&amp; & &lt;]]></a>", "&amp; & &lt;"},
      {"<a><!-- & --><![CDATA[&amp;]]><![CDATA[&lt;]]></a>", "&amp;&lt;"},
      {"<a>&#65</a>", nullptr},
  };
  for (const auto& c : cases) {
    TiXmlDocument doc;
    const std::string text = c.text;
    const bool ok = multiwhiteboard::ParseWBXml(text.data(), text.size(), &doc);
    ASSERT_EQ(ok, c.read != nullptr) << c.text;
    if (!ok) continue;
    std::string read;
    // Joins all text children and passes over the comment. The row with two CDATA sections has two
    // text nodes, "&amp;" and "&lt;", which GetText alone would not join.
    for (const TiXmlNode* n = doc.RootElement()->FirstChild(); n; n = n->NextSibling()) {
      if (n->ToText() != nullptr) read += n->Value();
    }
    EXPECT_EQ(read, c.read) << c.text;
  }
  TiXmlDocument doc;
  // Attribute values keep a bare '&' too.
  const std::string attribute = "<a b=\"p & q\"/>";
  ASSERT_TRUE(multiwhiteboard::ParseWBXml(attribute.data(), attribute.size(), &doc));
  EXPECT_STREQ(doc.RootElement()->Attribute("b"), "p & q");
}

// TinyXML steps over as many bytes as a lead byte announces: around a broken sequence the
// same text read, written back and read again came out different.
TEST(ParseWBXmlTest, MalformedUtf8BecomesReplacementCharacters) {
  // U+FFFD in UTF-8. The rows expect one for each broken byte, not one per sequence: the three
  // bytes of the surrogate give three.
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::string text;
    // The two blanks in "2  2" come back as one, as TinyXML condenses white space by default.
    std::string read;
  } cases[] = {
      {"well-formed text of 1 to 4 bytes", "<a>a\xC3\xA9\xE5\xAE\x8B\xF0\x9F\x98\x80</a>",
       "a\xC3\xA9\xE5\xAE\x8B\xF0\x9F\x98\x80"},
      {"a lead byte of four before ASCII", "<a>\xF0\xBE" "2  2</a>", fffd + fffd + "2 2"},
      {"overlong", "<a>\xC0\xAF</a>", fffd + fffd},
      {"a surrogate", "<a>\xED\xA0\x80</a>", fffd + fffd + fffd},
      {"above U+10FFFF", "<a>\xF4\x90\x80\x80</a>", fffd + fffd + fffd + fffd},
      {"a lone continuation byte", "<a>x\x80y</a>", "x" + fffd + "y"},
  };
  for (const auto& c : cases) {
    TiXmlDocument doc;
    ASSERT_TRUE(multiwhiteboard::ParseWBXml(c.text.data(), c.text.size(), &doc)) << c.name;
    // Must stop the test here, since a std::string cannot be built from null.
    ASSERT_NE(doc.RootElement()->GetText(), nullptr) << c.name;
    const std::string read = doc.RootElement()->GetText();
    EXPECT_EQ(read, c.read) << c.name;
    TiXmlPrinter printer;
    doc.RootElement()->Accept(&printer);
    TiXmlDocument again;
    // The second pass must change nothing more, or a board would drift each time it is loaded and
    // written back.
    ASSERT_TRUE(multiwhiteboard::ParseWBXml(printer.CStr(), printer.Size(), &again)) << c.name;
    EXPECT_STREQ(again.RootElement()->GetText(), read.c_str()) << c.name;
  }
}

}  // namespace wbxml_test
