/*
 * Saves what an echo canceller core has learned, with the two device names and the target delay,
 * as one fixed-size byte record, and restores it. Encode writes each block at a fixed offset;
 * Decode has RecordIsFinite examine the values first and touches the core only when that passes.
 * FilterFields is the walk that writer, checker and reader share for the filter arrays. The
 * remaining fields are listed by hand in all three places and must keep the same order there.
 * AecDataRecord_Matches looks at the names alone.
 */
#include "media_processor/algorithm/audio/aec/common/AecDataRecord.h"

#include <cmath>
#include <cstring>

namespace {

// The blocks follow one another: the filter block ends at 512 + 390736 = 391248, where the first
// noise block starts. Each microphone has its own noise and floor block.
constexpr size_t kFilterOffset = 512;
constexpr size_t kFilterSize = 390736;
constexpr size_t kNoiseOffset = kFilterOffset + kFilterSize;
// Larger than its fields: three arrays of 960 floats and four 4-byte values take 11536 bytes, and
// the rest stays zero. A floor block is filled exactly: 2 * 960 * 4 + 12 = 7692.
constexpr size_t kNoiseSize = 19216;
constexpr size_t kFloorOffset = kNoiseOffset + AUDIO_CORE_MICS * kNoiseSize;
constexpr size_t kFloorSize = 7692;
constexpr size_t kTargetOffset = kFloorOffset + AUDIO_CORE_MICS * kFloorSize;
// The target delay takes the last four bytes. Changing a block size without the record size stops
// the build here.
static_assert(kTargetOffset + 4 == AEC_DATA_RECORD_SIZE);

// Writes values one after another, lowest byte first on any machine: U32(0x01020304) gives the
// bytes 04 03 02 01. It checks no bounds, so the caller's fields must fit their block.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* at) : p(at) {}
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F32(float v) {
    uint32_t bits;
    // Copies the bit pattern, so the value read back is exactly the one written.
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) *p++ = uint8_t(bits >> (8 * i));
  }
  void Floats(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) F32(v[i]);
  }
  void Bins(const SpectrumBin* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      F32(v[i].re);
      F32(v[i].im);
    }
  }
  uint8_t* p;
};

// The mirror of RecordWriter: it finds a field only by its place, so the calls must come in the
// order and with the types used for writing.
class RecordReader {
 public:
  explicit RecordReader(const uint8_t* at) : p(at) {}
  uint32_t U32() {
    uint32_t v = 0;
    // The cast comes before the shift, because a byte of 128 or more shifted by 24 as an int would
    // not fit.
    for (int i = 0; i < 4; ++i) v |= uint32_t(*p++) << (8 * i);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  double F64() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(*p++) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  void Floats(float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) v[i] = F32();
  }
  void Bins(SpectrumBin* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      v[i].re = F32();
      v[i].im = F32();
    }
  }
  const uint8_t* p;
};

// Reads a record as RecordReader does, storing nothing, and notes any value that is not
// a finite number: such a record is refused whole, so the core never runs on it.
class RecordChecker {
 public:
  explicit RecordChecker(const uint8_t* at) : r(at) {}
  void Check(float v) { finite = finite && std::isfinite(v); }
  void Floats(const float*, size_t n) {
    for (size_t i = 0; i < n; ++i) Check(r.F32());
  }
  // The pointer is ignored; a bin is checked as two floats, which moves the cursor as far as
  // reading it would.
  void Bins(const SpectrumBin*, size_t n) { Floats(nullptr, 2 * n); }
  RecordReader r;
  bool finite = true;
};

// Taking the array by reference keeps its full size. adaptive1 counts 3 * 40 * 16 = 1920 bins, so
// the unused room behind its 13 taps is stored too.
template <typename T>
size_t BinCount(const T& array) {
  return sizeof(array) / sizeof(SpectrumBin);
}

// The filter image: the adaptive and held coefficients of the three regions, the error
// powers that steer the choice between them, the clock scale and the drift tracker. The
// far-end history and the last frame's outputs refill within a frame and are not kept.
template <typename Io, typename State>
void FilterFields(Io& io, State& f) {
  // The order of these lines is the record's layout: moving one makes records written earlier read
  // wrongly. The checker needs the state only for the array sizes.
  io.Bins(&f.adaptive1[0][0][0], BinCount(f.adaptive1));
  io.Bins(&f.held1[0][0][0], BinCount(f.held1));
  io.Bins(&f.adaptive2[0][0][0], BinCount(f.adaptive2));
  io.Bins(&f.held2[0][0][0], BinCount(f.held2));
  io.Bins(&f.adaptive3[0][0][0], BinCount(f.adaptive3));
  io.Bins(&f.held3[0][0][0], BinCount(f.held3));
  io.Floats(&f.errorPowerA[0][0], sizeof(f.errorPowerA) / sizeof(float));
  io.Floats(&f.errorPowerB[0][0], sizeof(f.errorPowerB) / sizeof(float));
}

}  // namespace

void AecDataRecord_Encode(const char* micName, const char* spkName, const AudioCore& core, int32_t targetDelay,
                          uint8_t* record) {
  // Clears the padding after the names and in the blocks, so equal input gives equal bytes.
  std::memset(record, 0, AEC_DATA_RECORD_SIZE);
  // A name that fills its field has no terminating zero, which is why the names are read back with
  // strnlen. A longer name is cut here and never matches later.
  std::memcpy(record, micName, strnlen(micName, AEC_DATA_NAME_SIZE));
  std::memcpy(record + AEC_DATA_NAME_SIZE, spkName, strnlen(spkName, AEC_DATA_NAME_SIZE));

  RecordWriter w(record + kFilterOffset);
  const AdaptiveFilterState& f = core.adaptiveFilter;
  FilterFields(w, f);
  w.F64(f.clockScale);
  w.I32(f.clockDrift.callCount);
  w.F32(f.clockDrift.fineMode);
  w.F32(f.clockDrift.stepFactor);
  w.F32(f.clockDrift.increment);
  w.F32(f.clockDrift.accumulator);
  w.U32(f.clockDrift.accumulatedCount);

  for (int m = 0; m < AUDIO_CORE_MICS; ++m) {
    RecordWriter n(record + kNoiseOffset + m * kNoiseSize);
    const NoisePSDState& s = core.noise[m];
    n.Floats(s.smoothed, NUMBER_OF_BANDS);
    n.Floats(s.minimum, NUMBER_OF_BANDS);
    n.Floats(s.noise, NUMBER_OF_BANDS);
    n.F32(s.alphaSmooth);
    n.F32(s.alphaFast);
    n.F32(s.alphaSlow);
    n.I32(s.counter);
  }
  for (int m = 0; m < AUDIO_CORE_MICS; ++m) {
    RecordWriter n(record + kFloorOffset + m * kFloorSize);
    const NoiseFloorState& s = core.noiseFloor[m];
    n.Floats(s.inverseGain, NUMBER_OF_BANDS);
    n.Floats(s.threshold, NUMBER_OF_BANDS);
    n.F32(s.total);
    n.F32(s.partialSum);
    n.I32(s.position);
  }
  RecordWriter(record + kTargetOffset).I32(targetDelay);
}

namespace {

// Counts and rates the core steps by stay within what it ever stores: a larger count
// never meets its end again, a rate above 1 makes a tracker diverge.
constexpr int32_t kMaxNoiseCounter = 51;       // refreshes after 50 frames
constexpr uint32_t kMaxDriftIncrements = 24;   // adjusts after 25

// NaN fails both comparisons, so these values need no separate finite test.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// Walks the fields in Encode's order and stores nothing; the core is used only for its array
// sizes.
bool RecordIsFinite(const uint8_t* record, const AudioCore& core) {
  RecordChecker c(record + kFilterOffset);
  FilterFields(c, core.adaptiveFilter);
  const double scale = c.r.F64();
  // The call count may have any value; it is read only to move the cursor past it.
  c.r.I32();
  c.Check(c.r.F32());
  const float stepFactor = c.r.F32();
  c.Check(c.r.F32());
  c.Check(c.r.F32());
  const uint32_t increments = c.r.U32();
  bool finite = c.finite && std::isfinite(scale) && scale > 0.5 && scale < 2.0 && InUnitRange(stepFactor) &&
                increments <= kMaxDriftIncrements;
  for (int m = 0; m < AUDIO_CORE_MICS; ++m) {
    RecordChecker n(record + kNoiseOffset + m * kNoiseSize);
    n.Floats(nullptr, 3 * NUMBER_OF_BANDS);
    // The initialisers of one declaration run from left to right, which matches the order in which
    // Encode wrote the three rates.
    const float alphaSmooth = n.r.F32(), alphaFast = n.r.F32(), alphaSlow = n.r.F32();
    const int32_t counter = n.r.I32();
    RecordChecker fl(record + kFloorOffset + m * kFloorSize);
    // The two extra floats are total and partialSum. The position after them is not tested,
    // because Decode replaces a bad one.
    fl.Floats(nullptr, 2 * NUMBER_OF_BANDS + 2);
    finite = finite && n.finite && fl.finite && InUnitRange(alphaSmooth) && InUnitRange(alphaFast) &&
             InUnitRange(alphaSlow) && counter >= 0 && counter <= kMaxNoiseCounter;
  }
  return finite;
}

}  // namespace

bool AecDataRecord_Decode(const uint8_t* record, AudioCore* core, int32_t* targetDelay) {
  // Checked before the first store, so a refused record leaves the core and *targetDelay as they
  // were.
  if (!RecordIsFinite(record, *core)) return false;
  RecordReader r(record + kFilterOffset);
  AdaptiveFilterState& f = core->adaptiveFilter;
  FilterFields(r, f);
  f.clockScale = r.F64();
  f.clockDrift.callCount = r.I32();
  f.clockDrift.fineMode = r.F32();
  f.clockDrift.stepFactor = r.F32();
  f.clockDrift.increment = r.F32();
  f.clockDrift.accumulator = r.F32();
  f.clockDrift.accumulatedCount = r.U32();

  for (int m = 0; m < AUDIO_CORE_MICS; ++m) {
    RecordReader n(record + kNoiseOffset + m * kNoiseSize);
    NoisePSDState& s = core->noise[m];
    n.Floats(s.smoothed, NUMBER_OF_BANDS);
    n.Floats(s.minimum, NUMBER_OF_BANDS);
    n.Floats(s.noise, NUMBER_OF_BANDS);
    s.alphaSmooth = n.F32();
    s.alphaFast = n.F32();
    s.alphaSlow = n.F32();
    s.counter = n.I32();
  }
  for (int m = 0; m < AUDIO_CORE_MICS; ++m) {
    RecordReader n(record + kFloorOffset + m * kFloorSize);
    NoiseFloorState& s = core->noiseFloor[m];
    n.Floats(s.inverseGain, NUMBER_OF_BANDS);
    n.Floats(s.threshold, NUMBER_OF_BANDS);
    s.total = n.F32();
    s.partialSum = n.F32();
    // The sweep's next bin indexes the noise arrays.
    const int32_t position = n.I32();
    // An index outside the swept bins does not refuse the record; the sweep starts again at
    // LOW_BIN.
    s.position = position >= LOW_BIN && position < NUMBER_OF_BANDS ? position : LOW_BIN;
  }
  *targetDelay = RecordReader(record + kTargetOffset).I32();
  return true;
}

bool AecDataRecord_Matches(const uint8_t* record, const char* micName, const char* spkName) {
  // Looking one character beyond the field tells a name that is too long from one that fits
  // exactly.
  const size_t micLength = strnlen(micName, AEC_DATA_NAME_SIZE + 1);
  const size_t spkLength = strnlen(spkName, AEC_DATA_NAME_SIZE + 1);
  if (micLength == 0 || spkLength == 0 || micLength > AEC_DATA_NAME_SIZE || spkLength > AEC_DATA_NAME_SIZE)
    return false;
  const auto* mic = reinterpret_cast<const char*>(record);
  const auto* spk = reinterpret_cast<const char*>(record + AEC_DATA_NAME_SIZE);
  // The lengths are compared first, so "Mic" does not match a stored "Mic 2", and memcmp stays
  // within both names.
  return strnlen(mic, AEC_DATA_NAME_SIZE) == micLength && std::memcmp(mic, micName, micLength) == 0 &&
         strnlen(spk, AEC_DATA_NAME_SIZE) == spkLength && std::memcmp(spk, spkName, spkLength) == 0;
}
