#pragma once
// Speech for the speech detectors' tests: espeak-ng texts at 8 kHz behind a lead-in of
// quiet noise (which lets the detectors' noise floors settle), and the voiced stretches
// aubiopitch finds in them.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"

// Speech text `index` at `rate` after one second of white noise at -60 dBFS, the noise
// going on under it; empty when the fixtures cannot be made.
testsupport::Pcm SpeechAfterQuietNoise(int index, int rate);

struct VoicedStretch {
  double from, to;  // seconds
};

// The stretches of at least minSeconds where aubiopitch (yin, 16 ms hops) finds a pitch
// of 75 to 400 Hz in the 8 kHz WAV file at path.
std::vector<VoicedStretch> VoicedStretches(const std::string& path, double minSeconds);
