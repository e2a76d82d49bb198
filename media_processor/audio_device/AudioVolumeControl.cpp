/*
 * Reads and sets device volumes on a 0 to 100 scale and steers the microphone gain from clipping
 * and speech level. DetectClipping keeps a sliding count of loud samples and also runs down the
 * two hold counters, so the holds last a number of its calls, not a time. DecreaseMicGain acts on
 * that count and then clears it, while IncreaseMicGain raises the gain when speech is present and
 * no hold is running. A gain change on a real device also resets the echo canceller's delay
 * tracking and gain, and both directions do nothing while the control is disabled.
 */
#include "media_processor/audio_device/AudioVolumeControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "media_processor/audio_device/AecDebugLog.h"
#include "media_processor/audio_device/AecWrappers.h"
#include "platform/audio/AudioBackend.h"

namespace {

using platform::audio::Control;
using platform::audio::Direction;

// About 61 % of the 16-bit full scale, so samples count as clipped before they reach the limit.
constexpr int kMicClipLevel = 20000;
constexpr int kMicDefaultGain = 60;
constexpr int kMicHighGain = 80;

Direction DirectionOf(bool input) { return input ? Direction::Input : Direction::Output; }

// A new microphone gain changes the level that the canceller has adapted to, so both gain paths
// call this after writing the volume.
void ResetAdaptation(CAEC* aec) {
  AecResetDelayTracking(aec);
  AecResetGain(aec);
}

}  // namespace

void AudioVolumeControl_Init(AudioVolumeControl* control) {
  AudioVolumeControl_ClearClips(control);
  control->increaseHold = 0;
  control->decreaseHold = 0;
  control->raiseCount = 0;
  control->clipDecreaseCount = 0;
  control->deviceMgr = nullptr;
  // Gain control starts switched off; until AudioVolumeControl_SetEnabled turns it on, the
  // device's volume is left as it is.
  control->enabled.store(false);
  AudioDeviceMgr_Create(&control->deviceMgr);
  AecDebugLog("max mic volume = %d, init_gain=%d\n", kMicClipLevel, kMicDefaultGain);
}

void AudioVolumeControl_Free(AudioVolumeControl* control) { AudioDeviceMgr_Destroy(&control->deviceMgr); }

void AudioVolumeControl_SetEnabled(AudioVolumeControl* control, bool enabled) { control->enabled.store(enabled); }

// Reads element 0 and, when that fails, element 1. The 0 returned for no device, no backend or no
// readable control looks the same as a volume of 0.
int AudioVolumeControl_GetVolume(AudioVolumeControl*, uint32_t id, bool input) {
  if (id == 0) return 0;
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) return 0;
  float scalar = 0;
  if (!backend->GetControl(id, DirectionOf(input), Control::Volume, 0, &scalar) &&
      !backend->GetControl(id, DirectionOf(input), Control::Volume, 1, &scalar))
    return 0;
  // Rounded: the scalar of a volume set as n / 100 may read back just below n / 100.
  return static_cast<int>(std::lround(scalar * 100.0f));
}

// Does not clamp: the gain functions here limit the volume to 0..100 before they call.
bool AudioVolumeControl_SetVolume(AudioVolumeControl*, uint32_t id, int volume, bool input) {
  AecDebugLog("set Mic#%d volume to %d", static_cast<int>(id), volume);
  if (id == 0) {
    AecDebugLog("Seting Volume for Unknown device");
    return false;
  }
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) return false;
  const Direction direction = DirectionOf(input);
  const float scalar = static_cast<float>(volume) / 100.0f;
  // When element 0 exists it alone decides the result, even if it cannot be set. Otherwise
  // elements 1, 2 and so on are set until one is not settable, and a single success is enough for
  // true.
  if (backend->HasControl(id, direction, Control::Volume, 0)) {
    return backend->IsSettable(id, direction, Control::Volume, 0) &&
           backend->SetControl(id, direction, Control::Volume, 0, scalar);
  }
  bool any = false;
  for (int element = 1; backend->IsSettable(id, direction, Control::Volume, element); ++element) {
    if (!backend->SetControl(id, direction, Control::Volume, element, scalar)) break;
    any = true;
  }
  return any;
}

bool AudioVolumeControl_DetectClipping(AudioVolumeControl* control, const int16_t* samples, int count) {
  if (control->increaseHold > 0) --control->increaseHold;
  // Within the hold after a decrease nothing counts; the window slides on.
  const bool held = control->decreaseHold > 0;
  int clipped = 0;
  // A held call puts 0 into the window, so samples recorded around the last decrease cannot
  // trigger another one.
  if (held) {
    --control->decreaseHold;
  } else {
    for (int i = 0; i < count; ++i)
      if (samples[i] >= kMicClipLevel || samples[i] <= -kMicClipLevel) ++clipped;
  }
  int& oldest = control->clipFrames[control->clipFrameIndex];
  // Replaces the oldest entry's share of the sum with the new count: with a sum of 12, an oldest
  // entry of 5 and 4 new clips, the sum becomes 11, which is just enough to report clipping.
  control->clipCount = std::max(control->clipCount - oldest, 0) + clipped;
  oldest = clipped;
  control->clipFrameIndex = (control->clipFrameIndex + 1) % kClipWindowFrames;
  return !held && control->clipCount > 10;
}

void AudioVolumeControl_ClearClips(AudioVolumeControl* control) {
  control->clipCount = 0;
  std::fill(std::begin(control->clipFrames), std::end(control->clipFrames), 0);
  control->clipFrameIndex = 0;
}

// Returns -1 without a canceller and 1 otherwise, whether or not the gain was raised.
int AudioVolumeControl_IncreaseMicGain(AudioVolumeControl* control, uint32_t id, CAEC* aec, bool speech,
                                       float level) {
  if (aec == nullptr) return -1;
  if (!control->enabled.load()) return 1;
  // After three decreases caused by clipping the gain is no longer raised, which stops it from
  // swinging between too loud and too quiet.
  if (!speech || level <= 500.0f || control->increaseHold != 0 || control->clipDecreaseCount >= 3) return 1;
  const int cur = id != 0 ? AudioVolumeControl_GetVolume(control, id, true) : 0;
  if (cur >= 100) return 1;
  // Steps shrink as the volume grows: 45 goes to 65, 60 to 70, 80 to 85 and 95 to 97; 99 would
  // give 101 and is capped at 100.
  int target = cur < 50 ? cur + 20 : cur < 75 ? cur + 10 : cur < 90 ? cur + 5 : cur + 2;
  if (target > 100) target = 100;
  if (id != 0) {
    AecDebugLog("increase mic volume %d->%d\n", cur, target);
    AudioVolumeControl_SetVolume(control, id, target, true);
    // A device may round the value down, so one more try asks for 5 more: for a target of 70 that
    // reads back as 68, it writes 75.
    if (AudioVolumeControl_GetVolume(control, id, true) < target) {
      target += 5;
      AecDebugLog("failed#%d, try %d", 1, target);
      AudioVolumeControl_SetVolume(control, id, target > 100 ? 100 : target, true);
      AecDebugLog("failed increase mic volume!!!\n");
    }
    ResetAdaptation(aec);
    ++control->raiseCount;
  }
  // From a target of 30 up the next raise waits 250 calls of DetectClipping; below that only 100,
  // so a very quiet microphone comes up faster.
  if (control->increaseHold == 0) control->increaseHold = target >= 30 ? 250 : 100;
  return 1;
}

namespace {

int DecreaseMicGain(AudioVolumeControl* control, uint32_t id, CAEC* aec, bool clip) {
  if (aec == nullptr) return -1;
  if (!control->enabled.load()) return 0;
  if (control->decreaseHold > 0 || control->clipCount < 10) return 0;
  // More clipping means a bigger cut: 10 to 20 clipped samples take off 5, 21 to 50 take off 10
  // and more than 50 take off 15. At a volume of 50 or less the cut is 5 whatever the count, so
  // with 60 clips 80 goes to 65 but 40 only to 35.
  int m = control->clipCount > 50 ? 3 : control->clipCount > 20 ? 2 : 1;
  const int cur = id != 0 ? AudioVolumeControl_GetVolume(control, id, true) : 0;
  // Clipping at a volume of 30 or less is not answered with a further cut.
  if (clip && cur <= 30) return 0;
  if (cur > 1) {
    if (cur <= 50) m = 1;
    int target = cur >= 5 * m ? cur - 5 * m : cur >= 5 ? cur - 5 : (clip ? 0 : cur);
    if (target < 10) target = 10;
    if (id != 0) {
      AecDebugLog("decrease mic volme %d->%d\n", cur, target);
      AudioVolumeControl_SetVolume(control, id, target, true);
      int retries = 0;
      // A device may round up or ignore the write, so up to two more tries go 5 lower each: a
      // target of 65 that still reads 70 is followed by 60 and then 55. These tries may pass below
      // the floor of 10.
      while (AudioVolumeControl_GetVolume(control, id, true) > target && retries < 2) {
        ++retries;
        target -= 5;
        AecDebugLog("failed#%d, try %d\n", retries, target);
        AudioVolumeControl_SetVolume(control, id, target < 0 ? 0 : target, true);
      }
      if (retries == 2) AecDebugLog("failed decrease mic volume!!!\n");
      ResetAdaptation(aec);
    }
    if (clip) ++control->clipDecreaseCount;
    control->decreaseHold = 50;
    // The hold on raising is five times the hold on lowering, so a raise does not quickly undo
    // this cut.
    control->increaseHold = 250;
    AecDebugLog("Decrease mic volume to %d, ClipCount = %d\n", target, control->clipCount);
  }
  return 1;
}

}  // namespace

int AudioVolumeControl_DecreaseMicGain(AudioVolumeControl* control, uint32_t id, CAEC* aec, bool clip) {
  const int result = DecreaseMicGain(control, id, aec, clip);
  // Clears the window even when the gain was left alone, so clips already judged are not counted
  // again in a later call.
  AudioVolumeControl_ClearClips(control);
  return result;
}

// Both parts of a name pair must occur, in this exact case; a device whose name cannot be read
// counts as an ordinary one.
bool AudioVolumeControl_IsHighGainMic(AudioVolumeControl* control, uint32_t id) {
  char name[256] = {};
  if (!AudioDeviceMgr_GetDeviceName(control->deviceMgr, id, name) || name[0] == '\0') return false;
  return (std::strstr(name, "Microsoft") != nullptr && std::strstr(name, "LifeCam") != nullptr) ||
         (std::strstr(name, "BLUE") != nullptr && std::strstr(name, "USB") != nullptr);
}

void AudioVolumeControl_SetInitialMicGain(AudioVolumeControl* control, uint32_t id) {
  if (!control->enabled.load()) return;
  const int gain = AudioVolumeControl_IsHighGainMic(control, id) ? kMicHighGain : kMicDefaultGain;
  AudioVolumeControl_SetVolume(control, id, gain, true);
  // The device may refuse or round the value; reading it back serves only the log, and the caller
  // is not told.
  const int now = AudioVolumeControl_GetVolume(control, id, true);
  if (now == gain)
    AecDebugLog("initialize mic %d volume to: %d\n", static_cast<int>(id), gain);
  else
    AecDebugLog("failed to initialize mic#%d volume to %d. current volume is %d\n", static_cast<int>(id), gain, now);
}
