#pragma once
// One of the SDK's fixed-point converters picked by its two rates, fed a whole signal in
// the blocks the converter takes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ResamplePath {
 public:
  // Null (with the reason in `error`) for a pair of rates no single converter serves:
  // ratios 1:2, 1:4, 2:1, 4:1, 1:3, 1:6, 2:3, 3:1, 3:2, 6:1, 147:160 and 160:147.
  static std::unique_ptr<ResamplePath> Create(int fromRate, int toRate, std::string* error);
  ~ResamplePath();
  ResamplePath(const ResamplePath&) = delete;
  ResamplePath& operator=(const ResamplePath&) = delete;

  // Converts the next part of the signal; inputs past the last whole block are dropped.
  std::vector<int16_t> Convert(const std::vector<int16_t>& in);
  // One call of the converter on `count` inputs; the samples written.
  int Run(const int16_t* in, int count, int16_t* out);
  // Inputs per converter block.
  int Block() const { return m_block; }
  const char* Name() const { return m_name; }

 private:
  enum class Kind { Up4, Up2, Down4, Down2, Up6, Up3, Up3Over2, Down3Over2, Down3, Down6, Up441, Down441 };
  ResamplePath(Kind kind, int block, int outNum, int outDen, const char* name);

  Kind m_kind;
  int m_block;
  int m_outNum, m_outDen;  // outputs per input
  const char* m_name;
  struct Resampler2x4x* m_twoFour = nullptr;
  struct PolyphaseResampler* m_three = nullptr;
  int16_t* m_history = nullptr;
};
