#pragma once

namespace aectool {

// aectool linear mic.wav ref.wav out.wav: the linear echo path over a microphone file
// and its loudspeaker reference; prints per second the echo-return-loss enhancement,
// the reference delay and the clock scale.
int RunLinear(int argc, char** argv);

}  // namespace aectool
