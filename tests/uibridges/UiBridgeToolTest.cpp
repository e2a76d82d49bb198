// uibridge in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"

TEST(UiBridgeTool, ObjectsPrintsEveryClassWithItsProperties) {
  const std::string out = testsupport::ShellOutput(std::string(UIBRIDGE_PATH) + " objects");
  for (const ValueObjectClass& type : ModelClasses()) {
    const auto object = type.make();
    const std::string head = std::string(type.name) + " {\n";
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << type.name;
    EXPECT_NE(out.find(std::string(object->propertyTable().front().name) + " = ", at), std::string::npos);
  }
  EXPECT_NE(out.find("FeatureConfigCondition {\n  property = \"\";\n  value = \"\";\n}"), std::string::npos);
  EXPECT_NE(out.find("  layoutMode = 1;\n"), std::string::npos);
  EXPECT_NE(out.find("  rcView = NSRect: {{0, 0}, {0, 0}};\n"), std::string::npos);
  EXPECT_NE(out.find("  vclMgr = VideoChannelMgrAdaptor(no manager);\n"), std::string::npos);
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " nothing 2>/dev/null"), 2);
}
