#pragma once
// The video layouts by split type. Every type but 0 (four tiles in a column) and 3
// (picture in picture) is its number of tiles.
#include <cstdint>
#include <map>
#include <string>

const std::map<int32_t, std::string>& splitScreenCatalogue();
