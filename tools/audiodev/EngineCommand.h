#pragma once
// audiodev engine: runs the audio engine on a virtual speaker and microphone whose
// acoustic echo the caller describes, plays the far end, writes what the capture callback
// receives and prints the echo-return-loss enhancement of every second.
#include <string>

struct EngineCommandOptions {
  std::string far;       // 48 kHz mono 16-bit WAV played as the far end
  std::string near;      // 48 kHz mono 16-bit WAV spoken into the microphone
  std::string response;  // the room's impulse response (WAV, full scale = 1.0); default 0.5
  int delayMs = 0;
  std::string out;  // what the capture callback received, as WAV
};

// 0 on success, 1 on a failure it reports on standard error.
int RunEngineCommand(const EngineCommandOptions& options);
