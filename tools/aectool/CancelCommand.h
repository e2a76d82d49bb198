#pragma once

namespace aectool {

// aectool cancel mic.wav ref.wav out.wav [--state FILE --mic NAME --spk NAME]
// [--clock-ratio R]: the echo-canceller wrapper (CAEC) as the capture engine runs it.
int RunCancel(int argc, char** argv);

}  // namespace aectool
