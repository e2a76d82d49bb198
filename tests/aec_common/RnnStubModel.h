#pragma once
// A stub model for the recurrent-network suppressor whose band gains are known: every
// layer is zero except the denoise layer, whose units settle at 127/256 within a few
// frames, and the output layer, which turns that into a chosen gain on each band.
#include <algorithm>
#include <cmath>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"

namespace rnnstub {

struct StubModel {
  std::vector<int8_t> store;
  RnnModel model{};

  // The weight sum W over the settled units whose sigmoid is nearest the gain.
  static int WeightSumFor(float gain) {
    const float unit = 127.0f / 256.0f;
    int best = 0;
    float bestError = 2.0f;
    for (int w = -128 * RNN_DENOISE_UNITS; w <= 127 * RNN_DENOISE_UNITS; ++w) {
      const float error = std::fabs(SigmoidFast(float(w) * unit) - gain);
      if (error < bestError) {
        bestError = error;
        best = w;
      }
    }
    return best;
  }

  // gain 0 and 1 give the extremes the int8 weights can reach.
  static StubModel Constant(float gain, bool liveStates = false) {
    float gains[RNN_BANDS];
    std::fill(gains, gains + RNN_BANDS, gain);
    return Bands(gains, liveStates);
  }

  // Band b answers gains[b]. With liveStates the input layer and the voice and noise
  // layers also follow the features, so their states move whenever the network runs;
  // the gains stay as chosen, as the denoise layer still takes no input.
  static StubModel Bands(const float* gains, bool liveStates = false) {
    StubModel stub;
    const size_t sizes[] = {24, 42 * 24, 72, 24 * 72, 24 * 72, 1, 24, 144, 90 * 144, 48 * 144,
                            288, 114 * 288, 96 * 288, 22, 96 * 22};
    size_t total = 0;
    for (size_t s : sizes) total += s;
    stub.store.assign(total, 0);
    int8_t* at = stub.store.data();
    int8_t* blocks[15];
    for (int i = 0; i < 15; ++i) {
      blocks[i] = at;
      at += sizes[i];
    }
    // Denoise layer: update gate sigmoid(-0.5), candidate ReLU(127/256).
    for (int i = 0; i < RNN_DENOISE_UNITS; ++i) {
      blocks[10][i] = -128;
      blocks[10][2 * RNN_DENOISE_UNITS + i] = 127;
    }
    if (liveStates) {
      for (int block : {1, 3, 8})
        for (size_t i = 0; i < sizes[block]; ++i) blocks[block][i] = int8_t(int(i * 37 % 65) - 32);
    }
    for (int band = 0; band < RNN_BANDS; ++band) {
      int left = WeightSumFor(gains[band]);
      for (int j = 0; j < RNN_DENOISE_UNITS; ++j) {
        const int w = left < -128 ? -128 : left > 127 ? 127 : left;
        blocks[14][j * RNN_BANDS + band] = int8_t(w);
        left -= w;
      }
    }
    stub.model = {
        {blocks[0], blocks[1], 42, 24, RNN_ACT_TANH},
        {blocks[2], blocks[3], blocks[4], 24, 24, RNN_ACT_RELU},
        {blocks[5], blocks[6], 24, 1, RNN_ACT_SIGMOID},
        {blocks[7], blocks[8], blocks[9], 90, 48, RNN_ACT_RELU},
        {blocks[10], blocks[11], blocks[12], 114, 96, RNN_ACT_RELU},
        {blocks[13], blocks[14], 96, 22, RNN_ACT_SIGMOID},
    };
    return stub;
  }
};

}  // namespace rnnstub
