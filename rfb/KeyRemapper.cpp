#include "rfb/KeyRemapper.h"

#include <cstdio>
#include <string>

#include "rfb/LogWriter.h"

namespace rfb {

namespace {
LogWriter remapLog("KeyRemapper");
}

void KeyRemapper::loadMappings(const char* mappings) {
  std::map<uint32_t, uint32_t> table;
  const std::string text = mappings ? mappings : "";
  size_t from = 0;
  while (from < text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(from, comma - from);
    from = comma + 1;
    if (item.empty()) continue;
    unsigned int fromKey = 0, toKey = 0;
    char op = 0;
    if (std::sscanf(item.c_str(), "0x%x%c>0x%x", &fromKey, &op, &toKey) != 3) {
      remapLog.error("warning: bad mapping %.*s", int(item.size()), item.c_str());
      continue;
    }
    if (op == '<') {
      table[fromKey] = toKey;
      table[toKey] = fromKey;
      continue;
    }
    if (op != '-') remapLog.error("warning: unknown operation %c>, assuming ->", op);
    table[fromKey] = toKey;
  }
  std::lock_guard<std::mutex> guard(lock);
  mapping.swap(table);
}

uint32_t KeyRemapper::mapKeysym(uint32_t key) const {
  std::lock_guard<std::mutex> guard(lock);
  const auto found = mapping.find(key);
  return found == mapping.end() ? key : found->second;
}

KeyRemapper& KeyRemapper::defInstance() {
  static KeyRemapper instance;
  return instance;
}

KeyMapParameter::KeyMapParameter()
    : StringParameter("RemapKeys",
                      "Comma-separated list of incoming keysyms to remap.  Mappings are expressed as two hex values, "
                      "prefixed by 0x, and separated by ->",
                      "") {
  KeyRemapper::defInstance().loadMappings(def_value);
}

bool KeyMapParameter::setParam(const char* v) {
  if (isImmutable()) return true;
  // A null text is refused (by the string setter) before the table changes.
  if (!v) return StringParameter::setParam(v);
  KeyRemapper::defInstance().loadMappings(v);
  return StringParameter::setParam(v);
}

KeyMapParameter remapKeys;

}  // namespace rfb
