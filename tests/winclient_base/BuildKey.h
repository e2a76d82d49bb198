#pragma once
// The build's product configuration key, which the writer signs with; loaded once.
#include <gtest/gtest.h>

#include <string>

#include "tools/kqcore/writer/ConfigKey.h"

namespace winclienttest {

inline const kqcore::ConfigKey& BuildKey() {
  static const kqcore::ConfigKey key = [] {
    kqcore::ConfigKey loaded;
    std::string error;
    EXPECT_TRUE(kqcore::LoadConfigKey(kqcore::BuildConfigKeyPath(), loaded, error))
        << kqcore::BuildConfigKeyPath() << ": " << error;
    return loaded;
  }();
  return key;
}

}  // namespace winclienttest
