#pragma once
// Length limits of the text inputs: a text longer than the limit (in UTF-16 units) keeps
// its longest start that ends on a composed-character boundary, so a surrogate pair, an
// emoji sequence or a letter with its accents is kept or dropped whole.
#include <string>

#include "platform/foundation/NSString.h"

// The kept start, or nothing changed when the text fits.
std::u16string kq_textCutToLength(const NSString& text, unsigned long maxUnits);
