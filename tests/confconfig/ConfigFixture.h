#pragma once
// A home folder of its own for each test (the Documents folder and the user's data
// live there), a config.xml and the core's log lines recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    meetingcore::SetCoreLog(&m_log);
    m_configPath = m_home / "config.xml";
    m_dataFolder = m_home / "data";
    WriteConfigXml(DefaultServerConfig());
  }
  void TearDown() override {
    meetingcore::SetCoreLog(nullptr);
    unsetenv("CORVALINK_HOME");
  }

  // A config.xml with one default server and no user data folder name.
  static std::string DefaultServerConfig(const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
           "<DefaultServerList><Server>127.0.0.1:1089</Server></DefaultServerList>\n" +
           extra + "</root>\n";
  }
  void WriteConfigXml(const std::string& text) { testsupport::WriteFile(m_configPath, text); }
  // The file the configuration keeps the user's settings in (without a data folder name).
  std::string DataFile() const { return m_dataFolder + "//configData.xml"; }
  std::string Documents() const { return m_home.path() + "/Documents/"; }

  // SetConfigPath, LoadConfigXml and LoadUserConfig, as the container starts it.
  void Start(CConfConfig& config) {
    config.SetConfigPath(m_configPath.c_str(), m_dataFolder.c_str());
    ASSERT_TRUE(config.LoadConfigXml());
    config.LoadUserConfig();
  }

  testsupport::TempDir m_home;
  testsupport::TextLogRecorder m_log;
  std::string m_configPath;
  std::string m_dataFolder;
};
