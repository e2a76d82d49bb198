// Report.xml written by JwXmlCreate from XMLDataSource at a fixed clock and system name:
// byte-equal to the golden file, every element read back by xmllint, the placeholders'
// run information, the manual flag, markup characters in a room name, and a second
// report replacing the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XmlLint.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/report/JwXmlCreate.h"
#include "ui/diagnostics/report/XMLDataSource.h"
#include "ui/foundation/support/DiagnosticsServices.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::XmlLintXPath;

// Taken with the UTC zone set below, this second prints as 14:05:09, the text the golden file and
// the /root/time check expect.
constexpr double kMarch1st140509 = 1709301909;  // 2024-03-01 14:05:09 UTC
// The stored placeholders show through here. LoginSrvAddr is followed by a separator, so its
// stored ";" gives ";;", while RoomSrvAddr and RoomName get none after them and show a single ";"
// that is the stored value itself. With "a:1;b:2;" as the room address the text runs straight on
// into "UserName:".
const char kPlaceholderRunInfo[] =
    "LoginSrvAddr:;;RoomSrvAddr:;UserName:;UserID:;Right:0;AudioState:0;DataState:0;RoomID:0;RoomName:;";

// Pins what the report depends on: time zone, clock, home folder, user defaults and the system
// facts. A test then changes only the defaults or the arguments it is about.
class ReportXml : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from empty defaults, so values stored by an earlier test in the same process cannot
    // reach the run information.
    NSUserDefaults::resetStandardUserDefaults();
    // What the shell stores at the first launch.
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const char* key : {"configRoomName", "configRoomSrvAddr", "configLastloginSrvAddr"})
      defaults.setObject(NSString::from(";"), key);
    for (const char* key : {"configUserRight", "configDataState", "configRoomID"})
      defaults.setObject(NSString::from("0"), key);
    // The user name and id are stored as empty text, not left unset: a stored "" prints as
    // "UserID:;", whereas an unset id prints as "(null)".
    for (const char* key : {"configLastUserName", "configLastUserID"}) defaults.setObject(NSString::from(""), key);
    // Installs a process-wide maker that hands out a new XMLDataSource with fixed facts. They come
    // back in the report as osinfo "Linux", productid "CORVA-MAC" and version "3.2.1", so the
    // golden file does not depend on the machine.
    DiagnosticsServices::setReportDataSourceMaker([] {
      return std::make_unique<XMLDataSource>(XMLDataSource::Facts{"Linux", "CORVA-MAC", "3.2.1"});
    });
    // The trailing slash is needed, since the file name is appended below by plain concatenation.
    m_folder = m_home.path() + "/data/";
    fs::create_directories(m_folder);
    m_file = m_folder + "Report.xml";
  }
  void TearDown() override {
    // The maker and the defaults outlive the fixture object, so both are put back here, or later
    // tests in this process would inherit them.
    DiagnosticsServices::setReportDataSourceMaker(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Members are built before SetUp runs, so the zone, the clock and the home folder are already in
  // place when it stores the defaults and asks for the home path.
  testsupport::ZoneScope m_zone{"UTC"};
  testsupport::ClockAt m_clock{kMarch1st140509};
  testsupport::TempHome m_home;
  std::string m_folder, m_file;
};

TEST_F(ReportXml, MatchesTheGoldenFileAndXmllintReadsEveryElement) {
  // The two nullopt arguments are the description and the contact, the last is the manual flag.
  // Without them the desc and contact elements are still written, as the two counts of 1 below
  // show.
  JwXmlCreate::createXml(m_folder, std::nullopt, std::nullopt, false);
  const std::string golden = ReadFile((fs::path(__FILE__).parent_path() / "data/Report.golden.xml").string());
  // Without this check a golden file that read as empty would match an empty report.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(ReadFile(m_file), golden);
  // XPath string() gives "" both for an empty element and for a missing one, so the elements
  // expected empty are also counted. The final 13 is the number of direct children of root, which
  // catches an added or dropped element.
  struct {
    const char* path;
    std::string text;
  } values[] = {
      {"string(/root/time)", "2024-03-01 14:05:09"},
      {"string(/root/osinfo)", "Linux"},
      {"count(/root/cpuinfo)", "1"},
      {"string(/root/cpuinfo)", ""},
      {"count(/root/meminfo)", "1"},
      {"string(/root/productid)", "CORVA-MAC"},
      {"string(/root/product)", "Corvalink"},
      {"string(/root/version)", "3.2.1"},
      {"string(/root/runinfo)", kPlaceholderRunInfo},
      {"string(/root/audiocap/device[1])", "麦克风"},
      {"count(/root/audiocap/device)", "2"},
      {"string(/root/audiocap/device[2])", ""},
      {"string(/root/audioplay/device)", "扬声器"},
      {"string(/root/videocap/device)", "USB 视频设备"},
      {"string(/root/error/item/code)", "2001"},
      {"string(/root/error/item/text)", "crash"},
      {"count(/root/error/desc)", "1"},
      {"count(/root/contact)", "1"},
      {"count(/root/*)", "13"},
  };
  for (const auto& value : values) EXPECT_EQ(XmlLintXPath(m_file, value.path), value.text) << value.path;
}

TEST_F(ReportXml, RunInformationFollowsTheFieldsAndTheDefaults) {
  struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> defaults;
    std::string runinfo;
  } cases[] = {
      {"placeholders", {}, kPlaceholderRunInfo},
      {"a meeting's values",
       {{"configLastloginSrvAddr", "login.example:1089;"},
        {"configRoomSrvAddr", "a:1;b:2;"},
        {"configLastUserName", "ann"},
        {"configUserRight", "5"},
        {"configRoomID", "42"},
        {"configRoomName", "Weekly"}},
       "LoginSrvAddr:login.example:1089;;RoomSrvAddr:a:1;b:2;UserName:ann;UserID:;Right:5;AudioState:0;DataState:0;"
       "RoomID:42;RoomName:Weekly"},
  };
  // Stored values carry over from one case to the next, so the placeholder case must come first.
  // Keys the second case does not name keep what SetUp stored, hence "UserID:;" and "DataState:0"
  // there.
  for (const auto& c : cases) {
    for (const auto& [key, value] : c.defaults) NSUserDefaults::standardUserDefaults().setObject(NSString::from(value), key);
    JwXmlCreate::createXml(m_folder, std::nullopt, std::nullopt, false);
    EXPECT_EQ(XmlLintXPath(m_file, "string(/root/runinfo)"), c.runinfo) << c.name;
  }
  // A user id never stored reads as the platform writes a missing value.
  NSUserDefaults::standardUserDefaults().removeObjectForKey("configLastUserID");
  // Asks the source directly, with empty Facts: the run information comes from the defaults and
  // needs no report file.
  XMLDataSource source(XMLDataSource::Facts{});
  EXPECT_NE(source.runinfo().find(";UserID:(null);"), std::string::npos) << source.runinfo();
}

TEST_F(ReportXml, ManualFlagEmptiesCodeAndText) {
  JwXmlCreate::createXml(m_folder, std::string("it froze"), std::string("me@example.org"), true);
  // An automatic report has 2001 and "crash" in these places. The element must stay and only lose
  // its text, which is why its count is checked as well.
  EXPECT_EQ(XmlLintXPath(m_file, "string(/root/error/item/code)"), "");
  EXPECT_EQ(XmlLintXPath(m_file, "count(/root/error/item/code)"), "1");
  EXPECT_EQ(XmlLintXPath(m_file, "string(/root/error/item/text)"), "");
  EXPECT_EQ(XmlLintXPath(m_file, "string(/root/error/desc)"), "it froze");
  EXPECT_EQ(XmlLintXPath(m_file, "string(/root/contact)"), "me@example.org");
}

TEST_F(ReportXml, MarkupInARoomNameReadsBackIntact) {
  NSUserDefaults::standardUserDefaults().setObject(NSString::from("R&D <\"x\">"), "configRoomName");
  JwXmlCreate::createXml(m_folder, std::string("a < b & \"c\""), std::nullopt, false);
  // Stops at a file that does not parse, and prints it, because the XPath reads after it would
  // then say nothing useful.
  ASSERT_EQ(testsupport::Shell("xmllint --noout '" + m_file + "'"), 0) << ReadFile(m_file);
  EXPECT_EQ(XmlLintXPath(m_file, "string(/root/error/desc)"), "a < b & \"c\"");
  const std::string runinfo = XmlLintXPath(m_file, "string(/root/runinfo)");
  // The room name is the last field, so nothing follows it in the searched text. The leading ";"
  // ties the match to the start of the field.
  EXPECT_NE(runinfo.find(";RoomName:R&D <\"x\">"), std::string::npos) << runinfo;
}

TEST_F(ReportXml, ASecondReportReplacesTheFirst) {
  // The first report is made much longer than the second, so a write that did not truncate the
  // file would leave a tail behind and fail the byte comparison.
  JwXmlCreate::createXml(m_folder, std::string(4000, 'x'), std::nullopt, false);
  JwXmlCreate::createXml(m_folder, std::nullopt, std::nullopt, false);
  const std::string golden = ReadFile((fs::path(__FILE__).parent_path() / "data/Report.golden.xml").string());
  EXPECT_EQ(ReadFile(m_file), golden);
  EXPECT_EQ(XmlLintXPath(m_file, "count(/root)"), "1");
}

}  // namespace
