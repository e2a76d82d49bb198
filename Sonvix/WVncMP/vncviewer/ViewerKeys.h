#pragma once
// Modifier masks (the device-independent high half of the platform's modifier flags)
// and the profile tables: encodings by position and the key symbols the modifier keys
// may send, with their lookups (a value outside a table is logged and gives the neutral
// answer named).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vncviewer {

constexpr uint32_t kCapsLockMask = 0x10000;
constexpr uint32_t kShiftMask = 0x20000;
constexpr uint32_t kControlMask = 0x40000;
constexpr uint32_t kOptionMask = 0x80000;
constexpr uint32_t kCommandMask = 0x100000;
constexpr uint32_t kNumericPadMask = 0x200000;
constexpr uint32_t kHelpMask = 0x400000;
constexpr uint32_t kDeviceIndependentFlags = 0xffff0000;

struct EncodingName {
  int encoding;
  const char* name;
};
// Position, RFB encoding number and name; the positions are also the default order.
constexpr std::array<EncodingName, 8> kEncodingTable = {{{16, "ZRLE"},
                                                        {7, "Tight"},
                                                        {6, "Zlib"},
                                                        {8, "ZlibHex"},
                                                        {5, "Hextile"},
                                                        {4, "CoRRE"},
                                                        {2, "RRE"},
                                                        {0, "Raw"}}};

// Alt_L, Meta_L, Control_L, Shift_L, Super_L by the index a profile stores.
constexpr std::array<uint32_t, 5> kModifierKeySymbols = {0xFFE9, 0xFFE7, 0xFFE3, 0xFFE1, 0xFFEB};

// The table position of an encoding number; -1 when it has none.
int IndexForEncodingType(int encoding);
// The encoding's name; "" when it has none.
std::string NameForEncodingType(int encoding);
// The key symbol of a stored index 0 to 4; 0 for another.
uint32_t ModifierCodeForPreference(long long index);
// The index of an emulated button's settings: 0 for button 2, 1 for button 3; false
// (logged) for another button.
bool EmulationButtonIndex(int button, size_t* index);
// A key pop-up's index as stored (0 to 4 kept); 0 for another.
int TagForModifierIndex(int index);

}  // namespace vncviewer
