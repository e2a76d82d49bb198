#pragma once
// Security type numbers and names. Only None and VncAuth are supported.
#include <list>

namespace rfb {

enum : int {
  secTypeInvalid = 0,
  secTypeNone = 1,
  secTypeVncAuth = 2,
  secTypeRA2 = 5,
  secTypeRA2ne = 6,
  secTypeSSPI = 7,
  secTypeSSPIne = 8,
};

// Case-insensitive; 0 for an unknown name.
int secTypeNum(const char* name);
// "[unknown secType]" for 3, 4 and numbers outside 1..8.
const char* secTypeName(int num);
bool secTypeSupported(int num);
// A comma-separated list of names; unknown names are dropped.
std::list<int> parseSecTypes(const char* types);

}  // namespace rfb
