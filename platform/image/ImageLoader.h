#pragma once
// Loads a still picture file (PNG, JPEG, BMP, GIF, ICO, TIFF and whatever else
// libavformat's image readers take), scaled to a given size or at its own, as packed BGRA
// (libyuv's "ARGB" byte order). Pure function of its arguments; safe from any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// False, with the reason in *error, when the file cannot be read as a picture.
bool LoadImageBgra(const std::string& path, int width, int height, std::vector<uint8_t>* out, std::string* error);
// The picture at its own size (at most 8192 on a side), written to *width and *height.
bool LoadImageBgraOwnSize(const std::string& path, std::vector<uint8_t>* out, int* width, int* height, std::string* error);

}  // namespace platform
