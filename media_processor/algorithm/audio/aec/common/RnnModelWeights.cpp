// The suppressor's weights: train_denoise_weights.py replaces this file with its trained
// tables. Until then every weight is zero (every band gain 0.5).
#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"

namespace {
// Dense layers hold one bias per output and inputs * outputs weights, here 42 * 24.
const int8_t kInputDenseBias[24] = {};
const int8_t kInputDenseWeights[42 * 24] = {};
// Recurrent layers hold three sets of values per unit, hence 72 = 3 * 24 biases, and 24 * 72
// weights for the 24 inputs.
const int8_t kVadGruBias[72] = {};
const int8_t kVadGruInput[24 * 72] = {};
const int8_t kVadGruRecurrent[24 * 72] = {};
const int8_t kVadOutputBias[1] = {};
const int8_t kVadOutputWeights[24] = {};
const int8_t kNoiseGruBias[144] = {};
// 90 inputs feed 48 units: 90 * (3 * 48).
const int8_t kNoiseGruInput[90 * 144] = {};
const int8_t kNoiseGruRecurrent[48 * 144] = {};
const int8_t kDenoiseGruBias[288] = {};
const int8_t kDenoiseGruInput[114 * 288] = {};
const int8_t kDenoiseGruRecurrent[96 * 288] = {};
const int8_t kDenoiseOutputBias[22] = {};
const int8_t kDenoiseOutputWeights[96 * 22] = {};
}  // namespace

// Each row passes plain pointers, so the sizes beside them must agree with the array dimensions
// above; the compiler does not check this.
const RnnModel kRnnDefaultModel = {
    {kInputDenseBias, kInputDenseWeights, 42, 24, RNN_ACT_TANH},
    {kVadGruBias, kVadGruInput, kVadGruRecurrent, 24, 24, RNN_ACT_RELU},
    {kVadOutputBias, kVadOutputWeights, 24, 1, RNN_ACT_SIGMOID},
    {kNoiseGruBias, kNoiseGruInput, kNoiseGruRecurrent, 90, 48, RNN_ACT_RELU},
    {kDenoiseGruBias, kDenoiseGruInput, kDenoiseGruRecurrent, 114, 96, RNN_ACT_RELU},
    {kDenoiseOutputBias, kDenoiseOutputWeights, 96, 22, RNN_ACT_SIGMOID},
};
