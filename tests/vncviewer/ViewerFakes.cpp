/*
 * Helpers that turn recorded input into readable text, and JSON text or key-value overrides into
 * the dictionaries and profiles the tests run on.
 */
#include "tests/vncviewer/ViewerFakes.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/foundation/JsonValues.h"

namespace vncviewer::testing {

std::string Describe(const std::vector<InputCall>& calls) {
  std::string text;
  for (const auto& call : calls) {
    // The longest line, with three 11-character numbers, takes 52 characters, so it fits with its
    // terminator.
    char line[64];
    if (call.kind == InputCall::kKey)
      std::snprintf(line, sizeof line, "key %04X %s\n", call.keysym, call.down ? "down" : "up");
    else
      std::snprintf(line, sizeof line, "pointer (%d, %d) mask %d\n", call.x, call.y, call.mask);
    text += line;
  }
  return text;
}

Id JsonValue(const std::string& text) {
  auto value = jsonvalues::DecodeText(text);
  // EXPECT records the failure but does not return, so on bad text the empty value still goes back
  // to the caller.
  EXPECT_TRUE(value) << text;
  return value;
}

std::shared_ptr<NSMutableDictionary> JsonDictionary(const std::string& text) {
  return ns_cast<NSMutableDictionary>(JsonValue(text));
}

std::shared_ptr<const Profile> ProfileWith(const std::vector<std::pair<std::string, Id>>& values) {
  auto dictionary = Profile::DefaultProfile();
  for (const auto& [key, value] : values) SetValue(*dictionary, key, value);
  return std::make_shared<Profile>(dictionary, "test");
}

}  // namespace vncviewer::testing
