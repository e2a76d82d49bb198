#pragma once

namespace aectool {

// aectool speech in.wav: per 20 ms frame of 48 kHz mono, the decisions of the speech
// detectors of the capture path and of the echo canceller's output.
int RunSpeech(int argc, char** argv);
// aectool gate in.wav comfort.wav out.wav: the output speech gate over 48 kHz mono, fading
// to the comfort noise (repeated as needed) between utterances.
int RunGate(int argc, char** argv);

}  // namespace aectool
