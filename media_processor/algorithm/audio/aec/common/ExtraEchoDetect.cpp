/*
 * Builds the detector record around a list of queued frames and takes both down again, with
 * frameCount as the link between them: whoever queues a frame must keep it in step, because
 * teardown trusts the count and not the list's length.
 */
#include "media_processor/algorithm/audio/aec/common/ExtraEchoDetect.h"

#include <cstdlib>
#include <new>

#include "media_processor/audio_device/AecDebugLog.h"

int32_t ExtraEchoGain_Init(int32_t sampleRate, ExtraEchoGain* gain) {
  gain->gain = 1.0f;
  gain->sampleRate = sampleRate;
  return sampleRate == 16000 || sampleRate == 32000 || sampleRate == 48000;
}

ExtraEchoDetect* ExtraEchoDetect_Create() {
  // The list is made first, so a failure here leaves nothing to undo.
  _LIST* frames = List_Create();
  if (frames == nullptr) return nullptr;
  auto* detector = new (std::nothrow) ExtraEchoDetect{};
  if (detector == nullptr) {
    List_Destroy(frames);
    return nullptr;
  }
  ExtraEchoGain_Init(48000, &detector->gain);
  FarEndEchoDetect_Init(48000, &detector->detect);
  detector->frames = frames;
  return detector;
}

int32_t ExtraEchoDetect_Destroy(ExtraEchoDetect* detector) {
  if (detector == nullptr) return 0;
  int32_t freed = 0;
  for (int32_t n = 0; n < detector->frameCount; ++n) {
    ListNode* node = detector->frames->RemoveHead(detector->frames);
    if (node == nullptr) {
      AecDebugLog("pFrameOutList can not delete buffer\n");
      continue;
    }
    // The buffer goes before its node, which holds the pointer to it.
    std::free(node->data);
    List_FreeNode(node);
    ++freed;
  }
  List_Destroy(detector->frames);
  delete detector;
  return freed;
}
