#pragma once
// The program's font configuration: "fonts/fonts.conf" among the main bundle's
// resources (the system's configuration, then the faces the program's font names stand
// for), made fontconfig's current configuration the first time text asks for a family,
// before any text is laid out. Without the file the system's configuration stays (logged
// once).
// Threads: any.
#include <cstddef>
#include <string>
#include <vector>

namespace appkit {

// The family fontconfig puts first for the name under the program's configuration
// ("Times" -> "Liberation Serif"); the name itself when nothing replaces it.
std::string ApplicationFontFamily(const std::string& name);
// An installed family of exactly this name (bytes compared, not fontconfig's folded
// match), or a name the program's configuration replaces by an installed family.
bool ApplicationFamilyExists(const std::string& name);
// The installed families, sorted, each once.
std::vector<std::string> ApplicationFontFamilies();
// How many names the two answers above keep (bounded: names come from peers too).
size_t ApplicationFontNamesKept();

}  // namespace appkit
