#pragma once
// Loads a still picture file (PNG, JPEG, BMP, TIFF and whatever else libavformat's image
// readers take) and scales it to a given size as packed BGRA (libyuv's "ARGB" byte
// order). Pure function of its arguments; safe from any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// False, with the reason in *error, when the file cannot be read as a picture.
bool LoadImageBgra(const std::string& path, int width, int height, std::vector<uint8_t>* out, std::string* error);

}  // namespace platform
