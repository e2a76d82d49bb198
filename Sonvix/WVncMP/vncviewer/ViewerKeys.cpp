/*
 * Looks values up in the encoding and modifier tables by linear search or checked index. A value
 * outside its table is reported through ReportInconsistency and answered with a neutral result, so
 * callers that must tell the cases apart have to test for it.
 */
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"

#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"

namespace vncviewer {

int IndexForEncodingType(int encoding) {
  for (size_t i = 0; i < kEncodingTable.size(); ++i)
    if (kEncodingTable[i].encoding == encoding) return int(i);
  ReportInconsistency("Bad encoding type given, no corresponding index (%d)", encoding);
  return -1;
}

std::string NameForEncodingType(int encoding) {
  const int index = IndexForEncodingType(encoding);
  // The test must precede the cast, since -1 as a size_t would index far outside the table.
  return index < 0 ? std::string() : kEncodingTable[size_t(index)].name;
}

uint32_t ModifierCodeForPreference(long long index) {
  const auto shortValue = static_cast<short>(index);
  if (shortValue < 0 || size_t(shortValue) >= kModifierKeySymbols.size()) {
    ReportInconsistency("Invalid modifier code (%lld)", index);
    return 0;
  }
  return kModifierKeySymbols[size_t(shortValue)];
}

bool EmulationButtonIndex(int button, size_t* index) {
  // On failure the output index is left unwritten, so callers must check the result first.
  if (button != 2 && button != 3) {
    ReportInconsistency("no emulation settings for button %d", button);
    return false;
  }
  *index = size_t(button - 2);
  return true;
}

int TagForModifierIndex(int index) {
  if (index < 0 || size_t(index) >= kModifierKeySymbols.size()) {
    ReportInconsistency("Unsupported modifier index tag %d", index);
    // 0 is also a valid index, so the result alone doesn't show that the input was rejected.
    return 0;
  }
  return index;
}

}  // namespace vncviewer
