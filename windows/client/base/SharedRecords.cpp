#include "windows/client/base/SharedRecords.h"

void VideoCaptureParam::Reset() {
  words.fill(0);
  words[0] = 1;
  words[18] = 1;
  words[27] = 1;
}
