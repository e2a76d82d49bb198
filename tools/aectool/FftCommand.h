#pragma once

namespace aectool {

// aectool fft N: the N-point plan's stages and its largest error against a
// double-precision DFT of a fixed random input.
int RunFft(int argc, char** argv);

}  // namespace aectool
