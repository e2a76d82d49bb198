#pragma once
// The engine commands of audiotool, over the real audio engine object:
//   engine list                  capture and playout entries, one "capture N NAME" or
//                                "playout N NAME" line each
//   engine capture OUT.wav       records the default entry for --seconds S (2), 48 kHz mono
//   engine play IN.wav           plays a PCM WAV (or raw 16 kHz mono) file on the default entry
//   engine delaytest TEST.wav    runs echo-delay detection with the test file until it
//                                ends; prints "delaytest end KIND DELAY"
// Options: --backend virtual|alsa (alsa by default). The virtual backend runs in real time
// with one speaker and one microphone, which hears a 440 Hz tone and the speaker.

#include <cstdint>
#include <vector>

// argv[0] is "engine"; 2 means a usage error.
int RunEngine(int argc, char** argv);

namespace enginecmd {
// A file as 48 kHz mono 16-bit bytes; a file without an accepted header is raw 16 kHz mono.
bool LoadAt48k(const char* path, std::vector<uint8_t>* out);
}  // namespace enginecmd
