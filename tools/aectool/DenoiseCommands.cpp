/*
 * Drives the recurrent-network noise suppressor from files in three ways: denoising a WAV, writing
 * training features and targets, and printing the pitch analysis. RunDenoise dispatches on its
 * first argument: --features hands over to RunDenoiseFeatures, while --tables first loads the
 * model through ReadTableFile. Each path creates its own state and passes frames through it in
 * order, because the state carries history between frames. Partial last frames are padded for
 * denoising but dropped for features and pitch.
 */
#include "tools/aectool/DenoiseCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"
#include "media_processor/algorithm/audio/aec/common/RnnPitchAnalysis.h"
#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"
#include "tools/aectool/Wav.h"
#include "tools/aectool/WavInput.h"

namespace aectool {
namespace {

constexpr uint32_t kDenoiseRate = 48000;

// Speech energy summed over the bands above which a frame counts as voiced (some -64 dBFS).
constexpr float kFeatureVoiceEnergy = 100.0f;
// With the 42 features and 22 bands named in the usage text, this is 66 floats, or 264 bytes per
// record.
constexpr int kFeatureRecord = RNN_FEATURES + RNN_BANDS + 2;

// The suppressor's features of speech + noise per 480 samples, with the training targets:
// per band sqrt(E_speech / E_mix) clipped to 0..1, voice activity, and whether the frame
// is silent (the network does not run then). Records of kFeatureRecord floats, native order.
int RunDenoiseFeatures(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: aectool denoise --features speech.wav noise.wav out.f32\n"
                 "  writes per 480 samples of speech + noise (48 kHz mono) 42 features, 22 band\n"
                 "  gains sqrt(E_speech/E_mix) clipped to 0..1, voice activity and a silence flag\n"
                 "  as float32 records\n");
    return 2;
  }
  WavAudio speech, noise;
  if (!ReadMonoWav(argv[0], kDenoiseRate, &speech) || !ReadMonoWav(argv[1], kDenoiseRate, &noise)) return 1;
  // Mixture and clean speech get separate states, since each keeps its own filter memory and
  // history; sharing one would blend the two signals.
  RnnState* mixState = RnnState_Create();
  RnnState* speechState = RnnState_Create();
  std::FILE* out = std::fopen(argv[2], "wb");
  int status = 0;
  // A failed setup only sets status, which keeps the loop from running and lets the shared cleanup
  // below release whatever was obtained.
  if (mixState == nullptr || speechState == nullptr || out == nullptr) {
    std::fprintf(stderr, "aectool: cannot set up the feature extraction or open %s\n", argv[2]);
    status = 1;
  }
  // The shorter file sets the length, and a last piece below RNN_FRAME samples is left out.
  const size_t length = std::min(speech.samples.size(), noise.samples.size());
  float mix[RNN_FRAME], clean[RNN_FRAME], filtered[RNN_FRAME], record[kFeatureRecord];
  for (size_t at = 0; status == 0 && at + RNN_FRAME <= length; at += RNN_FRAME) {
    for (int n = 0; n < RNN_FRAME; ++n) {
      clean[n] = float(speech.samples[at + size_t(n)]);
      // The sum stays in float, so loud passages can exceed the 16-bit range without being
      // clipped.
      mix[n] = clean[n] + float(noise.samples[at + size_t(n)]);
    }
    // Both signals pass through the same scratch buffer in turn. The results needed later,
    // features and Ex, are read from the states and not from the buffer.
    HighPassBiquad(filtered, mixState->highPassMemory, mix, RNN_FRAME);
    const int silent = compute_frame_features(mixState, filtered);
    HighPassBiquad(filtered, speechState->highPassMemory, clean, RNN_FRAME);
    compute_frame_features(speechState, filtered);
    std::copy(mixState->features, mixState->features + RNN_FEATURES, record);
    float speechEnergy = 0.0f;
    for (int i = 0; i < RNN_BANDS; ++i) {
      // The small constant keeps the division finite when a band of the mixture is empty. Band
      // energies of 25 for speech and 100 for the mixture give a ratio of 0.25 and a gain target
      // of 0.5. Where the noise partly cancels the speech, the ratio can pass 1 and is capped.
      const float ratio = speechState->Ex[i] / (1e-3f + mixState->Ex[i]);
      record[RNN_FEATURES + i] = std::min(1.0f, std::sqrt(std::max(0.0f, ratio)));
      speechEnergy += speechState->Ex[i];
    }
    record[RNN_FEATURES + RNN_BANDS] = speechEnergy > kFeatureVoiceEnergy ? 1.0f : 0.0f;
    record[RNN_FEATURES + RNN_BANDS + 1] = float(silent);
    if (std::fwrite(record, sizeof(record), 1, out) != 1) {
      std::fprintf(stderr, "aectool: cannot write %s\n", argv[2]);
      status = 1;
    }
  }
  // The file is closed even after an earlier failure, but a close error is reported only if
  // nothing was reported before. Buffered records may reach the disk only here, so the result of
  // fclose counts.
  if (out != nullptr && std::fclose(out) != 0 && status == 0) {
    std::fprintf(stderr, "aectool: cannot write %s\n", argv[2]);
    status = 1;
  }
  RnnState_Destroy(mixState);
  RnnState_Destroy(speechState);
  return status;
}

// Model tables read from a file: every layer's bias then weights (recurrent layers: bias,
// input weights, recurrent weights), int8, layer by layer in RnnModel's order.
struct TableFile {
  // The layers in model point into this buffer. It must outlive whatever uses the model and must
  // not be reallocated, and a copied TableFile would still point into the first one's bytes.
  std::vector<int8_t> bytes;
  RnnModel model;
};

// One bias per output plus one weight per input and output: 4 inputs and 3 outputs take 3 + 12 =
// 15 bytes.
size_t DenseBytes(int inputs, int outputs) { return size_t(outputs) * size_t(1 + inputs); }
// Three sets of bias, input weights and recurrent weights: 4 inputs and 2 outputs take 6 + 24 + 12
// = 42 bytes.
size_t GruBytes(int inputs, int outputs) { return size_t(3 * outputs) * size_t(1 + inputs + outputs); }

constexpr int kNoiseInputs = RNN_DENSE_UNITS + RNN_VAD_UNITS + RNN_FEATURES;
constexpr int kDenoiseInputs = RNN_VAD_UNITS + RNN_NOISE_UNITS + RNN_FEATURES;

// Has to name the same layers and sizes as the assignments at the end of ReadTableFile, or the
// pointers taken there would not match the checked size.
size_t TableFileBytes() {
  return DenseBytes(RNN_FEATURES, RNN_DENSE_UNITS) + GruBytes(RNN_DENSE_UNITS, RNN_VAD_UNITS) +
         DenseBytes(RNN_VAD_UNITS, 1) + GruBytes(kNoiseInputs, RNN_NOISE_UNITS) +
         GruBytes(kDenoiseInputs, RNN_DENOISE_UNITS) + DenseBytes(RNN_DENOISE_UNITS, RNN_BANDS);
}

bool ReadTableFile(const char* path, TableFile* file) {
  const size_t expected = TableFileBytes();
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "aectool: cannot open %s\n", path);
    return false;
  }
  // One byte more than expected is read, so a longer file is told from a whole one.
  file->bytes.assign(expected + 1, 0);
  const size_t got = std::fread(file->bytes.data(), 1, expected + 1, in);
  // The error state has to be read before fclose, after which the stream can no longer be asked.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "aectool: cannot read %s\n", path);
    return false;
  }
  if (got != expected) {
    std::fprintf(stderr, "aectool: %s holds %s%zu bytes; the model's layers take %zu\n", path,
                 got > expected ? "more than " : "", got > expected ? expected : got, expected);
    return false;
  }
  // Drops the extra probe byte. Pointers are taken only after this, when the buffer has its final
  // size.
  file->bytes.resize(expected);
  const int8_t* at = file->bytes.data();
  // Hands out the next count bytes and moves the cursor on, so the order of calls is the file
  // layout. Swapping two calls would still use up the same number of bytes, and the size check
  // could not notice the mixed-up tables.
  auto take = [&at](size_t count) {
    const int8_t* table = at;
    at += count;
    return table;
  };
  auto dense = [&take](int inputs, int outputs, int32_t activation) {
    const int8_t* bias = take(size_t(outputs));
    return RnnDenseLayer{bias, take(size_t(inputs) * size_t(outputs)), inputs, outputs, activation};
  };
  auto gru = [&take](int inputs, int outputs) {
    const int8_t* bias = take(size_t(3 * outputs));
    const int8_t* input = take(size_t(inputs) * size_t(3 * outputs));
    return RnnGruLayer{bias, input, take(size_t(outputs) * size_t(3 * outputs)), inputs, outputs, RNN_ACT_RELU};
  };
  file->model.inputDense = dense(RNN_FEATURES, RNN_DENSE_UNITS, RNN_ACT_TANH);
  file->model.vadGru = gru(RNN_DENSE_UNITS, RNN_VAD_UNITS);
  file->model.vadOutput = dense(RNN_VAD_UNITS, 1, RNN_ACT_SIGMOID);
  file->model.noiseGru = gru(kNoiseInputs, RNN_NOISE_UNITS);
  file->model.denoiseGru = gru(kDenoiseInputs, RNN_DENOISE_UNITS);
  file->model.denoiseOutput = dense(RNN_DENOISE_UNITS, RNN_BANDS, RNN_ACT_SIGMOID);
  return true;
}

}  // namespace

int RunDenoise(int argc, char** argv) {
  if (argc >= 1 && std::string(argv[0]) == "--features") return RunDenoiseFeatures(argc - 1, argv + 1);
  // Declared at function level because the suppressor is created with a pointer to tables.model
  // and runs until RnnDenoise_Destroy.
  TableFile tables;
  const bool ownTables = argc == 4 && std::string(argv[0]) == "--tables";
  if (ownTables) {
    if (!ReadTableFile(argv[1], &tables)) return 1;
    argc -= 2;
    argv += 2;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: aectool denoise [--tables FILE] in.wav out.wav\n"
                 "       aectool denoise --features speech.wav noise.wav out.f32\n"
                 "  runs the capture path's noise suppressor on a 48 kHz mono file; --tables takes\n"
                 "  the model's int8 tables from FILE, as the trainer writes them, for %zu bytes\n",
                 TableFileBytes());
    return 2;
  }
  WavAudio audio;
  if (!ReadMonoWav(argv[0], kDenoiseRate, &audio)) return 1;
  RnnDenoiseState* state = RnnDenoise_Create(ownTables ? &tables.model : nullptr);
  if (state == nullptr) {
    std::fprintf(stderr, "aectool: the noise suppressor could not be set up\n");
    return 1;
  }
  const size_t length = audio.samples.size();
  // Rounds up to whole frames with zeros: with 960-sample frames, 1000 samples become 1920. The
  // resize after the loop restores the first length.
  audio.samples.resize((length + RNN_PITCH_FRAME - 1) / RNN_PITCH_FRAME * RNN_PITCH_FRAME);
  // Each frame is denoised in place; the size argument is in bytes, two per sample.
  for (size_t at = 0; at < audio.samples.size(); at += RNN_PITCH_FRAME)
    RnnDenoiseFrame(state, &audio.samples[at], RNN_PITCH_FRAME * 2, &audio.samples[at]);
  RnnDenoise_Destroy(state);
  audio.samples.resize(length);
  std::string error;
  if (!WriteWav(argv[1], audio, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int RunPitch(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: aectool pitch in.wav\n"
                 "  prints the noise suppressor's pitch period (48 kHz samples) and gain per\n"
                 "  960-sample frame of a 48 kHz mono file as CSV\n");
    return 2;
  }
  WavAudio audio;
  if (!ReadMonoWav(argv[0], kDenoiseRate, &audio)) return 1;
  // One analysis serves the whole file, so a frame's period and gain can depend on the frames
  // before it.
  RnnPitchAnalysis analysis;
  RnnPitchAnalysis_Init(&analysis);
  float frame[RNN_PITCH_FRAME];
  std::printf("frame,period,gain\n");
  for (size_t at = 0, index = 0; at + RNN_PITCH_FRAME <= audio.samples.size(); at += RNN_PITCH_FRAME, ++index) {
    for (int n = 0; n < RNN_PITCH_FRAME; ++n) frame[n] = float(audio.samples[at + size_t(n)]);
    RnnPitchAnalysis_Frame(frame, &analysis);
    std::printf("%zu,%d,%.4f\n", index, analysis.period, double(analysis.gain));
  }
  return 0;
}

}  // namespace aectool
