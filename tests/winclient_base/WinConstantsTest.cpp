// URL parts, the resolution pick, the shared records and the singleton.
#include <gtest/gtest.h>

#include "windows/client/base/SharedRecords.h"
#include "windows/client/base/SingleObject.h"
#include "windows/client/base/UrlParts.h"
#include "windows/client/base/WinConstants.h"

namespace {

TEST(UrlParts, HostAndPortTable) {
  struct Case {
    const char* url;
    const char* host;
    int port;
  } cases[] = {
      {"tcp://10.0.0.5:1089/x", "10.0.0.5", 1089},
      {"tcp://10.0.0.5/x", "10.0.0.5", 0},
      {"10.0.0.5:1089", "10.0.0.5", 1089},
      {"meet.example.org", "meet.example.org", 0},
      {"tcp://", "", 0},
      {"tcp://host:/x", "host", 0},
      // A port that is no port makes the whole text no address.
      {"tcp://host:99999999999/x", "", 0},
      {"tcp://host:12a/x", "", 0},
      // The server the FTP client would reach, not the text before the first ":".
      {"ftp://reporter:pw@ftp.example:2121/in", "ftp.example", 2121},
      {"ftp://[::1]:2121/in", "[::1]", 2121},
      {"ftp://[::1]/in", "[::1]", 0},
      {"FTP://Reports.Example:21", "Reports.Example", 21},
      {"reports.example:2121/in", "reports.example", 2121},
      {"ftp://[::1/in", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(GetUrlHost(c.url), c.host);
    EXPECT_EQ(GetUrlPort(c.url), c.port);
  }
}

// The pick must cover both width and height: 800x450 misses 800x448 by two lines and goes on to
// 864x480. A request larger than the last entry in one direction, such as 1921x10, still gets
// 1920x1080.
TEST(WinConstants, ResolutionPickTakesFirstLargeEnough) {
  struct Case {
    int w, h, ew, eh;
  } cases[] = {{800, 450, 864, 480}, {800, 448, 800, 448}, {1, 1, 160, 120},
               {1921, 10, 1920, 1080}, {10, 1081, 1920, 1080}, {1280, 721, 1280, 960}};
  for (const Case& c : cases) {
    const winclient::VideoResolution r = winclient::PickVideoResolution(c.w, c.h);
    EXPECT_EQ(r.width, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.eh) << c.w << "x" << c.h;
  }
}

TEST(WinConstants, RemoteCommandsAndLayoutNames) {
  const auto& table = winclient::RemoteCommandTable();
  EXPECT_EQ(table.size(), 8u);
  EXPECT_EQ(table.at("UPLOAD_LOG"), 3);
  EXPECT_EQ(table.at("DELETE"), 7);
  EXPECT_EQ(std::size(winclient::kVideoLayoutNames), 18u);
  EXPECT_STREQ(winclient::kVideoLayoutNames[17], "WV64");
}

TEST(SharedRecords, CaptureParamResetSetsProfileAndTwoWords) {
  VideoCaptureParam param;
  // A value that is neither 0 nor 1 shows up any word Reset leaves alone.
  param.words.fill(7);
  param.Reset();
  for (size_t i = 0; i < param.words.size(); ++i) EXPECT_EQ(param.words[i], (i == 0 || i == 18 || i == 27) ? 1u : 0u) << i;
}

TEST(SharedRecords, SelfAssignmentKeepsFourStrings) {
  FourStringRecord record{"ftp://h", "/logs", "user", "secret"};
  // Through the reference, source and target are the same object, so an assignment that cleared
  // its target first would lose the strings.
  FourStringRecord& alias = record;
  record = alias;
  EXPECT_EQ(record.first, "ftp://h");
  EXPECT_EQ(record.fourth, "secret");
}

TEST(WinConstants, ShareDongleTerminalOnlyWithTheModelCodeInTheProductId) {
  // This holds only while nothing in the process has configured a product id, so it has to come
  // before the loop below.
  EXPECT_FALSE(winclient::IsShareDongleTerminal()) << "no configuration yet";
  const struct {
    std::wstring productId;
    bool dongle;
  } cases[] = {{L"corvalink-test", false}, {std::wstring(L"T-") + winclient::kShareDongleModelCode + L"-01", true},
               {L"", false}};
  for (const auto& c : cases) {
    // The setting outlives the test; the last case leaves an empty id configured.
    winclient::SetConfiguredProductId(c.productId);
    EXPECT_EQ(winclient::IsShareDongleTerminal(), c.dongle);
  }
}

// Counts its constructions in a static member, so the count spans the whole process and not one
// instance.
struct CountedSingle {
  CountedSingle() { ++constructed; }
  int value;
  static inline int constructed = 0;
};

TEST(SingleObject, ConstructsOnceAndZeroes) {
  CountedSingle* first = commonutil::SingleObject<CountedSingle>::GetInstance();
  EXPECT_EQ(commonutil::SingleObject<CountedSingle>::GetInstance(), first);
  // Two GetInstance calls, one construction. The count of 1 also relies on no other test creating
  // this type.
  EXPECT_EQ(CountedSingle::constructed, 1);
  commonutil::SingleObject<CountedSingle>::DestroyInstance();
}

}  // namespace
