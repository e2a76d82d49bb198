#include "Sonvix/avqostransfer/CParamConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/folders.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/support/TempDir.h"

using avqos_transfer::CAVAutoAdjustParam;
using avqos_transfer::CParamConfig;
using avqos_transfer::QosParamRecord;

namespace {

// The parameter files in a home folder of the test's own.
class QosParamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = getenv("CORVALINK_HOME")) m_oldHome = home;
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    CParamConfig::SetParam(QosParamRecord{});
  }
  void TearDown() override {
    CParamConfig::SetInterruptSaveForTest(false);
    if (m_oldHome.empty()) {
      unsetenv("CORVALINK_HOME");
    } else {
      setenv("CORVALINK_HOME", m_oldHome.c_str(), 1);
    }
  }
  void WriteCfg(const std::string& children) {
    WBASELIB::CreateDirectoryRecursive(WBASELIB::GetDocumentsPath());
    testsupport::WriteFile(CParamConfig::FilePath(), "<?xml version=\"1.0\" ?><root>" + children + "</root>");
  }
  static std::string Saved() { return testsupport::ReadFile(CParamConfig::FilePath()); }

  testsupport::TempDir m_home;
  std::string m_oldHome;
};

TEST_F(QosParamFiles, WithoutAFileTheDefaultsAreWrittenOnSave) {
  qostest::QosLogLines log;
  CParamConfig::LoadParam();
  EXPECT_EQ(log.size(), 0u);  // nothing read, nothing logged
  ASSERT_TRUE(CParamConfig::SaveParam());
  EXPECT_EQ(Saved(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n    <ALostDuration>80</ALostDuration>\n"
            "    <VLostDuration>80</VLostDuration>\n    <ARScale>0.750</ARScale>\n    <VRScale>0.250</VRScale>\n"
            "</root>\n");
  EXPECT_TRUE(log.HasPrefix("INF:CParamConfig::SaveParam ALostDuration[80] ARScale[0.750000] VLostDuration[80] "
                            "VRScale[0.250000]"));
}

TEST_F(QosParamFiles, ValuesAreReadAsTheyStandAndCorrectedOnSave) {
  struct Case {
    const char* file;
    QosParamRecord read;
    QosParamRecord saved;
  };
  const Case cases[] = {
      {"<VRScale>0.6</VRScale>", {80, 80, 0.75, 0.6}, {80, 80, 0.75, 0.25}},
      {"<ALostDuration>19</ALostDuration><VLostDuration>640</VLostDuration>", {19, 640, 0.75, 0.25},
       {80, 640, 0.75, 0.25}},
      {"<ARScale>1.5</ARScale><VLostDuration>641</VLostDuration><ALostDuration> 20 </ALostDuration>",
       {20, 641, 1.5, 0.25}, {20, 80, 0.75, 0.25}},
      // Text that is not a finite number in full keeps the default.
      {"<ALostDuration>abc</ALostDuration><ARScale>nan</ARScale><VRScale>inf</VRScale>"
       "<VLostDuration>99999999999</VLostDuration>",
       {80, 80, 0.75, 0.25}, {80, 80, 0.75, 0.25}},
      {"<ALostDuration>12abc</ALostDuration><ARScale></ARScale><VRScale>-1e999</VRScale>"
       "<VLostDuration>0x40</VLostDuration>",
       {80, 80, 0.75, 0.25}, {80, 80, 0.75, 0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteCfg(c.file);
    CParamConfig::LoadParam();
    QosParamRecord got = CParamConfig::GetParam();
    EXPECT_EQ(got.ALostDuration, c.read.ALostDuration);
    EXPECT_EQ(got.VLostDuration, c.read.VLostDuration);
    EXPECT_DOUBLE_EQ(got.ARScale, c.read.ARScale);
    EXPECT_DOUBLE_EQ(got.VRScale, c.read.VRScale);
    ASSERT_TRUE(CParamConfig::SaveParam());
    CParamConfig::LoadParam();
    got = CParamConfig::GetParam();
    EXPECT_EQ(got.ALostDuration, c.saved.ALostDuration);
    EXPECT_EQ(got.VLostDuration, c.saved.VLostDuration);
    EXPECT_DOUBLE_EQ(got.ARScale, c.saved.ARScale);
    EXPECT_DOUBLE_EQ(got.VRScale, c.saved.VRScale);
  }
}

TEST_F(QosParamFiles, ASaveInterruptedBeforeTheRenameLeavesTheOldFile) {
  WriteCfg("<ALostDuration>100</ALostDuration>");
  const std::string before = Saved();
  CParamConfig::SetParam({200, 300, 0.5, 0.125});
  CParamConfig::SetInterruptSaveForTest(true);
  EXPECT_FALSE(CParamConfig::SaveParam());
  EXPECT_EQ(Saved(), before);
  EXPECT_EQ(testsupport::ShellOutput("ls -A '" + std::string(WBASELIB::GetDocumentsPath()) + "'"), "QosCfg.xml\n");
  CParamConfig::LoadParam();
  EXPECT_EQ(CParamConfig::GetParam().ALostDuration, 100);
}

TEST_F(QosParamFiles, QosDataChangesOnlyTheValuesItHolds) {
  CAVAutoAdjustParam::ResetForTest();
  CAVAutoAdjustParam::InitParam();
  WBASELIB::CreateDirectoryRecursive(WBASELIB::GetDocumentsPath());
  testsupport::WriteFile(CAVAutoAdjustParam::FilePath(),
                         "<root><video><badcond><downscale>0.3</downscale><badcount>nan</badcount></badcond></video>"
                         "</root>");
  qostest::QosLogLines log;
  CAVAutoAdjustParam::LoadParam();
  const auto audio = CAVAutoAdjustParam::Audio();
  const auto video = CAVAutoAdjustParam::Video();
  EXPECT_DOUBLE_EQ(video.downscale, 0.3);
  EXPECT_EQ(video.badcount, 1);
  EXPECT_EQ(video.cpu, 80);
  EXPECT_DOUBLE_EQ(video.upscale, 1.1);
  EXPECT_EQ(audio.badcount, 2);
  EXPECT_DOUBLE_EQ(audio.downscale, 1.0);
  EXPECT_EQ(audio.cpu, 100);
  EXPECT_TRUE(log.HasPrefix("INF:CAVAutoAdjustParam::LoadParam Video:bAuto[1],GoodCond[FecPLR:0 PLR:10 BOVR:0\t\t "
                            "BPLR:15 BFecPLR:2 GoodC:5 CpuLoad:80 Ups:1.100000],BadCond[BOVR:25 BadC:1 "
                            "Dns:0.300000]."));
  // A second InitParam in the process changes nothing.
  CAVAutoAdjustParam::InitParam();
  EXPECT_DOUBLE_EQ(CAVAutoAdjustParam::Video().downscale, 0.3);
}

}  // namespace
