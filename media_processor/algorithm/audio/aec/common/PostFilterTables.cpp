/*
 * Constant bin ranges and gain slopes that PostFilter_Apply looks up by band.
 */
#include "media_processor/algorithm/audio/aec/common/PostFilterTables.h"

const int GainBandEdges[GAIN_BANDS] = {20, 80, 160, 320, 960};

const GainProfileRow SoftGainProfile[GAIN_BANDS] = {
    {0.023809524f, 0, 21.0f}, {0.023809524f, 16, 21.0f}, {0.023809524f, 32, 21.0f},
    {0.023809524f, 64, 21.0f}, {0.023809524f, 64, 21.0f}};

// At the reference the slope adds 0.65, taking a floor of 0.35 to 1: 81 x 0.0080247 or 41 x
// 0.0158537.
const GainProfileRow HardGainProfile[GAIN_BANDS] = {
    {0.0080246916f, 0, 81.0f}, {0.0080246916f, 16, 81.0f}, {0.015853658f, 32, 41.0f},
    {0.015853658f, 64, 41.0f}, {0.015853658f, 64, 41.0f}};
