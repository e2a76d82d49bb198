#pragma once
// Remaps incoming keysyms by a table read from text: comma-separated items
// "0x<from>->0x<to>" (one way) or "0x<from><>0x<to>" (both ways). One process-wide
// table, configured by "RemapKeys"; any thread may look up while another reloads.
#include <cstdint>
#include <map>
#include <mutex>

#include "rfb/Configuration.h"

namespace rfb {

class KeyRemapper {
 public:
  KeyRemapper() = default;
  explicit KeyRemapper(const char* mappings) { loadMappings(mappings); }
  KeyRemapper(const KeyRemapper&) = delete;
  KeyRemapper& operator=(const KeyRemapper&) = delete;

  // Replaces the table; unparseable items are logged and skipped.
  void loadMappings(const char* mappings);
  // The keysym's mapping, or the keysym itself.
  uint32_t mapKeysym(uint32_t key) const;

  static KeyRemapper& defInstance();

 private:
  mutable std::mutex lock;
  std::map<uint32_t, uint32_t> mapping;
};

// "RemapKeys": setting it reloads the process-wide table.
class KeyMapParameter : public StringParameter {
 public:
  KeyMapParameter();
  bool setParam(const char* v) override;
  using StringParameter::setParam;
};

extern KeyMapParameter remapKeys;

}  // namespace rfb
