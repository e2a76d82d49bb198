#include "multiwhiteboard/WBStrokeSplit.h"

#include <sstream>

#include "multiwhiteboard/WBGraphicsObjXml.h"

namespace multiwhiteboard {

namespace {

std::unique_ptr<WBLineGraphics> Piece(const WBLineGraphics& stroke, size_t from, size_t count) {
  std::unique_ptr<WBLineGraphics> piece(static_cast<WBLineGraphics*>(CreateWBGraphicsObj(stroke.m_obj_type)));
  if (piece == nullptr) piece = std::make_unique<WBLineGraphics>();
  const uint32_t id = piece->m_id;
  CopyWBGraphicsObj(piece.get(), &stroke);
  piece->m_id = id;
  piece->m_point.assign(stroke.m_point.begin() + static_cast<ptrdiff_t>(from),
                        stroke.m_point.begin() + static_cast<ptrdiff_t>(from + count));
  return piece;
}

}  // namespace

size_t WBObjXmlSize(const WBGraphicsObj& obj) {
  auto e = WriteWBGraphicsObjXml(&obj);
  if (e == nullptr) return 0;
  std::ostringstream os;
  os << *e;
  return os.str().size();
}

std::vector<std::unique_ptr<WBGraphicsObj>> SplitWBStroke(const WBGraphicsObj& stroke, size_t maxXmlBytes) {
  std::vector<std::unique_ptr<WBGraphicsObj>> out;
  const auto* line = dynamic_cast<const WBLineGraphics*>(&stroke);
  if (line == nullptr || WBObjFamilyOf(stroke.m_obj_type) != WBObjFamily::Line) return out;
  const size_t whole = WBObjXmlSize(stroke);
  if (whole == 0) return out;
  const size_t n = line->m_point.size();
  size_t from = 0;
  while (from + 1 < n) {
    // The most points from `from` on that fit, found by halving: sizes grow with count.
    size_t lo = 2, hi = n - from;
    auto fits = [&](size_t count) { return WBObjXmlSize(*Piece(*line, from, count)) <= maxXmlBytes; };
    if (!fits(lo)) return {};
    while (lo < hi) {
      const size_t mid = lo + (hi - lo + 1) / 2;
      if (fits(mid)) lo = mid; else hi = mid - 1;
    }
    auto piece = Piece(*line, from, lo);
    if (out.empty()) piece->m_id = stroke.m_id;
    out.push_back(std::move(piece));
    from += lo - 1;  // the next piece starts where this one ends
  }
  return out;
}

}  // namespace multiwhiteboard
