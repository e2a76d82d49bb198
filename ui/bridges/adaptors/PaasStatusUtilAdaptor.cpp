/*
 * Works on a std::string copy of the text and writes the result back whole; null text is left
 * alone, or answers false when tested.
 */
#include "ui/bridges/adaptors/PaasStatusUtilAdaptor.h"

#include <string>

#include "clientcommon/WebRequest/jwutil.h"

void PaasStatusUtilAdaptor::makeWithStatus(uint32_t status, NSMutableString* customInfo) {
  if (!customInfo) return;
  std::string text = customInfo->utf8();
  PaasStatusUtil::MakeWithStatus(status, &text);
  customInfo->setString(text);
}

void PaasStatusUtilAdaptor::removeWithStatus(uint32_t status, NSMutableString* customInfo) {
  if (!customInfo) return;
  std::string text = customInfo->utf8();
  PaasStatusUtil::RemoveWithStatus(status, &text);
  customInfo->setString(text);
}

bool PaasStatusUtilAdaptor::existWithCustomInfo(const NSString* customInfo, int64_t status) {
  if (!customInfo) return false;
  // Only the low 32 bits of status count: 4294967297 tests bit 1.
  return PaasStatusUtil::ExistWithCustomInfo(customInfo->utf8(), static_cast<uint32_t>(status));
}
