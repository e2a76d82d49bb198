// Server text TinyXML cannot take safely is refused before it is parsed.
#include <gtest/gtest.h>

#include <string>

#include "multiwhiteboard/WBXml.h"

namespace wbxml_test {

TEST(ParseWBXmlTest, Table) {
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
    EXPECT_EQ(multiwhiteboard::ParseWBXml(c.text.data(), c.text.size(), &doc), c.ok) << c.name;
    if (!c.ok) continue;
    int n = 0;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) ++n;
    EXPECT_EQ(n, c.children) << c.name;
  }
}

}  // namespace wbxml_test
