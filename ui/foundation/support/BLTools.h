#pragma once
// The base toolbox: default window frame, text measuring, the bundle's version, defensive
// conversions of values that arrive from JSON, the form input checks, and dotted version
// comparison. The platform's method exchange has no stand-in: the one reroute the UI
// needs, hit testing, goes through NSView's hook (see ViewFrameAdditions).
#include <memory>
#include <string>

#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"

enum class NSComparisonResult { kOrderedAscending = -1, kOrderedSame = 0, kOrderedDescending = 1 };

class BLTools {
 public:
  // 960 x 625 centred on a screen of the given size; without one, origin (-480, -312.5).
  static NSRect defaultWindowFrame(const NSSize* mainScreen);
  static double getStringHeight(const NSString* text, double width, const NSFont& font);
  static NSSize getSizeWithText(const std::string& text, const NSFontRef& font);
  static std::string appVersion(bool withoutDots);
  static unsigned long secureCount(const Id& object);
  static std::shared_ptr<NSString> intORStringToString(const Id& object);
  static bool isValidString(const Id& object);
  static std::shared_ptr<NSMutableString> secureString(const Id& object);

  static bool validateMobilePhoneNum(const std::string& text);
  static bool validateTelePhoneNum(const std::string& text);
  static bool validateEmail(const std::string& text);
  static bool validateServer(const std::string& text);
  static bool validatePort(const std::string& text);
  static bool validatePhoneVerificationCode(const std::string& text);

  static NSComparisonResult compareWithVersion1(const std::string& version1, const std::string& version2);

  // The patterns, matched against the whole text.
  static const char* const kMobilePattern;
  static const char* const kTelePhonePattern;
  static const char* const kEmailPattern;
  static const char* const kServerPattern;
  static const char* const kPortPattern;
  static const char* const kVerificationCodePattern;
  static const char* const kNamePattern;
};

// The strict name check, emoji and illegal-character tests, and the blank-text test.
bool bl_isValidString(const Id& object);
bool isEmoji(const NSString& text);
bool hasIllegalCharacter(const NSString& text);
bool kq_isEmptyString(const NSString* text);
