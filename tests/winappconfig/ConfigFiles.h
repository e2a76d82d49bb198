#pragma once
// Enciphered product configurations for tests, signed with the build's key.
#include <gtest/gtest.h>

#include <string>

#include "tools/kqcore/writer/ConfigKey.h"
#include "tools/kqcore/writer/ConfigWriter.h"

namespace appconfigtest {

inline const kqcore::ConfigKey& BuildKey() {
  static const kqcore::ConfigKey key = [] {
    kqcore::ConfigKey loaded;
    std::string error;
    EXPECT_TRUE(kqcore::LoadConfigKey(kqcore::BuildConfigKeyPath(), loaded, error)) << error;
    return loaded;
  }();
  return key;
}

// Writes <root>inner</root> enciphered to path.
inline void WriteProductConfig(const std::string& path, const std::string& inner) {
  ASSERT_TRUE(kqcore::WriteConfigFile(BuildKey(), path, "<?xml version=\"1.0\"?><root>" + inner + "</root>"));
}

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace appconfigtest
