#pragma once
// The commands of assistantctl and what they share: the usage text and number parsing.
// Each command takes the whole argument list (argv[1] is its name).
#include <cstdint>
#include <functional>
#include <string>

#include "tools/aectool/Wav.h"

namespace assistantctl {

int RunChannel(int argc, char** argv);
int RunPush(int argc, char** argv);
int RunRecord(int argc, char** argv);

// Prints the usage on standard error; 2.
int Usage();
// A decimal number within 32 bits, digits only.
bool ParseNumber(const char* text, uint32_t* out);
// A length of time in seconds: a finite number above 0 and nothing after it.
bool ParseSeconds(const char* text, double* out);
// What every command that starts Kelpdesk is told: the program and its data folder.
struct KelpdeskOptions {
  std::string program;
  std::string dir;  // empty: a new folder under /tmp
};
// Takes "--kelpdesk PATH" and "--path DIR"; false for any other option.
bool TakeKelpdeskOption(const std::string& key, const std::string& value, KelpdeskOptions* options);
// Kelpdesk's data folder with its trailing "/": dir, made when missing, or a new folder
// under /tmp when dir is empty; empty when none could be had.
std::string DataFolder(const std::string& dir);
// Waits up to timeoutMs of real time for done.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);
// Removes `flag` from the arguments when it is there; whether it was.
bool TakeFlag(int* argc, char** argv, const char* flag);

// The WAV file, or nothing when the path is empty; false (said on standard error) when
// it cannot be read.
bool ReadSound(const std::string& path, aectool::WavAudio* wav);
// "WxH" (or "W,H", ...) into two numbers.
bool ParsePair(const std::string& text, char separator, uint32_t* first, uint32_t* second);

}  // namespace assistantctl
