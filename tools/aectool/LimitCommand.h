#pragma once

namespace aectool {

// aectool limit in.wav out.wav [--double-talk FROM:TO]
int RunLimit(int argc, char** argv);

}  // namespace aectool
