// A record of the AEC data file over arbitrary bytes (the input repeated to a record's
// length), restored into an echo-canceller wrapper that then runs frames: whatever the
// file holds, the canceller reads and writes only its own state.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AecDataRecord.h"
#include "media_processor/algorithm/audio/aec/common/CAEC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CAEC* aec = new CAEC("/nonexistent/");
  if (size == 0 || !aec->ok()) return 0;
  std::vector<uint8_t> record(AEC_DATA_RECORD_SIZE);
  for (size_t i = 0; i < record.size(); ++i) record[i] = data[i % size];
  AecDataRecord_Matches(record.data(), "mic", "spk");
  int32_t target = 0;
  AecDataRecord_Decode(record.data(), aec->CoreForTesting(), &target);
  std::vector<int16_t> mic(AEC_FRAME), out(AEC_FRAME), far(AEC_FRAME);
  for (int n = 0; n < AEC_FRAME; ++n) {
    mic[size_t(n)] = int16_t(data[size_t(n) % size] * 64);
    far[size_t(n)] = int16_t(data[size_t(n * 7) % size] * 64);
  }
  AECFrame frame{};
  frame.mic = mic.data();
  frame.micBytes = AEC_FRAME_BYTES;
  frame.out = out.data();
  frame.secondPath = 1;
  for (int i = 0; i < 2; ++i) {
    aec->PutFarEnd(far.data());
    aec->Process(frame);
  }
  return 0;
}
