#pragma once
// Little-endian helpers and the canonical 44-byte-header WAV writer of audiotool.
#include <cstdint>
#include <string>

#include "Sonvix/waudiofilter/PcmFormat.h"

void PutLe(std::string& out, uint32_t value, int bytes);
// False (with a message on stderr) when the file cannot be written.
bool SaveWav(const char* path, const WAVEFORMATEX& format, const uint8_t* data, uint32_t bytes);
