/*
 * Accepts or refuses a proposed text by reading it as a decimal number and comparing that with the
 * formatter's maximum.
 */
#include "ui/foundation/widgets/BRNumberField.h"

#include "ui/foundation/support/UiLog.h"

bool BRNumberFormatter::isPartialStringValid(const NSString& partial, NSRange, const NSString&, NSRange) {
  uint64_t value = 0;
  for (char16_t c : partial.utf16()) {
    if (c < u'0' || c > u'9') return false;
    const uint64_t digit = c - u'0';
    // Tested before multiplying, so the value cannot wrap round: at 1844674407370955161 a next
    // digit of 5 gives exactly UINT64_MAX and passes, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return value <= m_max;
}

std::shared_ptr<BRNumberField> BRNumberField::make(NSRect frame) { return std::make_shared<BRNumberField>(frame); }

BRNumberField::BRNumberField(NSRect frame) : KQTextField(frame) {
  // The qualified call bypasses this class's override, which would refuse the formatter. max() and
  // setMax() cast to this type unchecked.
  KQTextField::setFormatter(std::make_shared<BRNumberFormatter>());
}

void BRNumberField::setFormatter(NSFormatterRef) { UiLogLine("Can't change formatter"); }

uint64_t BRNumberField::max() const { return std::static_pointer_cast<BRNumberFormatter>(formatter())->max(); }

void BRNumberField::setMax(uint64_t max) { std::static_pointer_cast<BRNumberFormatter>(formatter())->setMax(max); }
