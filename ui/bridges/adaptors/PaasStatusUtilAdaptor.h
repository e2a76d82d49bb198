#pragma once
// The presence status bits kept as decimal text in a terminal's custom information, for
// the windows. Stateless; any thread.
#include <cstdint>

#include "platform/foundation/NSString.h"

class PaasStatusUtilAdaptor {
 public:
  // ORs status into the text's mask (empty reads 0) and writes it back as "%u".
  static void makeWithStatus(uint32_t status, NSMutableString* customInfo);
  // Clears the status bits; the text becomes empty when no bit is left.
  static void removeWithStatus(uint32_t status, NSMutableString* customInfo);
  // The text's leading decimal number is not negative and shares a bit with status.
  static bool existWithCustomInfo(const NSString* customInfo, int64_t status);
};
