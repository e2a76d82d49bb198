#pragma once

namespace aectool {

// aectool core mic.wav ref.wav out.wav [--csv frames.csv]: the whole echo canceller
// (AudioCore_Mono) over a microphone file and its loudspeaker reference.
int RunCore(int argc, char** argv);

}  // namespace aectool
