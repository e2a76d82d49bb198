/*
 * Walks whole characters and keeps the last end that fits: "abc" plus a surrogate pair, cut to 4,
 * leaves "abc".
 */
#include "ui/foundation/widgets/TextLengthLimit.h"

std::u16string kq_textCutToLength(const NSString& text, unsigned long maxUnits) {
  if (text.length() <= maxUnits) return text.utf16();
  unsigned long keep = 0;
  text.enumerateComposedCharacterSequences([&](NSRange r) {
    if (r.location + r.length <= maxUnits) keep = r.location + r.length;
  });
  return text.utf16().substr(0, keep);
}
