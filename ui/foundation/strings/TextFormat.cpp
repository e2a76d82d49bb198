/*
 * Fills the placeholders of a localised text in one pass from left to right; arguments are
 * appended as they are, so a '%' inside one is not expanded.
 */
#include "ui/foundation/strings/TextFormat.h"

std::string FormatLocalizedText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (format[i + 1] == '@') {
      if (next < args.size()) out += args[next++];
      ++i;
    } else if (i + 3 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9' && format[i + 2] == '$' &&
               format[i + 3] == '@') {
      // Numbered placeholders do not move next: "%2$@ %@" with "a" and "b" gives "b a".
      const size_t index = static_cast<size_t>(format[i + 1] - '1');
      if (index < args.size()) out += args[index];
      i += 3;
    } else {
      out += format[i];
    }
  }
  return out;
}
