/*
 * Create reduces the two rates to lowest terms and looks the ratio up in a table whose row index
 * becomes the Kind. That Kind settles which one of three converter states is allocated and which
 * function Run calls. Convert feeds Run a signal in whole blocks and joins the results, and the
 * destructor frees the state that was made.
 */
#include "tools/aectool/ResamplePath.h"

#include <numeric>

#include "media_processor/algorithm/audio/aec/common/PolyphaseResampler.h"
#include "media_processor/algorithm/audio/aec/common/Rate441To48.h"
#include "media_processor/algorithm/audio/aec/common/Resampler2x4x.h"

namespace {

struct PathEntry {
  int from, to;  // reduced ratio
  int block;
  const char* name;
};

}  // namespace

std::unique_ptr<ResamplePath> ResamplePath::Create(int fromRate, int toRate, std::string* error) {
  if (fromRate <= 0 || toRate <= 0) {
    *error = "rates must be positive";
    return nullptr;
  }
  const int common = std::gcd(fromRate, toRate);
  const int from = fromRate / common, to = toRate / common;
  // The row index is cast to Kind, so rows must stay in the enum's order. The index also picks the
  // state to allocate: rows 0 to 3, 4 to 9, and the last two. For example 48000 to 8000 has a
  // common divisor of 8000, giving 6:1, row 9, Down6. Equal rates reduce to 1:1 and match no row.
  static const PathEntry kEntries[] = {
      {1, 4, 4, "up4"},       {1, 2, 8, "up2"},       {4, 1, 16, "down4"},      {2, 1, 16, "down2"},
      {1, 6, 1, "x6"},        {1, 3, 2, "x3"},        {2, 3, 4, "x3/2"},        {3, 2, 6, "x2/3"},
      {3, 1, 12, "/3"},       {6, 1, 12, "/6"},       {147, 160, 147, "44.1>48"}, {160, 147, 160, "48>44.1"},
  };
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    const PathEntry& e = kEntries[i];
    if (e.from != from || e.to != to) continue;
    // The constructor is private, so std::make_unique could not reach it. The output side of the
    // ratio goes first: for 3:2, six inputs give 6 * 2 / 3 = 4 outputs.
    std::unique_ptr<ResamplePath> path(new ResamplePath(static_cast<Kind>(i), e.block, e.to, e.from, e.name));
    bool ok = true;
    if (i < 4) ok = (path->m_twoFour = Resampler2x4x_Create()) != nullptr;
    else if (i < 10) ok = (path->m_three = PolyphaseResampler_Create()) != nullptr;
    else ok = (path->m_history = Rate441To48_Create()) != nullptr;
    // Returning here destroys the half-built path, whose destructor skips the pointers that are
    // still null.
    if (!ok) {
      *error = "out of memory";
      return nullptr;
    }
    return path;
  }
  *error = "no converter for " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz";
  return nullptr;
}

ResamplePath::ResamplePath(Kind kind, int block, int outNum, int outDen, const char* name)
    : m_kind(kind), m_block(block), m_outNum(outNum), m_outDen(outDen), m_name(name) {}

ResamplePath::~ResamplePath() {
  if (m_twoFour) Resampler2x4x_Free(m_twoFour);
  if (m_three) PolyphaseResampler_Free(m_three);
  if (m_history) Rate441To48_Free(m_history);
}

// The caller provides room in out for count * m_outNum / m_outDen samples.
int ResamplePath::Run(const int16_t* in, int count, int16_t* out) {
  switch (m_kind) {
    case Kind::Up4: return Resampler2x4x_Up4(m_twoFour, in, count, out);
    case Kind::Up2: return Resampler2x4x_Up2(m_twoFour, in, count, out);
    case Kind::Down4: return Resampler2x4x_Down4(m_twoFour, in, count, out);
    case Kind::Down2: return Resampler2x4x_Down2(m_twoFour, in, count, out);
    case Kind::Up6: return Resample_8kTo48k(m_three, in, count, out);
    case Kind::Up3: return Resample_16kTo48k(m_three, in, count, out);
    case Kind::Up3Over2: return Resample_32kTo48k(m_three, in, count, out);
    case Kind::Down3Over2: return Resample_48kTo32k(m_three, in, count, out);
    case Kind::Down3: return Resample_48kTo16k(m_three, in, count, out);
    case Kind::Down6: return Resample_48kTo8k(m_three, in, count, out);
    case Kind::Up441: return Rate441To48(m_history, in, count, out);
    case Kind::Down441: return Rate48To441(m_history, in, count, out);
  }
  return 0;
}

std::vector<int16_t> ResamplePath::Convert(const std::vector<int16_t>& in) {
  // Pieces of whole blocks no longer than 960 samples, the most a 44.1 kHz history takes.
  const int piece = 960 / m_block * m_block;
  // With a block of 147 a piece is 882. For 2000 inputs, 1911 are usable, taken as 882, 882 and
  // 147, with room for 2080 outputs.
  const int usable = static_cast<int>(in.size()) / m_block * m_block;
  std::vector<int16_t> out(static_cast<size_t>(usable) * m_outNum / m_outDen);
  int written = 0;
  for (int done = 0; done < usable; done += piece) {
    const int n = std::min(piece, usable - done);
    written += Run(in.data() + done, n, out.data() + written);
  }
  out.resize(written);
  return out;
}
