#include "platform/appkit/LayoutSolver.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSView.h"

namespace {

using A = NSLayoutAttribute;

bool IsX(A a) { return a == A::kLeft || a == A::kRight || a == A::kWidth || a == A::kCenterX; }

// One axis of a view: low edge, high edge, size, centre; known once two are set.
struct Axis {
  std::optional<double> low, high, size, center;
  int count() const { return low.has_value() + high.has_value() + size.has_value() + center.has_value(); }
  bool solved() const { return count() >= 2; }
  void complete() {
    if (!solved()) return;
    if (low && high) size = *high - *low;
    if (low && size) high = *low + *size;
    if (high && size) low = *high - *size;
    if (center && size) low = *center - *size / 2, high = *center + *size / 2;
    if (center && low) size = 2 * (*center - *low), high = *low + *size;
    if (center && high) size = 2 * (*high - *center), low = *high - *size;
    center = *low + *size / 2;
  }
  std::optional<double>& slot(A a) {
    switch (a) {
      case A::kLeft:
      case A::kTop: return low;
      case A::kRight:
      case A::kBottom: return high;
      case A::kWidth:
      case A::kHeight: return size;
      default: return center;
    }
  }
};

struct State {
  Axis x, y;
  Axis& axis(A a) { return IsX(a) ? x : y; }
};

class Solver {
 public:
  explicit Solver(NSView& container) : m_container(container) {}

  void Run() {
    std::vector<std::shared_ptr<NSLayoutConstraint>> all(m_container.constraints());
    for (const auto& sub : m_container.subviews()) {
      if (!sub->translatesAutoresizingMaskIntoConstraints()) m_states[sub.get()];
      all.insert(all.end(), sub->constraints().begin(), sub->constraints().end());
    }
    if (m_states.empty()) return;
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->priority > b->priority; });
    ApplyEqualities(all);
    for (const auto& sub : m_container.subviews()) FillOpenAxes(*sub);
    ApplyInequalities(all);
    for (const auto& sub : m_container.subviews()) SetFrame(*sub);
  }

 private:
  std::optional<double> Value(const NSView* view, A a) {
    if (!view || a == A::kNone) return std::nullopt;
    auto found = m_states.find(view);
    if (found != m_states.end()) {
      Axis& axis = found->second.axis(a);
      if (!axis.solved()) return axis.slot(a);
      axis.complete();
      return axis.slot(a);
    }
    const NSRect b = m_container.bounds();
    NSRect r;
    if (view == &m_container) {
      r = NSMakeRect(0, 0, b.size.width, b.size.height);
    } else {
      const NSRect f = view->convertRectToView(view->bounds(), &m_container);
      const double top = m_container.isFlipped() ? f.minY() - b.minY() : b.maxY() - f.maxY();
      r = NSMakeRect(f.minX() - b.minX(), top, f.size.width, f.size.height);
    }
    switch (a) {
      case A::kLeft: return r.minX();
      case A::kRight: return r.maxX();
      case A::kTop: return r.minY();
      case A::kBottom: return r.maxY();
      case A::kWidth: return r.size.width;
      case A::kHeight: return r.size.height;
      case A::kCenterX: return r.minX() + r.size.width / 2;
      default: return r.minY() + r.size.height / 2;
    }
  }

  bool IsOpen(const NSView* view, A a) {
    auto found = m_states.find(view);
    if (found == m_states.end()) return false;
    Axis& axis = found->second.axis(a);
    return !axis.solved() && !axis.slot(a);
  }

  // Tries one equality; true when it is settled (applied or dropped).
  bool TryEquality(const NSLayoutConstraint& c) {
    auto first = c.firstItem();
    auto second = c.secondItem();
    if (!first) return true;
    if (!m_states.count(first.get()) && !(second && m_states.count(second.get()))) return true;
    const bool sizeOnly = !second;
    if (m_states.count(first.get())) {
      Axis& axis = m_states[first.get()].axis(c.firstAttribute());
      if (axis.solved() || axis.slot(c.firstAttribute())) return true;  // a stronger one decided
      if (sizeOnly) {
        axis.slot(c.firstAttribute()) = c.constant;
        return true;
      }
      auto other = Value(second.get(), c.secondAttribute());
      if (!other) return false;
      axis.slot(c.firstAttribute()) = *other * c.multiplier() + c.constant;
      return true;
    }
    // The second item is the open one: solve the equation for it.
    if (!IsOpen(second.get(), c.secondAttribute()) || c.multiplier() == 0) return true;
    auto known = Value(first.get(), c.firstAttribute());
    if (!known) return false;
    m_states[second.get()].axis(c.secondAttribute()).slot(c.secondAttribute()) = (*known - c.constant) / c.multiplier();
    return true;
  }

  void ApplyEqualities(const std::vector<std::shared_ptr<NSLayoutConstraint>>& all) {
    std::vector<const NSLayoutConstraint*> pending;
    for (const auto& c : all)
      if (c->relation() == NSLayoutRelation::kEqual) pending.push_back(c.get());
    // Each round applies the strongest equality that can be applied, then starts over.
    for (bool progress = true; progress && !pending.empty();) {
      progress = false;
      for (size_t i = 0; i < pending.size(); ++i) {
        if (!TryEquality(*pending[i])) continue;
        pending.erase(pending.begin() + long(i));
        progress = true;
        break;
      }
    }
  }

  void FillOpenAxes(NSView& view) {
    auto found = m_states.find(&view);
    if (found == m_states.end()) return;
    const NSSize intrinsic = view.intrinsicContentSize();
    const NSRect f = view.frame();
    auto fill = [](Axis& axis, double intrinsicSize, double currentSize, double currentLow) {
      if (axis.solved()) return;
      if (!axis.size) axis.size = intrinsicSize >= 0 ? intrinsicSize : currentSize;
      if (!axis.solved()) axis.low = currentLow;
    };
    fill(found->second.x, intrinsic.width, f.size.width, f.origin.x);
    const double h = m_container.bounds().size.height;
    fill(found->second.y, intrinsic.height, f.size.height, m_container.isFlipped() ? f.origin.y : h - f.maxY());
    found->second.x.complete();
    found->second.y.complete();
  }

  void ApplyInequalities(const std::vector<std::shared_ptr<NSLayoutConstraint>>& all) {
    for (const auto& c : all) {
      if (c->relation() == NSLayoutRelation::kEqual) continue;
      auto first = c->firstItem();
      if (!first || !m_states.count(first.get())) continue;
      const A a = c->firstAttribute();
      auto target = c->secondItem() ? Value(c->secondItem().get(), c->secondAttribute()) : std::optional<double>(0.0);
      if (!target) continue;
      const double bound = *target * c->multiplier() + c->constant;
      Axis& axis = m_states[first.get()].axis(a);
      const double now = *axis.slot(a);
      const bool below = c->relation() == NSLayoutRelation::kGreaterThanOrEqual && now < bound;
      const bool above = c->relation() == NSLayoutRelation::kLessThanOrEqual && now > bound;
      if (!below && !above) continue;
      if (a == A::kWidth || a == A::kHeight) {
        axis.size = bound;
        axis.high = *axis.low + bound;
      } else {
        const double shift = bound - now;
        *axis.low += shift;
        *axis.high += shift;
      }
      axis.center = *axis.low + *axis.size / 2;
    }
  }

  void SetFrame(NSView& view) {
    auto found = m_states.find(&view);
    if (found == m_states.end()) return;
    const Axis& x = found->second.x;
    const Axis& y = found->second.y;
    const double h = m_container.bounds().size.height;
    const double originY = m_container.isFlipped() ? *y.low : h - *y.high;
    view.setFrame(NSMakeRect(*x.low + m_container.bounds().origin.x, originY + (m_container.isFlipped() ? m_container.bounds().origin.y : 0), *x.size, *y.size));
  }

  NSView& m_container;
  std::map<const NSView*, State> m_states;
};

}  // namespace

void LayoutSolver::solve(NSView& container) { Solver(container).Run(); }
