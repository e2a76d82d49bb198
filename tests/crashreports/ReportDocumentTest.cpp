// Report.xml read back with xmllint, and the logDoc folder a report zip is packed from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/TempHome.h"
#include "tests/support/XmlLint.h"
#include "ui/app/report/JwXmlCreate.h"

namespace {

using testsupport::ReadFile;
using testsupport::XmlLintXPath;

class ReportDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setObject(NSString::from("7"), "configRoomID");
    // The angle brackets show that the name reaches the data source as it is, not escaped for XML.
    defaults.setObject(NSString::from("Room <A>"), "configRoomName");
    m_diagnostics.Install();
    m_folder = m_home.path() + "/data/";
    std::filesystem::create_directories(m_folder + "log/2026-12-17");
  }
  void TearDown() override { NSUserDefaults::resetStandardUserDefaults(); }

  // The structure starts zeroed, so a failed stat gives mode 0 and the comparison with 0600 fails
  // instead of reading leftover memory.
  mode_t Mode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
  }

  testsupport::TempHome m_home;
  testsupport::DiagnosticsStandIn m_diagnostics;
  std::string m_folder;
};

TEST_F(ReportDocument, WritesTheTreeXmllintReads) {
  JwXmlCreate::createXml(m_folder, std::string("it froze"), std::nullopt, false);
  const std::string file = m_folder + "Report.xml";
  ASSERT_EQ(testsupport::Shell("xmllint --noout '" + file + "'"), 0) << ReadFile(file);
  // Searching backwards from position 0 can match only at the very start of the file.
  EXPECT_EQ(ReadFile(file).rfind("<?xml", 0), std::string::npos) << "no declaration";
  struct {
    const char* path;
    const char* text;
  } values[] = {
      {"string(/root/time)", "1970-01-01 00:00:00"},
      {"string(/root/osinfo)", "Linux"},
      {"count(/root/cpuinfo)", "1"},
      {"string(/root/runinfo)", ";"},
      {"string(/root/audiocap/device[1])", "microphone"},
      {"count(/root/audiocap/device)", "2"},
      {"string(/root/audioplay/device)", "speaker"},
      {"string(/root/videocap/device)", "camera"},
      {"string(/root/error/item/code)", "2001"},
      {"string(/root/error/item/text)", "crash"},
      {"string(/root/error/desc)", "it froze"},
      {"count(/root/contact)", "1"},
      {"string(/root/contact)", ""},
  };
  // In XPath, string() gives empty text for a missing element just as for an empty one. That is
  // why contact is also counted: the element must be there even when no contact was given.
  for (const auto& value : values) EXPECT_EQ(XmlLintXPath(file, value.path), value.text) << value.path;
  EXPECT_EQ(Mode(file), 0600u);
  // The run fields reach the data source from the user defaults.
  bool sawRoomName = false;
  // One call that carries the name is enough.
  for (const std::string& call : m_diagnostics.Calls()) sawRoomName |= call.find("Room <A>") != std::string::npos;
  EXPECT_TRUE(sawRoomName);
}

TEST_F(ReportDocument, ManualReportCarriesNoErrorCode) {
  JwXmlCreate::createXml(m_folder, std::nullopt, std::string("me@example.org"), true);
  const std::string file = m_folder + "Report.xml";
  // An empty result here covers both an empty code element and none at all.
  EXPECT_EQ(XmlLintXPath(file, "string(/root/error/item/code)"), "");
  EXPECT_EQ(XmlLintXPath(file, "string(/root/error/item/text)"), "");
  EXPECT_EQ(XmlLintXPath(file, "string(/root/contact)"), "me@example.org");
}

TEST_F(ReportDocument, SecondLogDocReplacesTheFirstRunsCopies) {
  testsupport::WriteFile(m_folder + "log/2026-12-17/old.log", "first run");
  JwXmlCreate::createXml(m_folder, std::string("first"), std::nullopt, false);
  JwXmlCreate::createLogDoc(m_folder);
  EXPECT_EQ(ReadFile(m_folder + "logDoc/log/2026-12-17/old.log"), "first run");

  // With the source gone, the old log could survive only as the copy from the first run, so its
  // absence below shows that logDoc is replaced and not merged into.
  std::filesystem::remove(m_folder + "log/2026-12-17/old.log");
  testsupport::WriteFile(m_folder + "log/2026-12-17/new.log", "second run");
  JwXmlCreate::createXml(m_folder, std::string("second"), std::nullopt, false);
  JwXmlCreate::createLogDoc(m_folder);
  EXPECT_EQ(XmlLintXPath(m_folder + "logDoc/Report.xml", "string(/root/error/desc)"), "second");
  EXPECT_EQ(ReadFile(m_folder + "logDoc/log/2026-12-17/new.log"), "second run");
  EXPECT_FALSE(std::filesystem::exists(m_folder + "logDoc/log/2026-12-17/old.log"));
  // The copy must be as private as the original, readable and writable by the owner alone.
  EXPECT_EQ(Mode(m_folder + "logDoc/Report.xml"), 0600u);
}

}  // namespace
