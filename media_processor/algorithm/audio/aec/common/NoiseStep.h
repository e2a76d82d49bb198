#pragma once
// The echo canceller's noise step for one channel: a minimum tracker of the frame energy
// holds the noise estimate still for ten frames after a loud frame, then the per-bin
// noise estimate and its gain tables are updated. Runs on the frame pipeline's thread.
#include "media_processor/algorithm/audio/aec/common/MinTracker.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"

// track: the channel's tracker (window 100, start 2e12, floor 1000, rate 0.25), whose
// Hold is the freeze count. power: the frame's 960 bin powers; energy: its frame energy.
void NoiseStep(const float* power, MinTracker* track, NoisePSDState* noisePsd, NoiseFloorState* noiseFloor,
               float energy);
// The tracker set-up the noise step expects.
void NoiseStep_InitTracker(MinTracker* track);
