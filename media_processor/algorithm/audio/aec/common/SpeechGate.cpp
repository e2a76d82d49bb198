/*
 * Buffers the 480-sample halves and runs the detectors whenever 640 samples are waiting, which is
 * three calls out of four. LookBack still runs on each enabled call and reuses the last flags when
 * nothing was analysed. While the gate is disabled, its state stays frozen.
 */
#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"

#include <cstring>

namespace {

constexpr int kGateSpan = 640;  // buffered samples that make one analysed block

}  // namespace

void SpeechGate_Init(SpeechGate* gate) {
  std::memset(gate, 0, sizeof(*gate));
  DetectStrongSpeech_Init(48000, &gate->detector);
  fader_Init(48000, &gate->fader);
  TonalDetectorFx_Init(&gate->tonal);
  gate->initialised = 1;
}

void SpeechGate_SetEnable(SpeechGate* gate, int32_t on) { gate->enabled = on; }

void SpeechGate_Process(SpeechGate* gate, int16_t* out, const int16_t* comfort) {
  if (!gate->initialised || !gate->enabled) return;
  std::memcpy(gate->buffer + gate->bufferFill, out, sizeof(int16_t) * SPEECH_GATE_HALF);
  gate->bufferFill += SPEECH_GATE_HALF;
  // The fill after appending runs 480, 960, 800, 640, so the 960-sample buffer just suffices.
  // DetectStrongSpeech must precede the tonal detector, which takes its onsetHold.
  if (gate->bufferFill >= kGateSpan) {
    int16_t block[STRONG_SPEECH_BLOCK];
    for (int j = 0; j < STRONG_SPEECH_BLOCK; ++j) block[j] = gate->buffer[int(j * 1.333333 + 0.5)];
    gate->bufferFill -= kGateSpan;
    std::memmove(gate->buffer, gate->buffer + kGateSpan, sizeof(int16_t) * size_t(gate->bufferFill));
    DetectStrongSpeech(block, &gate->detector);
    int16_t low[TONAL_FX_FRAME];
    Decimate8k(48000, block, low, gate->decimatorHistory);
    TonalDetectorFx_Process(&gate->tonal, low, &gate->tonalResult, gate->detector.onsetHold, TONAL_FX_FRAME);
  }
  LookBack(out, comfort, gate->tonalResult.weak, gate->tonalResult.strong, &gate->runs, &gate->detector,
           &gate->fader);
}
