/*
 * Feeds the echo canceller core with microphone and far-end frames that are aligned in time. The
 * playing side puts far-end frames into a lock-free queue; Process drains it into the reference
 * delay line, measures how late the echo arrives, reads the delayed reference and runs the core.
 * One mutex guards the core and the delay line. The clock ratio steers how the line is read, and
 * averages over 100 frames move it by whole frames. Converged state is kept in a file of
 * fixed-size records, found by microphone and speaker name.
 */
#include "media_processor/algorithm/audio/aec/common/CAEC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AecDataRecord.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/private_file.h"

namespace {

constexpr const char kMarkerName[] = "audio.debug";
constexpr int32_t kMaxFill = 28800;  // 30 frames
constexpr int32_t kMaxTarget = 3840;
// Frames of the 100 checked whose echo was aligned before the line follows a shorter delay.
constexpr int32_t kFollowMinFrames = 50;
// How far the core's own drift estimate may stray from the clock ratio the engine measured.
constexpr double kScaleLeash = 50e-6;

// A value outside 960 to 3840 becomes 3840, not the nearest bound: 500 and 5000 both give 3840,
// while 1920 stays.
int32_t ClampTarget(int32_t target) { return target < AEC_FRAME || target > kMaxTarget ? kMaxTarget : target; }

bool UsableName(const char* name) {
  if (name == nullptr) return false;
  const size_t length = strnlen(name, AEC_NAME_MAX + 1);
  return length > 0 && length <= size_t(AEC_NAME_MAX);
}

// The whole data file, or empty when it cannot be read or its size is not a whole number
// of records.
std::vector<uint8_t> ReadDataFile(const char* path) {
  std::vector<uint8_t> content;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return content;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    // Callers step through the result record by record without a further bounds check, so a
    // partial record must not get out; a short read empties the result too.
    if (size > 0 && size % long(AEC_DATA_RECORD_SIZE) == 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      content.resize(size_t(size));
      if (std::fread(content.data(), 1, content.size(), file) != content.size()) content.clear();
    }
  }
  std::fclose(file);
  return content;
}

}  // namespace

// File names are appended to the folder as it stands, so a folder passed in has to end with a
// separator.
CAEC::CAEC(std::string dataFolder)
    : folder(dataFolder.empty() ? platform::DataDir() : std::move(dataFolder)), markerPath(folder + kMarkerName) {
  auto* des = new (std::nothrow) MicDescriptor{};
  if (des != nullptr) {
    des->Kind = 1;
    des->FrameLength = AEC_FRAME;
    des->GroupSize = 3;
    des->ResetRequest = 1;
  }
  descriptors[0] = des;
  core = AudioCore_Create();
  if (core != nullptr) {
    AudioCore_SetVolume_dB(0, core);
    AudioCore_SetNumberOfMics(1, core);
    AudioCore_SetEnableFlags(AUDIO_CORE_DEFAULT_FLAGS, core);
    core->postFilters[2].levelControl = 0;  // no make-up gain
    core->pipeline.ErleSmooth = 0;
    core->pipeline.NoEchoCount = 0;
    core->pipeline.EchoDelay = 0;
    core->pipeline.GateLevel = 0;
  }
  delayLine = ReferenceDelayLine_Create();
  micDetector = new (std::nothrow) FarEndEchoDetectState;
  refDetector = new (std::nothrow) FarEndEchoDetectState;
  if (micDetector != nullptr) FarEndEchoDetect_Init(48000, micDetector);
  if (refDetector != nullptr) FarEndEchoDetect_Init(48000, refDetector);
  // Without the descriptor or a detector the core is given up too; a null core is what the methods
  // below test for.
  if (des == nullptr || micDetector == nullptr || refDetector == nullptr) {
    AudioCore_Free(core);
    core = nullptr;
  }
  CheckMarker();
  if (markerPresent) {
    OpenDump(&micDump, "Mic.pcm");
    OpenDump(&refDump, "Ref.pcm");
    OpenDump(&outDump, "Out.pcm");
  }
}

CAEC::~CAEC() {
  AudioCore_Free(core);
  ReferenceDelayLine_Free(delayLine);
  delete descriptors[0];
  delete micDetector;
  delete refDetector;
  CloseDumps();
}

void CAEC::CloseDumps() {
  for (FILE** f : {&micDump, &refDump, &outDump}) {
    if (*f != nullptr) std::fclose(*f);
    *f = nullptr;
  }
}

// The dumps hold the user's voice: mode 0600 in the client's own folder, never through a
// link planted at the name.
void CAEC::OpenDump(FILE** file, const char* name) {
  if (*file != nullptr) std::fclose(*file);
  *file = platform::OpenPrivateFile(folder + name, false);
}

// Runs for each processed frame, so the file system is asked at most once a second. A failed
// lookup does not throw and counts as absent.
void CAEC::CheckMarker() {
  const auto now = clock != nullptr ? clock() : std::chrono::steady_clock::now();
  if (now < nextMarkerCheck) return;
  nextMarkerCheck = now + std::chrono::seconds(1);
  std::error_code error;
  markerPresent = std::filesystem::exists(markerPath, error);
}

void CAEC::SetClockForTesting(std::chrono::steady_clock::time_point (*now)()) {
  std::lock_guard<std::mutex> hold(lock);
  clock = now;
  nextMarkerCheck = {};
}

// For one producer thread. Head and tail are running counts, and their difference is the number of
// frames waiting: head 12 and tail 9 mean three. A full queue drops the new frame and counts it,
// so the caller never waits.
void CAEC::PutFarEnd(const int16_t* samples) {
  const uint64_t head = farHead.load(std::memory_order_relaxed);
  // The acquire pairs with the release in DrainFarEnd: a slot is overwritten only after the reader
  // has finished copying it.
  if (head - farTail.load(std::memory_order_acquire) >= AEC_FAR_QUEUE_FRAMES) {
    farDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::memcpy(farQueue[head % AEC_FAR_QUEUE_FRAMES], samples, sizeof(farQueue[0]));
  farHead.store(head + 1, std::memory_order_release);
}

// Runs under the lock, which makes its caller the single consumer.
void CAEC::DrainFarEnd() {
  uint64_t tail = farTail.load(std::memory_order_relaxed);
  const uint64_t head = farHead.load(std::memory_order_acquire);
  for (; tail != head; ++tail) ReferenceDelayLine_Write(delayLine, farQueue[tail % AEC_FAR_QUEUE_FRAMES]);
  farTail.store(tail, std::memory_order_release);
}

AecFarEndCounts CAEC::FarEndCounts() const {
  const uint64_t dropped = farDropped.load(std::memory_order_relaxed);
  return {farHead.load(std::memory_order_acquire) + dropped, dropped, farTail.load(std::memory_order_acquire)};
}

uint8_t CAEC::Process(const AECFrame& frame) {
  if (frame.micBytes != AEC_FRAME_BYTES || frame.mic == nullptr || frame.out == nullptr) return AEC_BAD_FRAME;
  // The microphone thread does not wait for a caller that resets or loads state; a taken lock
  // costs this frame its processing instead.
  std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
  if (!hold.owns_lock() || !ok()) {
    std::memcpy(frame.out, frame.mic, AEC_FRAME_BYTES);
    if (frame.aux != nullptr) std::memcpy(frame.aux, frame.mic, AEC_FRAME_BYTES);
    passedThrough.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  DrainFarEnd();
  // Frames that went out unprocessed took their 20 ms at both ends: their far end reached
  // the line, so read past their reference too, or the delay held grows a frame each.
  const uint64_t passed = passedThrough.load(std::memory_order_relaxed);
  // Three frames passed through mean three reads thrown away; TrackDelay overwrites refFrame
  // afterwards. The cap is the queue length, because no more far-end frames than that can have
  // waited, and the next statement writes off the rest.
  for (int n = 0; passedReadPast < passed && n < AEC_FAR_QUEUE_FRAMES; ++n, ++passedReadPast)
    ReferenceDelayLine_ReadResampled(delayLine, refFrame);
  passedReadPast = passed;
  TrackDelay(frame);

  MicDescriptor* des = descriptors[0];
  des->Channel[0] = frame.mic;
  // The extra echo-path stream is taken only within one frame's length.
  const bool extra = frame.ref != nullptr && frame.refBytes > 0 && frame.refBytes <= AEC_FRAME_BYTES;
  des->Channel[1] = extra ? frame.ref : nullptr;
  des->Channel[2] = frame.mic;
  des->ExtraCount = extra ? frame.refBytes / 2 : 0;

  AudioCoreIO io{};
  io.Reference = refFrame;
  io.Output = frame.out;
  io.AltOutput = frame.aux;
  io.NearSpeech = frame.speech;
  io.Spare[0] = frame.flag1;
  io.Spare[1] = frame.flag2;
  io.GateOverride = frame.flag3;
  io.MicLevel = frame.micLevelOut;
  io.ExtraLevel = frame.refLevelOut;
  io.PeakFlag = frame.flagOut;
  io.FaderOn = frame.secondPath;

  CheckMarker();
  if (markerPresent) {
    // When the marker turns up, this frame opens the files and writing starts with the next, as
    // for the output below, so the recordings stay in step. The reference is written before the
    // core replaces it with its own delayed copy.
    if (micDump == nullptr || refDump == nullptr) {
      OpenDump(&micDump, "Mic.pcm");
      OpenDump(&refDump, "Ref.pcm");
    } else {
      std::fwrite(frame.mic, sizeof(int16_t), AEC_FRAME, micDump);
      std::fwrite(refFrame, sizeof(int16_t), AEC_FRAME, refDump);
    }
  }
  const int32_t r = AudioCore_Mono(core, descriptors, &io);
  HoldScaleNearRatio(frame.clockRatio);
  if (markerPresent) {
    if (outDump == nullptr) OpenDump(&outDump, "Out.pcm");
    else std::fwrite(frame.out, sizeof(int16_t), AEC_FRAME, outDump);
  }
  return uint8_t(r & 1);
}

void CAEC::TrackDelay(const AECFrame& frame) {
  frameCount += 1;
  AudioCorePipeline& p = core->pipeline;
  double& clockScale = core->adaptiveFilter.clockScale;
  if (frameCount % checkPeriod == 0) {
    const int32_t c = p.ConvergeCount;
    const float e = p.ErleDb;
    // A core that cancels poorly takes over the measured clock ratio. With loaded state the first
    // condition waits for 1500 frames, 30 s; the second needs more than 3000 frames without a
    // takeover.
    const bool stuck = (c < 50 && e < 10.0f && (!stateLoaded || frameCount >= 1500)) ||
                       (c < 50 && scaleUpdates == 0 && frameCount > 3000 && frame.maxERLE < 15.0f);
    // Poor figures mean little when nothing played, so the period must hold at least six frames
    // with echo and six with far-end activity.
    if (stuck && echoFrames > 5 && farActiveFrames > 5 && frame.clockRatio != 0.0f) {
      clockScale = frame.clockRatio;
      scaleUpdates += 1;
      if (checkPeriod < 3000) checkPeriod += 500;
    }
    echoFrames = 0;
    farActiveFrames = 0;
  }

  HoldScaleNearRatio(frame.clockRatio);
  ReferenceDelayLine_SetRatio(delayLine, clockScale);
  ReferenceDelayLine_CopyNewest(delayLine, farFrame);
  ReferenceDelayLine_ReadResampled(delayLine, refFrame);

  // The first detector measures the whole echo delay against the newest far end. The second
  // measures what the line's delay leaves, using the microphone frame from two calls ago, so its
  // figure is two frames higher: an echo one frame behind its reference reads 3, one frame ahead
  // reads 1.
  const bool micAligned = (FarEndEchoDetect(farFrame, frame.mic, 2, micDetector) & 1) != 0;
  const bool refAligned = (FarEndEchoDetect(refFrame, micHistory[micHistoryIndex], 2, refDetector) & 1) != 0;
  std::memcpy(micHistory[micHistoryIndex], frame.mic, AEC_FRAME_BYTES);
  micHistoryIndex ^= 1;

  const int32_t fill = ReferenceDelayLine_Fill(delayLine);
  if (fill < 0 || fill > kMaxFill) {
    ReferenceDelayLine_Reset(delayLine);
    AudioCore_ResetTuning(core);
    return;
  }
  fillSum += float(fill);
  fillCount += 1;
  if (DetectFarEndActivity(farFrame)) farActiveFrames += 1;
  if (micAligned) {
    const float d = micDetector->delay;
    if (d < 20) {
      micDelaySum += d;
      micDelayCount += 1;
      echoFrames += 1;
    }
  }
  if (refAligned) {
    const float d = refDetector->delay;
    if (d < 20) {
      refDelayCount += 1;
      refDelaySum += d;
    }
  }

  if (frameCount % 100 != 0) return;
  const float fillAvg = fillCount > 0 ? fillSum / float(fillCount) / float(AEC_FRAME) : 0.0f;
  const float micAvg = micDelayCount > 0 ? micDelaySum / float(micDelayCount) : 0.0f;
  const float refAvg = refDelayCount > 0 ? refDelaySum / float(refDelayCount) : 0.0f;
  if (micDelayCount > 0 && (micAvg < 0 || micAvg >= 20)) {
    ResetDelayTrackingLocked();
    return;
  }
  // An echo that arrives sooner than the line's delay: the line follows it down (to no
  // delay at all), so the echo comes after its reference and the filter can reach it.
  if (micDelayCount >= kFollowMinFrames && fillAvg + 1.0f > micAvg) {
    // With the line at 4.0 frames and the echo at 2.5, floor(2.5 - 1 - 4.0) gives -3 and leaves
    // the line at 1.0. The other bound is the whole frames now held: 1900 samples allow -1 at
    // most.
    const int32_t step = std::max(int32_t(std::floor(micAvg - 1.0f - fillAvg)), -(fill / AEC_FRAME));
    if (step < 0) ReferenceDelayLine_Shift(delayLine, step * AEC_FRAME);
    ResetWindow();
    return;
  }
  // Given the two extra frames, below 2 the echo comes before its reference, and from 12 on it
  // lags by ten frames or more.
  if (refDelayCount > 0 && (refAvg < 2 || refAvg >= 12)) {
    ResetDelayTrackingLocked();
    return;
  }
  if (micDelayCount > 0 && refDelayCount > 0) {
    const float diff = micAvg - fillAvg;
    int32_t step = 0;
    // From 1 to 4 frames of lead the line stays. At 5.5 the step is 3, which leaves 2.5. A lead
    // below 1 gets here with fewer than 50 aligned frames, so it moves the line by one frame only.
    if (diff > 4.0f) step = int32_t(diff - 2.0f);
    else if (diff < 1.0f) step = -1;
    if (step != 0) ReferenceDelayLine_Shift(delayLine, step * AEC_FRAME);
  }
  ResetWindow();
}

// The core's drift estimate reads a delay it cannot model (double talk, an echo outside its
// filter) as drift; with a measured ratio to hold it, it stays close to that ratio.
void CAEC::HoldScaleNearRatio(float measured) {
  // Zero means no measured ratio, and the estimate runs free. A measured 1.0001 holds it between
  // 1.00005 and 1.00015.
  if (measured == 0.0f) return;
  double& clockScale = core->adaptiveFilter.clockScale;
  clockScale = std::clamp(clockScale, double(measured) - kScaleLeash, double(measured) + kScaleLeash);
}

void CAEC::SetWindowForTesting(float fillFrames, float micFrames, float refFrames, int32_t count) {
  fillSum = fillFrames * AEC_FRAME * float(count);
  fillCount = count;
  micDelaySum = micFrames * float(count);
  micDelayCount = count;
  refDelaySum = refFrames * float(count);
  refDelayCount = count;
}

bool CAEC::DetectFarEndActivity(const int16_t* x) {
  float a = 0;
  for (int n = 0; n < AEC_FRAME / 4; ++n) {
    activityBuffer[n] = float(x[4 * n + 1]) - float(x[4 * n]);
    a += activityBuffer[n] * activityBuffer[n];
  }
  // The mean over 240 differences. The lower bound of 1 keeps the noise floor from sinking to
  // zero, where growth by a factor would stop.
  a = std::max(a * 0.004166667f, 1.0f);
  // The floor drops by 90% of the gap at once but climbs 2% a frame, doubling in about 35 frames.
  // A steady sound stops counting as activity once the floor passes a sixteenth of its level.
  if (a < activityFloor) activityFloor += 0.9f * (a - activityFloor);
  else activityFloor *= 1.02f;
  a = std::max(a - 16.0f * activityFloor, 0.0f);
  // An excess of 100000 lifts the level from zero to 25000, active in the first frame; a level of
  // 20000 then needs seven silent frames to fall below 10000.
  if (a > activityLevel) activityLevel += 0.25f * (a - activityLevel);
  else activityLevel *= 0.9f;
  return activityLevel > 10000.0f;
}

void CAEC::ResetWindow() {
  fillSum = refDelaySum = micDelaySum = 0;
  fillCount = refDelayCount = micDelayCount = 0;
}

// For callers that hold the lock already: TrackDelay runs inside Process, and one thread must not
// lock a std::mutex twice.
void CAEC::ResetDelayTrackingLocked() {
  ReferenceDelayLine_Reset(delayLine);
  if (core != nullptr) AudioCore_ResetTuning(core);
  ResetWindow();
}

void CAEC::ResetDelayTracking() {
  std::lock_guard<std::mutex> hold(lock);
  ResetDelayTrackingLocked();
}

// A full restart lowers the converge count to at most 10, under the 50 that the stuck check in
// TrackDelay asks for, so that check can act again. A count of 80 becomes 10 and keeps its clock
// ratio; a count of 4 without loaded state goes back to 1.0.
void CAEC::Restart(bool full) {
  std::lock_guard<std::mutex> hold(lock);
  if (core != nullptr) {
    AudioCore_ResetTuning(core);
    if (full) {
      checkPeriod = 500;
      if (core->pipeline.ConvergeCount < 10 && !stateLoaded) core->adaptiveFilter.clockScale = 1.0;
      if (core->pipeline.ConvergeCount > 10) core->pipeline.ConvergeCount = 10;
    }
  }
  echoFrames = farActiveFrames = 0;
}

int32_t CAEC::ResetFrameCount() {
  std::lock_guard<std::mutex> hold(lock);
  frameCount = 0;
  if (core != nullptr) AudioCore_ResetTuning(core);
  return 1;
}

int32_t CAEC::ResetGain() {
  std::lock_guard<std::mutex> hold(lock);
  if (core == nullptr) return 0;
  core->outputAgc.gain = 1.0f;
  core->outputAgc.reserved = 0;
  return 1;
}

// Even this plain read takes the lock, so a frame that arrives meanwhile goes out unprocessed.
float CAEC::GetGain() {
  std::lock_guard<std::mutex> hold(lock);
  return core != nullptr ? core->outputAgc.gain : 1.0f;
}

int32_t CAEC::GetStats(AecStats* stats) {
  if (stats == nullptr) return 0;
  // Neutral values go in before the core is tested; erle and band stay untouched when the result
  // is 0.
  stats->convergeCount = 0;
  stats->scale = 1.0;
  std::lock_guard<std::mutex> hold(lock);
  if (core == nullptr) return 0;
  stats->convergeCount = core->pipeline.ConvergeCount;
  stats->scale = core->adaptiveFilter.clockScale;
  stats->erle = core->pipeline.ErleDb;
  stats->band = core->adaptiveFilter.bandResidual[0][1];
  return 1;
}

int32_t CAEC::SetStats(const AecStats* stats) {
  if (stats == nullptr) return 0;
  std::lock_guard<std::mutex> hold(lock);
  if (core == nullptr) return 0;
  core->pipeline.ConvergeCount = stats->convergeCount;
  core->adaptiveFilter.clockScale = stats->scale;
  return 1;
}

void CAEC::SetDataFilePath(const char* path) {
  if (path == nullptr || strnlen(path, AEC_PATH_MAX + 1) > size_t(AEC_PATH_MAX)) {
    std::printf("Invalid AEC Data file path\n");
    return;
  }
  std::lock_guard<std::mutex> hold(lock);
  // The copy leaves out the terminator, so the cleared buffer supplies it. An empty path is
  // accepted and turns file saving and loading off.
  std::memset(dataFilePath, 0, sizeof(dataFilePath));
  std::memcpy(dataFilePath, path, std::strlen(path));
  std::printf("AEC data file: %s\n", dataFilePath);
}

void CAEC::SaveState(const char* micName, const char* spkName, bool truncate, bool toFile) {
  if (!UsableName(micName) || !UsableName(spkName)) return;
  std::vector<uint8_t> record;
  if (toFile) record.resize(AEC_DATA_RECORD_SIZE);  // allocated before the lock is taken
  std::string path;
  {
    std::lock_guard<std::mutex> hold(lock);
    const int32_t target = ClampTarget(ReferenceDelayLine_Fill(delayLine));
    if (delayLine != nullptr) delayLine->targetDelay = target;
    if (!toFile || core == nullptr || dataFilePath[0] == '\0') return;
    AecDataRecord_Encode(micName, spkName, *core, target, record.data());
    path = dataFilePath;
  }
  // The file is written outside the lock, so frames go on meanwhile; the whole file is
  // replaced at once, so a crash leaves the previous one.
  std::vector<uint8_t> content;
  if (!truncate) content = ReadDataFile(path.c_str());
  bool placed = false;
  for (size_t at = 0; at < content.size(); at += AEC_DATA_RECORD_SIZE) {
    // A pair already in the file is overwritten in its place; a new one goes to the end.
    if (AecDataRecord_Matches(content.data() + at, micName, spkName)) {
      std::memcpy(content.data() + at, record.data(), AEC_DATA_RECORD_SIZE);
      placed = true;
      break;
    }
  }
  if (!placed) content.insert(content.end(), record.begin(), record.end());
  std::string reason;
  if (!platform::WriteFileAtomic(
          path, [&](FILE* file) { return std::fwrite(content.data(), 1, content.size(), file) == content.size(); },
          &reason))
    std::printf("AEC data file not saved: %s\n", reason.c_str());
}

bool CAEC::LoadState(const char* micName, const char* spkName) {
  if (!UsableName(micName) || !UsableName(spkName)) return false;
  std::string path;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (dataFilePath[0] == '\0') return false;
    path = dataFilePath;
  }
  const std::vector<uint8_t> content = ReadDataFile(path.c_str());
  for (size_t at = 0; at < content.size(); at += AEC_DATA_RECORD_SIZE) {
    if (!AecDataRecord_Matches(content.data() + at, micName, spkName)) continue;
    std::lock_guard<std::mutex> hold(lock);
    if (core == nullptr) return false;
    int32_t target = 0;
    if (!AecDataRecord_Decode(content.data() + at, core, &target)) return false;
    // ERLE is measured afresh after a load; until then 0 counts as poor in the stuck check.
    core->pipeline.ErleDb = 0;
    if (delayLine != nullptr) {
      delayLine->targetDelay = ClampTarget(target);
      ReferenceDelayLine_Reset(delayLine);  // the pair's delay from its first frame
    }
    // Gives the loaded ratio its 30 s in the stuck check and keeps Restart from setting it to 1.0.
    stateLoaded = true;
    return true;
  }
  return false;
}

int32_t CAEC::DelayLineFill() {
  std::lock_guard<std::mutex> hold(lock);
  return ReferenceDelayLine_Fill(delayLine);
}

double CAEC::ClockScale() {
  std::lock_guard<std::mutex> hold(lock);
  return core != nullptr ? core->adaptiveFilter.clockScale : 1.0;
}

float CAEC::ErleDb() {
  std::lock_guard<std::mutex> hold(lock);
  return core != nullptr ? core->pipeline.ErleDb : 0.0f;
}
