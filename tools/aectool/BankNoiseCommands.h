#pragma once

namespace aectool {

// aectool bank in.wav out.wav: analysis and synthesis filter bank round trip.
int RunBank(int argc, char** argv);
// aectool noise in.wav: the noise estimate and its floor tables per bin band, as CSV.
int RunNoise(int argc, char** argv);

}  // namespace aectool
