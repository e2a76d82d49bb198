#pragma once
// A home of its own (Documents and the data folder live there), a config.xml with the
// given default servers, and a container built for the test and released after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tests/support/TempDir.h"

namespace containertest {

std::string ConfigXml(const std::vector<std::string>& servers);

class ContainerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // InitConfig and Init with the fixture's folders; asserts both succeed.
  void Start();
  std::string ConfigPath() const { return m_home / "config.xml"; }
  std::string DataFolder() const { return m_home / "data"; }
  // Every file under the home folder, read whole and joined.
  std::string AllFiles() const;

  testsupport::TempDir m_home;
  std::unique_ptr<CConfDataContainer> m_container;
};

}  // namespace containertest
