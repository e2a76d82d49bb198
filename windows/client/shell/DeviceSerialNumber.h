#pragma once
// The terminal's serial number. The firmware serial comes from
// "<sysfs>/class/dmi/id/product_serial", else from "dmidecode -s system-serial-number"
// (at most 1 s); the whole text is taken with spaces and line ends removed. A serial of
// the wrong form (13 to 32 characters beginning with "H") is replaced from the
// substitution table, keyed by the first wired adapter's address. The table is an
// optional file of "AA-BB-CC-DD-EE-FF SERIAL" lines ("#" begins a comment), searched in
// order: the maker's own unit data is not shipped with the program.
//
// A test can set a file whose content replaces a substituted serial; the program never
// has one, since it would let anyone reset the terminal's account keys.
//
// Threads: the main thread while the process starts; the sources are set before.
#include <string>
#include <vector>

struct SerialSources {
  std::string sysfsRoot = "/sys";
  std::vector<std::string> firmwareCommand = {"dmidecode", "-s", "system-serial-number"};
  std::string tableFile;  // empty: the program folder's "SerialTable.txt"
  std::string testFile;   // empty: none (the program)
};

// Replaces the sources; for tests. Restored with SerialSources{}.
void SetSerialSources(const SerialSources& sources);

// The firmware serial without spaces, CR and LF; empty when it cannot be read.
std::string GetHardwareSerialNumber();
// "%02X-%02X-%02X-%02X-%02X-%02X" of the first wired adapter with a 6-byte address that
// is neither wireless nor Bluetooth, in interface index order; empty when none.
std::string GetFirstEthernetMac();
// The terminal's serial; possibly empty.
std::string GetSerialNumber();
// 13 to 32 characters, the first "H".
bool IsWellFormedSerial(const std::string& serial);
