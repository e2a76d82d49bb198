/*
 * Keeps one table from split type to layout string, built on the first call and handed out by
 * reference, so callers share it.
 */
#include "ui/meeting/video/KQSplitScreenCatalogue.h"

const std::map<int32_t, std::string>& splitScreenCatalogue() {
  static const std::map<int32_t, std::string> catalogue{
      {0, "4x1|1x1"},       {1, "1x1|1x1"},       {2, "1x2|1x1"},  {3, "3x3|1x1;0:3x3,8:1x1"},
      {4, "2x2|1x1"},       {6, "3x3|1x1;0:2x2"}, {9, "3x3|1x1"},  {12, "6x6|1x1;0:5x5"},
      {16, "4x4|1x1"},      {25, "5x5|1x1"},      {36, "6x6|1x1"}, {49, "7x7|1x1"},
      {64, "8x8|1x1"},
  };
  return catalogue;
}
