#include "rfb/Region.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace rfb {

namespace {

struct Span {
  int x1, x2;
};

int SaturatedAdd(int a, int b) {
  const int64_t v = int64_t(a) + b;
  return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Canonical spans (sorted, neither overlapping nor touching) of the sorted spans of a
// union.
void MergeSpans(std::vector<Span>& spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x1 < b.x1; });
  size_t out = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (out > 0 && spans[i].x1 <= spans[out - 1].x2) {
      spans[out - 1].x2 = std::max(spans[out - 1].x2, spans[i].x2);
    } else {
      spans[out++] = spans[i];
    }
  }
  spans.resize(out);
}

void UnionSpans(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
  out.clear();
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const Span next = (j >= b.size() || (i < a.size() && a[i].x1 <= b[j].x1)) ? a[i++] : b[j++];
    if (!out.empty() && next.x1 <= out.back().x2) {
      out.back().x2 = std::max(out.back().x2, next.x2);
    } else {
      out.push_back(next);
    }
  }
}

void IntersectSpans(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
  out.clear();
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int x1 = std::max(a[i].x1, b[j].x1);
    const int x2 = std::min(a[i].x2, b[j].x2);
    if (x1 < x2) out.push_back({x1, x2});
    if (a[i].x2 < b[j].x2) {
      ++i;
    } else {
      ++j;
    }
  }
}

void SubtractSpans(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
  out.clear();
  size_t j = 0;
  for (const Span& span : a) {
    int x1 = span.x1;
    while (j < b.size() && b[j].x2 <= x1) ++j;
    size_t k = j;
    while (k < b.size() && b[k].x1 < span.x2) {
      if (b[k].x1 > x1) out.push_back({x1, b[k].x1});
      x1 = std::max(x1, b[k].x2);
      if (x1 >= span.x2) break;
      ++k;
    }
    if (x1 < span.x2) out.push_back({x1, span.x2});
  }
}

// Appends the band [y1, y2) of spans to boxes, or stretches the last band (starting at
// lastBand) over it when that band ends at y1 with the same spans.
template <class BoxT>
void AppendBand(std::vector<BoxT>& boxes, size_t& lastBand, int y1, int y2, const std::vector<Span>& spans) {
  if (spans.empty()) return;
  const size_t lastCount = boxes.size() - lastBand;
  if (lastCount == spans.size() && boxes[lastBand].y2 == y1) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = boxes[lastBand + i].x1 == spans[i].x1 && boxes[lastBand + i].x2 == spans[i].x2;
    if (same) {
      for (size_t i = lastBand; i < boxes.size(); ++i) boxes[i].y2 = y2;
      return;
    }
  }
  lastBand = boxes.size();
  for (const Span& span : spans) boxes.push_back({span.x1, span.x2, y1, y2});
}

// The end of the band that starts at index i.
template <class BoxT>
size_t BandEnd(const std::vector<BoxT>& boxes, size_t i) {
  size_t e = i;
  while (e < boxes.size() && boxes[e].y1 == boxes[i].y1) ++e;
  return e;
}

template <class BoxT>
void BandSpans(const std::vector<BoxT>& boxes, size_t from, size_t to, std::vector<Span>& spans) {
  spans.clear();
  for (size_t i = from; i < to; ++i) spans.push_back({boxes[i].x1, boxes[i].x2});
}

}  // namespace

Region::Region(const Rect& r) { reset(r); }

void Region::clear() {
  boxes.clear();
  extents = Rect();
}

void Region::reset(const Rect& r) {
  clear();
  if (r.is_empty()) return;
  boxes.push_back({r.tl.x, r.br.x, r.tl.y, r.br.y});
  extents = r;
}

void Region::setExtents() {
  if (boxes.empty()) {
    extents = Rect();
    return;
  }
  int x1 = INT_MAX, x2 = INT_MIN;
  for (const Box& b : boxes) {
    x1 = std::min(x1, b.x1);
    x2 = std::max(x2, b.x2);
  }
  extents = Rect(x1, boxes.front().y1, x2, boxes.back().y2);
}

void Region::translate(const Point& delta) {
  for (Box& b : boxes) {
    b.x1 = SaturatedAdd(b.x1, delta.x);
    b.x2 = SaturatedAdd(b.x2, delta.x);
    b.y1 = SaturatedAdd(b.y1, delta.y);
    b.y2 = SaturatedAdd(b.y2, delta.y);
  }
  // Saturation may flatten boxes at the edge of the range.
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.x1 >= b.x2 || b.y1 >= b.y2; }),
              boxes.end());
  setExtents();
}

void Region::assignRects(const std::vector<Rect>& rects) {
  clear();
  std::vector<int> ys;
  for (const Rect& r : rects) {
    if (r.is_empty()) continue;
    ys.push_back(r.tl.y);
    ys.push_back(r.br.y);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Span> spans;
  size_t lastBand = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    spans.clear();
    for (const Rect& r : rects) {
      if (!r.is_empty() && r.tl.y <= ys[i] && r.br.y >= ys[i + 1]) spans.push_back({r.tl.x, r.br.x});
    }
    MergeSpans(spans);
    AppendBand(boxes, lastBand, ys[i], ys[i + 1], spans);
  }
  setExtents();
}

void Region::combine(const Region& other, Op op) {
  const std::vector<Box>& a = boxes;
  const std::vector<Box>& b = other.boxes;
  std::vector<Box> out;
  out.reserve(a.size() + b.size());
  std::vector<Span> spansA, spansB, result;
  size_t lastBand = 0;
  size_t ia = 0, ib = 0;
  size_t aEnd = BandEnd(a, 0), bEnd = BandEnd(b, 0);
  int y = INT_MAX;
  if (!a.empty()) y = a[0].y1;
  if (!b.empty()) y = std::min(y, b[0].y1);
  while (ia < a.size() || ib < b.size()) {
    // Neither operand has a box at y: move to the next band's top.
    const bool aHere = ia < a.size() && a[ia].y1 <= y;
    const bool bHere = ib < b.size() && b[ib].y1 <= y;
    if (!aHere && !bHere) {
      y = INT_MAX;
      if (ia < a.size()) y = a[ia].y1;
      if (ib < b.size()) y = std::min(y, b[ib].y1);
      continue;
    }
    int yEnd = INT_MAX;
    if (ia < a.size()) yEnd = std::min(yEnd, aHere ? a[ia].y2 : a[ia].y1);
    if (ib < b.size()) yEnd = std::min(yEnd, bHere ? b[ib].y2 : b[ib].y1);
    if (aHere) {
      BandSpans(a, ia, aEnd, spansA);
    } else {
      spansA.clear();
    }
    if (bHere) {
      BandSpans(b, ib, bEnd, spansB);
    } else {
      spansB.clear();
    }
    switch (op) {
      case Op::Union: UnionSpans(spansA, spansB, result); break;
      case Op::Intersect: IntersectSpans(spansA, spansB, result); break;
      case Op::Subtract: SubtractSpans(spansA, spansB, result); break;
    }
    AppendBand(out, lastBand, y, yEnd, result);
    y = yEnd;
    if (aHere && a[ia].y2 <= y) {
      ia = aEnd;
      aEnd = BandEnd(a, ia);
    }
    if (bHere && b[ib].y2 <= y) {
      ib = bEnd;
      bEnd = BandEnd(b, ib);
    }
    // Past the last band of the operand that decides the rest.
    if (op == Op::Intersect && (ia >= a.size() || ib >= b.size())) break;
    if (op == Op::Subtract && ia >= a.size()) break;
  }
  boxes.swap(out);
  setExtents();
}

void Region::assign_union(const Region& r) {
  if (r.boxes.empty()) return;
  // One box that covers the other operand: the result is that box.
  if (boxes.empty() || (r.boxes.size() == 1 && extents.enclosed_by(r.extents))) {
    *this = r;
    return;
  }
  if (boxes.size() == 1 && r.extents.enclosed_by(extents)) return;
  combine(r, Op::Union);
}

void Region::assign_intersect(const Region& r) {
  if (boxes.empty() || r.boxes.empty() || !extents.overlaps(r.extents)) {
    clear();
    return;
  }
  combine(r, Op::Intersect);
}

void Region::assign_subtract(const Region& r) {
  if (boxes.empty() || r.boxes.empty() || !extents.overlaps(r.extents)) return;
  combine(r, Op::Subtract);
}

Region Region::intersect(const Region& r) const {
  Region result(*this);
  result.assign_intersect(r);
  return result;
}

Region Region::unite(const Region& r) const {
  Region result(*this);
  result.assign_union(r);
  return result;
}

Region Region::subtract(const Region& r) const {
  Region result(*this);
  result.assign_subtract(r);
  return result;
}

bool Region::equals(const Region& r) const {
  if (boxes.size() != r.boxes.size()) return false;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& p = boxes[i];
    const Box& q = r.boxes[i];
    if (p.x1 != q.x1 || p.x2 != q.x2 || p.y1 != q.y1 || p.y2 != q.y2) return false;
  }
  return true;
}

bool Region::listRects(std::vector<Rect>* rects, bool left2right, bool topdown, int maxArea) const {
  rects->clear();
  rects->reserve(boxes.size());
  // Band starts, top down.
  std::vector<size_t> bands;
  for (size_t i = 0; i < boxes.size(); i = BandEnd(boxes, i)) bands.push_back(i);
  for (size_t n = 0; n < bands.size(); ++n) {
    const size_t band = topdown ? bands[n] : bands[bands.size() - 1 - n];
    const size_t end = BandEnd(boxes, band);
    for (size_t k = 0; k < end - band; ++k) {
      const Box& b = boxes[left2right ? band + k : end - 1 - k];
      // 64-bit: a box may span the whole int range.
      const int64_t w = int64_t(b.x2) - b.x1;
      if (maxArea <= 0 || w > maxArea) {
        rects->push_back(Rect(b.x1, b.y1, b.x2, b.y2));
        continue;
      }
      const int64_t stripRows = maxArea / w;
      // Strips in the same vertical order as the bands, so a copy never overwrites a
      // strip it still has to read.
      if (topdown) {
        for (int64_t y = b.y1; y < b.y2;) {
          const int64_t next = std::min<int64_t>(y + stripRows, b.y2);
          rects->push_back(Rect(b.x1, int(y), b.x2, int(next)));
          y = next;
        }
      } else {
        for (int64_t y = b.y2; y > b.y1;) {
          const int64_t next = std::max<int64_t>(y - stripRows, b.y1);
          rects->push_back(Rect(b.x1, int(next), b.x2, int(y)));
          y = next;
        }
      }
    }
  }
  return !rects->empty();
}

}  // namespace rfb
