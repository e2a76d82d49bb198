#include <gtest/gtest.h>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/jwutil.h"

namespace {

TEST(JwUtil, UrlEncodeKeepsUnreservedBytesAndEscapesTheRestInUpperCase) {
  const struct {
    std::string text, encoded;
  } cases[] = {
      {"a b&c=d/\xC3\xA9", "a%20b%26c%3Dd%2F%C3%A9"},
      {"A-Z.a_z~", "A-Z.a_z%7E"},
      {"+", "%2B"},
      {"", ""},
      {std::string("\0\xFF", 2), "%00%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(jwutil::UrlEncode(c.text), c.encoded) << c.text;
}

TEST(JwUtil, UrlDecodeReadsEscapesOfEitherCaseKeepsPlusAndDropsACutEscape) {
  const struct {
    std::string text, decoded;
  } cases[] = {
      {"a%2fb+c%4", "a/b+c"},
      {"%41%62", "Ab"},
      {"%G1", std::string("\x01", 1)},
      {"%", ""},
      {"x%FF", "x\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(jwutil::UrlDecode(c.text), c.decoded) << c.text;
}

TEST(JwUtil, ReplaceAllNeverSearchesInsertedText) {
  std::string text = "x y z";
  EXPECT_EQ(jwutil::ReplaceAll(text, " ", "-"), 2);
  EXPECT_EQ(text, "x-y-z");
  text = "aa";
  EXPECT_EQ(jwutil::ReplaceAll(text, "a", "aa"), 2);
  EXPECT_EQ(text, "aaaa");
  text = "abc";
  EXPECT_EQ(jwutil::ReplaceAll(text, "{", "}"), 0);
  EXPECT_EQ(text, "abc");
}

TEST(JwUtil, SplitKeepsEmptyPieces) {
  const struct {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"2020-01-02", {"2020", "01", "02"}},
      {"a--b-", {"a", "", "b", ""}},
      {"-", {"", ""}},
      {"abc", {"abc"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> out{"stale"};
    EXPECT_EQ(jwutil::Split(c.text, "-", &out), int(c.pieces.size())) << c.text;
    EXPECT_EQ(out, c.pieces) << c.text;
  }
  std::vector<std::string> untouched{"kept"};
  EXPECT_EQ(jwutil::Split("", "-", &untouched), 0);
  EXPECT_EQ(untouched, std::vector<std::string>{"kept"});
  EXPECT_EQ(jwutil::Split("a-b", "-", nullptr), 0);
}

TEST(JwUtil, GuidToStringWritesLowerCaseInBraces) {
  std::string text;
  jwutil::GuidToString(webrequest::CLSID_WebRequest, text);
  EXPECT_EQ(text, "{2cbdb34d-c74a-4c0f-8d31-17b7a20d4570}");
}

TEST(JwUtil, IntegerTextBothWays) {
  std::string text = "old";
  EXPECT_EQ(jwutil::IntToString(-42, text), "-42");
  EXPECT_EQ(jwutil::IntToString(4294967295u, text), "4294967295");
  std::wstring wide;
  EXPECT_EQ(jwutil::IntToWString(7u, wide), L"7");

  const struct {
    std::string text;
    int value;
  } cases[] = {
      {"12abc", 12},   {"  -7", -7},          {"+5", 5},         {"abc", 0},
      {"", 0},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", 0}, {"99999999999999999999", 0}, {"-2147483649", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(jwutil::StringToInt(c.text), c.value) << c.text;
}

TEST(PaasStatusUtil, ExistWithCustomInfo) {
  const struct {
    std::string info;
    uint32_t status;
    bool exists;
  } cases[] = {
      {"5", 4, true}, {"5", 2, false}, {"", 1, false}, {"-1", 1, false}, {"-1", 0xFFFFFFFFu, false},
      {"abc", 1, false}, {"99999999999", 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PaasStatusUtil::ExistWithCustomInfo(c.info, c.status), c.exists) << c.info << " " << c.status;
}

TEST(PaasStatusUtil, MakeAndRemoveChangeOnlyTheGivenBits) {
  const struct {
    bool make;
    uint32_t status;
    std::string before, after;
  } cases[] = {
      {true, 1, "4", "5"},
      {true, 1, "", "1"},
      {true, 4, "5", "5"},
      {false, 1, "5", "4"},  // only bit 1 goes
      {false, 1, "1", ""},   // nothing left: empty text
      {false, 6, "7", "1"},
      {false, 2, "", ""},
      {false, 8, "5", "5"},
  };
  for (const auto& c : cases) {
    std::string info = c.before;
    EXPECT_TRUE(c.make ? PaasStatusUtil::MakeWithStatus(c.status, &info)
                       : PaasStatusUtil::RemoveWithStatus(c.status, &info));
    EXPECT_EQ(info, c.after) << (c.make ? "make " : "remove ") << c.status << " on " << c.before;
  }
  EXPECT_FALSE(PaasStatusUtil::MakeWithStatus(1, nullptr));
  EXPECT_FALSE(PaasStatusUtil::RemoveWithStatus(1, nullptr));
}

TEST(PaasStatusUtil, PrivateStatusesAreNotKept) {
  std::string info = "4";
  EXPECT_FALSE(PaasStatusUtil::MakeForPrivateWithStatus(1, &info));
  EXPECT_EQ(info, "4");
  EXPECT_TRUE(PaasStatusUtil::RemoveForPrivateWithStatus(1, &info));
  EXPECT_EQ(info, "");
  EXPECT_FALSE(PaasStatusUtil::RemoveForPrivateWithStatus(1, nullptr));
}

}  // namespace
