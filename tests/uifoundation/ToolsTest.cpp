#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "platform/foundation/NSValue.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"

namespace {
int Byte(double component) { return int(std::lround(component * 255)); }
std::string Rgb(const NSColorRef& c) {
  char text[48];
  std::snprintf(text, sizeof text, "%02X%02X%02X/%g", Byte(c->red), Byte(c->green), Byte(c->blue), c->alpha);
  return text;
}
}  // namespace

TEST(HexColourTest, StrictAndTolerantConversions) {
  EXPECT_EQ(Rgb(kq_rgbByHexString("32374A")), "32374A/1");
  EXPECT_EQ(Rgb(kq_rgbByHexString("32374A", 0.5)), "32374A/0.5");
  EXPECT_EQ(Rgb(kq_rgbByHexString("5GG5x9")), "050000/1");  // "5G" reads 5, "G5" reads 0
  EXPECT_EQ(Rgb(kq_rgbByHexString("#0F87E4")), "00F87E/1");  // no prefix is removed: "#0" reads 0
  struct Case {
    const char* text;
    const char* rgb;
  } cases[] = {
      {"0F87E4", "0F87E4/1"},   {"0f87e4", "0F87E4/1"},     {"#0F87E4", "0F87E4/1"},  {"0x0F87E4", "0F87E4/1"},
      {"0X0f87e4", "0F87E4/1"}, {"  0F87E4  ", "0F87E4/1"}, {"0F87E4\n", "0F87E4/1"}, {"#FFF", "000000/1"},
      {"0F87E4A", "000000/1"},  {"0X#0F87E4", "0F87E4/1"},  {"#0X0F87E4", "000000/1"}, {"", "000000/1"},
      {"5G0000", "050000/1"},   {"G50000", "000000/1"},     {"#中文中文中文", "000000/1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rgb(hexStringToColor(c.text)), c.rgb) << c.text;
}

TEST(BLToolsTest, DefensiveConversionsOfJsonValues) {
  EXPECT_TRUE(BLTools::isValidString(NSNumber::numberWithInteger(0)));
  EXPECT_FALSE(BLTools::isValidString(NSString::from("(null)")));
  EXPECT_FALSE(BLTools::isValidString(NSString::from("<null>")));
  EXPECT_FALSE(BLTools::isValidString(NSString::from("")));
  EXPECT_FALSE(BLTools::isValidString(NSArray::with({})));
  EXPECT_FALSE(BLTools::isValidString(NSNull::null()));
  EXPECT_FALSE(BLTools::isValidString(nullptr));
  EXPECT_EQ(BLTools::secureString(nullptr)->utf8(), "");
  EXPECT_EQ(BLTools::secureString(NSNumber::numberWithInteger(12))->utf8(), "12");
  EXPECT_EQ(BLTools::secureString(NSNull::null())->utf8(), "");  // "<null>"
  EXPECT_EQ(BLTools::secureCount(NSString::from("abc")), 3u);
  EXPECT_EQ(BLTools::secureCount(NSNumber::numberWithInteger(5)), 0u);
  EXPECT_EQ(BLTools::secureCount(NSArray::with({nullptr, nullptr})), 2u);
  EXPECT_EQ(BLTools::intORStringToString(NSNumber::numberWithDouble(7.9))->utf8(), "7");
  EXPECT_EQ(BLTools::intORStringToString(NSArray::with({})), nullptr);
  EXPECT_TRUE(kq_isEmptyString(NSString::from("   \n").get()));
  EXPECT_TRUE(kq_isEmptyString(nullptr));
  EXPECT_FALSE(kq_isEmptyString(NSString::from(" a ").get()));
  EXPECT_EQ(BLTools::appVersion(false), "2.3.1");
  EXPECT_EQ(BLTools::appVersion(true), "231");
  const NSSize screen{1920, 1080};
  EXPECT_EQ(BLTools::defaultWindowFrame(&screen), NSMakeRect(480, 227.5, 960, 625));
  EXPECT_EQ(BLTools::defaultWindowFrame(nullptr), NSMakeRect(-480, -312.5, 960, 625));
}

TEST(BLToolsTest, ComparesDottedVersionsNumerically) {
  using R = NSComparisonResult;
  struct Case {
    const char* a;
    const char* b;
    R order;
  } cases[] = {{"2.0", "2", R::kOrderedSame},          {"2.0.1", "2.0", R::kOrderedDescending},
               {"1.2", "1.2.0", R::kOrderedSame},      {"1.10", "1.9", R::kOrderedDescending},
               {"1.9", "1.10", R::kOrderedAscending},  {"3.01", "3.1", R::kOrderedSame},
               {"10.0.0", "9.99.99", R::kOrderedDescending}};
  for (const auto& c : cases) EXPECT_EQ(BLTools::compareWithVersion1(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(BLToolsTest, InputChecksAndNameChecksOnTheirEdgeCases) {
  EXPECT_TRUE(BLTools::validateMobilePhoneNum("13800138000"));
  EXPECT_FALSE(BLTools::validateMobilePhoneNum("1380013800"));
  EXPECT_FALSE(BLTools::validateMobilePhoneNum("+13800138000"));
  EXPECT_FALSE(BLTools::validatePort(""));
  EXPECT_TRUE(BLTools::validateServer(""));
  EXPECT_TRUE(BLTools::validateTelePhoneNum("010-88886666-123"));
  EXPECT_TRUE(BLTools::validateEmail("a.b_c@mail.example.com"));
  EXPECT_FALSE(BLTools::validatePhoneVerificationCode("1234567"));
  EXPECT_FALSE(bl_isValidString(NSString::from("a b")));
  EXPECT_FALSE(bl_isValidString(NSString::from("a-b")));
  EXPECT_FALSE(bl_isValidString(NSString::from("ab\xF0\x9F\x98\x80")));
  EXPECT_TRUE(bl_isValidString(NSString::from("中文_1")));
  EXPECT_FALSE(bl_isValidString(NSString::from("(null)")));
  EXPECT_FALSE(bl_isValidString(NSNumber::numberWithInteger(1)));
  EXPECT_TRUE(isEmoji(*NSString::from("x\xC2\xA9")));             // U+00A9
  EXPECT_TRUE(isEmoji(*NSString::from("1\xE2\x83\xA3")));         // keycap
  EXPECT_FALSE(isEmoji(*NSString::from("\xE4\xB8\x80")));         // U+4E00
  EXPECT_TRUE(isEmoji(*NSString::from("\xF0\x9D\x80\x80")));      // U+1D000
  EXPECT_FALSE(isEmoji(*NSString::from("\xF0\x9F\xA4\x94")));     // U+1F914 lies above the range
}

// The seven patterns and the name check, against Python's re.fullmatch on one corpus.
TEST(BLToolsTest, PatternsAgreeWithPythonOnAGeneratedCorpus) {
  const std::vector<std::string> pieces = {"0", "1", "5", "9", "a", "Z", "x", "中", "龥", "\xE4\xB8\x80", "\xE9\xBE\xA6",
                                           "\xF0\x9F\x98\x80", " ", "\t", "-", "_", ".", "@", "\xEF\xBC\x91", "+", "#"};
  std::mt19937 random(69);
  std::vector<std::string> corpus = {"", "13800138000", "010-88886666", "a@b.cn", "host-1.example", "(null)", "<null>"};
  for (int i = 0; i < 1500; ++i) {
    std::string s;
    const int length = int(random() % 14);
    for (int k = 0; k < length; ++k) s += pieces[random() % pieces.size()];
    corpus.push_back(s);
  }
  // Longer digit runs reach the length limits of the phone and code patterns.
  for (int n = 0; n < 36; ++n) corpus.push_back(std::string(size_t(n), '7'));
  testsupport::TempDir dir;
  {
    std::ofstream out(dir.path() + "/corpus.txt", std::ios::binary);
    for (const auto& s : corpus) {
      for (unsigned char c : s) out << (c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, char(c)));
      out << '\n';
    }
  }
  const char* patterns[] = {BLTools::kMobilePattern,  BLTools::kTelePhonePattern,        BLTools::kEmailPattern,
                            BLTools::kServerPattern,  BLTools::kPortPattern,             BLTools::kVerificationCodePattern,
                            BLTools::kNamePattern};
  {
    std::ofstream script(dir.path() + "/check.py");
    script << "import re, sys\n"
              "pats = [l.rstrip('\\n') for l in open(sys.argv[1], encoding='utf-8')]\n"
              "out = open(sys.argv[3], 'w')\n"
              "for line in open(sys.argv[2], encoding='utf-8'):\n"
              "    s = line[:-1]\n"
              "    bits = ''.join('1' if re.fullmatch(p, s) else '0' for p in pats)\n"
              "    valid = s not in ('<null>', '(null)') and ' ' not in s and re.fullmatch(pats[6], s)\n"
              "    out.write(bits + ('1' if valid else '0') + '\\n')\n";
    std::ofstream list(dir.path() + "/patterns.txt", std::ios::binary);
    for (const char* p : patterns) list << p << '\n';
  }
  testsupport::ChildProcess python({"/usr/bin/python3", dir.path() + "/check.py", dir.path() + "/patterns.txt",
                                    dir.path() + "/corpus.txt", dir.path() + "/answers.txt"},
                                   dir.path() + "/python.log");
  ASSERT_EQ(python.Wait(60000), 0) << testsupport::ReadFile(dir.path() + "/python.log");
  std::ifstream answers(dir.path() + "/answers.txt");
  size_t mismatches = 0, matched = 0;
  for (const auto& s : corpus) {
    std::string expected;
    ASSERT_TRUE(std::getline(answers, expected));
    std::string got;
    const auto text = NSString::from(s);
    for (const char* p : patterns) got += text->matchesPattern(p) ? '1' : '0';
    got += bl_isValidString(text) ? '1' : '0';
    matched += std::count(got.begin(), got.end(), '1');
    if (got != expected && ++mismatches < 10) ADD_FAILURE() << "\"" << s << "\": ours " << got << ", python " << expected;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(matched, 100u);  // the corpus reaches the accepting side too
}
