#pragma once
// The echo commands of audiotool:
//   apm MIC REF OUT [--delay MS] [--thread]  the default echo processor over 10 ms frames
//   echodelay NEAR FAR                         "delay_ms D correlation R", or "no delay"
// Both read 16-bit PCM WAV files.

int RunApm(int argc, char** argv);
int RunEchoDelay(const char* nearPath, const char* farPath);
