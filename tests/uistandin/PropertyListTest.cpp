#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

namespace {

std::string Wrap(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" + body + "</plist>";
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<array>";
  text += "<string>x</string>";
  for (int i = 0; i < depth; ++i) text += "</array>";
  return text;
}

TEST(PropertyList, ReadsEveryKindPythonWrites) {
  testsupport::TempDir dir;
  const std::string path = dir / "all.plist";
  // Python's plistlib is the writer here: what it writes must read back the same.
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 -c \"import plistlib; plistlib.dump({'s': 'caf\\u00e9 <&>', "
                               "'i': -42, 'big': 9007199254740993, 'r': 2.5, 't': True, 'f': False, "
                               "'a': ['x', 1, {'k': 'v'}], 'e': ''}, open('" + path + "', 'wb'))\""),
            0);
  auto dict = NSDictionary::dictionaryWithContentsOfFile(path);
  ASSERT_TRUE(dict);
  EXPECT_EQ(ns_cast<NSString>(dict->objectForKey("s"))->utf8(), "caf\xc3\xa9 <&>");
  EXPECT_EQ(ns_cast<NSNumber>(dict->objectForKey("i"))->integerValue(), -42);
  EXPECT_EQ(ns_cast<NSNumber>(dict->objectForKey("big"))->integerValue(), 9007199254740993LL);
  EXPECT_DOUBLE_EQ(ns_cast<NSNumber>(dict->objectForKey("r"))->doubleValue(), 2.5);
  EXPECT_EQ(ns_cast<NSNumber>(dict->objectForKey("t"))->kind(), NSNumber::Kind::kBool);
  EXPECT_TRUE(ns_cast<NSNumber>(dict->objectForKey("t"))->boolValue());
  EXPECT_FALSE(ns_cast<NSNumber>(dict->objectForKey("f"))->boolValue());
  auto array = ns_cast<NSArray>(dict->objectForKey("a"));
  ASSERT_TRUE(array);
  ASSERT_EQ(array->count(), 3u);
  EXPECT_EQ(ns_cast<NSString>(ns_cast<NSDictionary>(array->objectAtIndex(2))->objectForKey("k"))->utf8(), "v");
  EXPECT_EQ(ns_cast<NSString>(dict->objectForKey("e"))->utf8(), "");
}

TEST(PropertyList, RefusesWhatIsNotAListWeRead) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"not XML", "appID=x"},
      {"binary list", std::string("bplist00\xd1\x01\x02", 11)},
      {"root is not plist", "<dict><key>a</key><string>b</string></dict>"},
      {"two root values", Wrap("<string>a</string><string>b</string>")},
      {"key without value", Wrap("<dict><key>a</key></dict>")},
      {"value without key", Wrap("<dict><string>a</string><string>b</string></dict>")},
      {"text between elements", Wrap("<dict>junk<key>a</key><string>b</string></dict>")},
      {"element inside a string", Wrap("<dict><key>a</key><string><b/></string></dict>")},
      {"integer with trailing text", Wrap("<integer>12a</integer>")},
      {"integer out of range", Wrap("<integer>99999999999999999999</integer>")},
      {"empty real", Wrap("<real></real>")},
      {"data value", Wrap("<data>AAAA</data>")},
      {"unknown element", Wrap("<set/>")},
      {"entity of the document", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\">]>"
                                 "<plist><string>&e;</string></plist>"},
      {"deeper than 64 levels", Wrap(Nested(64))},
  };
  for (const auto& c : cases) EXPECT_FALSE(PropertyListFromXml(c.text)) << c.what;
  EXPECT_TRUE(PropertyListFromXml(Wrap(Nested(63)))) << "63 levels of arrays under the root";
}

TEST(PropertyList, AFileReadsOnlyAsADictionary) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "array.plist", Wrap("<array><string>a</string></array>"));
  testsupport::WriteFile(dir / "dict.plist", Wrap("<dict><key>appID</key><string>x</string></dict>"));
  EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(dir / "array.plist"));
  EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(dir / "missing.plist"));
  auto dict = NSDictionary::dictionaryWithContentsOfFile(dir / "dict.plist");
  ASSERT_TRUE(dict);
  EXPECT_EQ(ns_cast<NSString>(dict->objectForKey("appID"))->utf8(), "x");
}

TEST(PropertyList, AFileThatIsNoSmallRegularFileIsRefusedUnread) {
  testsupport::TempDir dir;
  // Over a mebibyte: a valid list, refused for its size before it is read whole.
  std::string body = "<dict>";
  for (int i = 0; body.size() <= (1 << 20); ++i)
    body += "<key>k" + std::to_string(i) + "</key><string>some value of the entry</string>";
  testsupport::WriteFile(dir / "huge.plist", Wrap(body + "</dict>"));
  ASSERT_TRUE(PropertyListFromXml(Wrap(body + "</dict>"))) << "the text itself reads";
  EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(dir / "huge.plist"));
  // A pipe nobody writes to would block the reader forever.
  ASSERT_EQ(mkfifo((dir / "pipe.plist").c_str(), 0600), 0);
  EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(dir / "pipe.plist"));
  EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(dir.path()));
}

TEST(BundleShape, AProgramInABundleHasItsBundleAndItsResources) {
  testsupport::TempDir dir;
  const std::string bundle = dir / "My App.app";
  ASSERT_EQ(testsupport::Shell("mkdir -p '" + bundle + "/Contents/MacOS' '" + bundle + "/Contents/Resources'"), 0);
  const std::string program = bundle + "/Contents/MacOS/prog";
  EXPECT_EQ(NSBundle::bundlePathOfExecutable(program), "") << "without Contents/Info.plist it is no bundle";
  testsupport::WriteFile(bundle + "/Contents/Info.plist",
                         Wrap("<dict><key>CFBundleIdentifier</key><string>org.example.app</string></dict>"));
  testsupport::WriteFile(bundle + "/Contents/Resources/Cfg.plist", Wrap("<dict/>"));
  EXPECT_EQ(NSBundle::bundlePathOfExecutable(program), bundle);
  EXPECT_EQ(NSBundle::bundlePathOfExecutable(bundle + "/Contents/Other/prog"), "");
  EXPECT_EQ(NSBundle::bundlePathOfExecutable("/prog"), "");
  auto opened = NSBundle::bundleWithPath(bundle);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->infoValue("CFBundleIdentifier"), "org.example.app");
  EXPECT_EQ(opened->pathForResource("Cfg", "plist"), bundle + "/Contents/Resources/Cfg.plist");
  EXPECT_EQ(opened->pathForResource("Missing", "plist"), "");
}

}  // namespace
