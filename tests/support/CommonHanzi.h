// The common Chinese characters (GB2312 level 1, rows 0xB0 to 0xD7) as UTF-8, for contact
// sorting tests and benchmarks.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> Gb2312Level1Characters() {
  std::vector<std::string> level1;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* gb = ucnv_open("GB2312", &status);
  if (U_FAILURE(status)) return level1;
  for (int row = 0xB0; row <= 0xD7; ++row)
    for (int col = 0xA1; col <= (row == 0xD7 ? 0xF9 : 0xFE); ++col) {
      const char in[2] = {static_cast<char>(row), static_cast<char>(col)};
      UChar wide[4];
      status = U_ZERO_ERROR;
      const int32_t n = ucnv_toUChars(gb, wide, 4, in, 2, &status);
      char out[8];
      int32_t length = 0;
      status = U_ZERO_ERROR;
      u_strToUTF8(out, sizeof out, &length, wide, n, &status);
      if (U_SUCCESS(status)) level1.emplace_back(out, static_cast<size_t>(length));
    }
  ucnv_close(gb);
  return level1;
}

}  // namespace testsupport
