/*
 * Turns scrambled log text back into clear text, working on a copy.
 */
#include "base/log/LogScramble.h"

namespace Corvalink {

std::string DecodeScrambledLog(std::string_view scrambled) {
  std::string clear(scrambled);
  ScrambleLogBytes(clear.data(), clear.size());
  return clear;
}

}  // namespace Corvalink
