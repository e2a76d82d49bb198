#pragma once
// Class-level utilities the whole user interface shares: the edition and test-build
// flags, the analytics and OAuth keys (from the build's settings file
// "BuildSettings.strings" in the main bundle, never logged), the interface language in
// the servers' and web pages' forms, and small text, file and clock helpers. No state:
// every call reads the client configuration and the user defaults afresh.
//
// Threads: the calling thread; the container adaptor's values are read as it gives them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSColor.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"

class NSView;

class GlobalMethods final {
 public:
  GlobalMethods() = delete;

  static bool isEditionOne();
  static bool isEditionTwo();
  static std::shared_ptr<NSString> productVersion();
  // The main bundle's "isDevelopment"; NO when absent.
  static bool isTestApp();
  // The user default "privateNetworkLogin" is 0 or 2: the one reading of this rule.
  static bool isPublicLogin();

  static std::shared_ptr<NSString> appKey(bool force);
  static std::shared_ptr<NSString> oauthAppKey();
  static std::shared_ptr<NSString> oauthKey();
  static std::shared_ptr<NSString> oauthSecret();

  static std::shared_ptr<NSString> currentLanguage();
  static int32_t languageCode();
  static std::shared_ptr<NSString> h5CurrentLanguage();

  static std::shared_ptr<NSDate> getNowDateFromatGMTDate(const NSDate& date);
  // 0 when nothing is at the path.
  static int64_t fileSizeAtPath(const std::string& path);
  // The title cut (at a composed character) and followed by "..." to fit width - 20,
  // measured with the 12-point system font of the current text measurer.
  static std::shared_ptr<NSString> getSuitableStringByViewWidth(double width, const std::shared_ptr<NSString>& title);
  // "<Documents>/whiteboard", made (mode 0700) when missing.
  static std::string wbFolderName();
  // "{p0-p1-p2-p3p4-p5p6p7p8p9p10}" from comma-separated parts; nil below 11 parts.
  static std::shared_ptr<NSString> formatGuidString(const std::string& text);
  // n digits, each uniform over 0-9 from the kernel's random source; "" for n <= 0.
  static std::shared_ptr<NSString> randomNumberStringWithLength(int32_t length);
  // A new gradient layer over the view layer's bounds, placed behind everything else in
  // that layer (index 0). A view that is not layer-backed has no layer to take it, and is
  // left as it is.
  static void setGradientColor(const std::vector<NSColorRef>& colors, NSPoint startPoint, NSPoint endPoint,
                               const std::shared_ptr<NSView>& view);
  // "MM:SS" below an hour ("00:00" when negative), else "HH:MM:SS".
  static std::shared_ptr<NSString> getMMSSFromSS(int64_t seconds);

  // The rules themselves, for the callers above and for tests.
  enum class Key { A, B, C, D, E };
  static Key analyticsKeyFor(bool force, bool publicLogin, int32_t edition, bool testBuild);
  // The language code as the container gives it (empty for none) against the default.
  struct LanguageForms {
    const char* current;
    int32_t code;
    const char* h5;
  };
  static LanguageForms languageFormsFor(const std::string& code, const std::string& defaultLanguage);
  // n digits from a byte source (false: it failed, and the result is ""): bytes from 250
  // up are dropped, so each digit is equally likely.
  using ByteSource = bool (*)(void* out, size_t n);
  static std::string digitsFromSource(int32_t length, ByteSource source);
  // A build setting by name ("AnalyticsKeyA", "OAuthClientIdPublic", ...); "" when absent.
  static std::string buildSetting(const std::string& name);
};
