#pragma once
// aectool denoise and pitch: the capture path's noise suppressor and its pitch analysis
// on a 48 kHz mono WAV file, 960-sample frame by frame.

namespace aectool {

// denoise [--tables FILE] in.wav out.wav
int RunDenoise(int argc, char** argv);
// pitch in.wav: prints "frame,period,gain" per frame.
int RunPitch(int argc, char** argv);

}  // namespace aectool
