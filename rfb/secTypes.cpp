#include "rfb/secTypes.h"

#include <strings.h>

#include <string>

namespace rfb {

namespace {
struct SecTypeName {
  int num;
  const char* name;
};
const SecTypeName kSecTypeNames[] = {
    {secTypeNone, "None"}, {secTypeVncAuth, "VncAuth"}, {secTypeRA2, "RA2"},
    {secTypeRA2ne, "RA2ne"}, {secTypeSSPI, "SSPI"},     {secTypeSSPIne, "SSPIne"},
};
}  // namespace

int secTypeNum(const char* name) {
  for (const SecTypeName& t : kSecTypeNames)
    if (strcasecmp(name, t.name) == 0) return t.num;
  return secTypeInvalid;
}

const char* secTypeName(int num) {
  for (const SecTypeName& t : kSecTypeNames)
    if (t.num == num) return t.name;
  return "[unknown secType]";
}

bool secTypeSupported(int num) { return num == secTypeNone || num == secTypeVncAuth; }

std::list<int> parseSecTypes(const char* types) {
  std::list<int> result;
  std::string text = types ? types : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string name = text.substr(start, comma - start);
    const int num = secTypeNum(name.c_str());
    if (num != secTypeInvalid) result.push_back(num);
    start = comma + 1;
  }
  return result;
}

}  // namespace rfb
