// aectool fft: the plan's stages and its error against a double-precision DFT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// The relative error printed in "(R of the largest output ...)".
double AectoolFftRelativeError(const std::string& output) {
  const size_t open = output.find("largest error ");
  const size_t paren = output.find('(', open);
  // Output without an error line yields 1.0, far above the 1e-5 the test allows, so a missing
  // figure fails instead of reading as no error.
  if (open == std::string::npos || paren == std::string::npos) return 1.0;
  return std::strtod(output.c_str() + paren + 1, nullptr);
}

TEST(AectoolFft, PrintsTheStagesAndASmallError) {
  // The stages multiply to the length: 8 * 8 * 5 * 3 = 960 and 11 * 13 = 143.
  const struct {
    int n;
    const char* plan;
  } cases[] = {{960, "fft 960: stages 8 8 5 3, full twiddle table: no\n"},
               {143, "fft 143: stages 11 (generic) 13 (generic), full twiddle table: yes\n"}};
  for (const auto& c : cases) {
    const std::string output = testsupport::ShellOutput(std::string(AECTOOL_PATH) + " fft " + std::to_string(c.n));
    // rfind with position 0 matches only at the very start, so this is a prefix check and leaves
    // the text after the plan free.
    EXPECT_EQ(output.rfind(c.plan, 0), 0u) << output;
    EXPECT_LT(AectoolFftRelativeError(output), 1e-5) << output;
  }
}

TEST(AectoolFft, RefusesLengthsWithoutAPlan) {
  // The shell drops the empty string, so that case runs fft with no length at all.
  for (const char* n : {"1", "0", "-4", "12x", "16385", ""})
    EXPECT_NE(testsupport::Shell(std::string(AECTOOL_PATH) + " fft " + n + " 2>/dev/null"), 0) << n;
}

}  // namespace
