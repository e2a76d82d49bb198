/*
 * Lays out the subviews of one container that opted out of autoresizing masks, by turning
 * constraints into linear expressions over each view's left, top, width and height and reading the
 * solver's answer back as frames. The solver and its rows stay attached to the container between
 * passes, and a pass only takes out and puts in what changed. Inside, y runs down from the
 * container's top; unflipped containers are converted when frames are read and when they are
 * written. Constraints go in first, then intrinsic sizes, then the weak pull toward current
 * values, and frames are set last.
 */
#include "platform/appkit/LayoutSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/SimplexSolver.h"

namespace {

using A = NSLayoutAttribute;
using S = SimplexSolver;

// An open size keeps its intrinsic or current value, an open position its current one;
// both are far below the weakest priority (1), and a view moves before it resizes.
constexpr double kSizeStay = 1e-3;
constexpr double kPositionStay = 1e-5;
// A required constraint the others contradict stays as the strongest wish.
constexpr double kBrokenStrength = 999.5;

// Priorities below required go to the solver as plain weights, 750 as 750.0; required ones get the
// solver's own mark and may not be violated.
double StrengthOf(float priority) { return priority >= NSLayoutPriorityRequired ? S::kRequired : double(priority); }

// What a view's intrinsic size asks, as last added: on each axis with a size, not
// larger (hugging) and not smaller (compression resistance), each at its priority.
struct IntrinsicRows {
  // A negative size means none on that axis. The ids hold hugging at 2 * axis and compression at 2
  // * axis + 1, with 0 for no row, and the comparison leaves them out because it asks only whether
  // the wishes changed.
  NSSize size{-1, -1};
  float hugging[2] = {0, 0}, compression[2] = {0, 0};
  S::ConstraintId ids[4] = {0, 0, 0, 0};
  bool operator==(const IntrinsicRows& o) const {
    return size == o.size && hugging[0] == o.hugging[0] && hugging[1] == o.hugging[1] &&
           compression[0] == o.compression[0] && compression[1] == o.compression[1];
  }
};

struct ViewVariables {
  // Weak, so the engine does not keep a removed view alive and can tell when a new view has taken
  // a dead one's address.
  std::weak_ptr<NSView> view;
  S::Variable left, top, width, height;
  IntrinsicRows intrinsic;
};

struct Entry {
  // Held strongly: the entry is stored under the constraint's raw address, which cannot be reused
  // while the entry exists.
  std::shared_ptr<NSLayoutConstraint> constraint;
  S::Expression expression;
  S::Relation relation;
  double strength;
  S::ConstraintId id = 0;
  bool broken = false;
};

// NaN matches NaN here, so a constraint ignored for one is not taken as changed.
bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameExpression(const S::Expression& a, const S::Expression& b) {
  if (!SameNumber(a.constant, b.constant) || a.terms.size() != b.terms.size()) return false;
  // Comparing by position is enough, since the terms are built from a map and come out ordered by
  // variable.
  for (size_t i = 0; i < a.terms.size(); ++i)
    if (a.terms[i].variable != b.terms[i].variable || !SameNumber(a.terms[i].coefficient, b.terms[i].coefficient))
      return false;
  return true;
}

// Whether `view` lies somewhere below `ancestor`.
bool IsInside(const std::shared_ptr<NSView>& view, const NSView& ancestor) {
  // Starts at the superview, so a view does not count as inside itself, and null is inside
  // nothing.
  for (auto up = view ? view->superview() : nullptr; up; up = up->superview())
    if (up.get() == &ancestor) return true;
  return false;
}

bool SameForm(const Entry& a, const Entry& b) {
  return a.constraint == b.constraint && a.relation == b.relation && a.strength == b.strength &&
         SameExpression(a.expression, b.expression);
}

// What one container keeps between passes: the tableau, the variables of its laid-out
// subviews, and the constraints as last added.
struct Engine {
  SimplexSolver solver;
  std::map<const NSView*, ViewVariables> views;
  std::map<const NSLayoutConstraint*, Entry> entries;
};
// Only the address matters, as the key for the associated engine.
const char kEngineKey = 0;

class Pass {
 public:
  Pass(NSView& container, Engine& engine) : m_container(container), m_engine(engine), m_solver(engine.solver) {}

  // Brings the kept solver in line with the container as it is now. Views that went are dropped
  // before new ones are added, since a new view may have an old one's address and would then be
  // taken as known. Entries that are gone or changed leave before the wanted ones enter, so an old
  // form does not contradict its replacement.
  void Run() {
    std::vector<NSView*> managed;
    for (const auto& sub : m_container.subviews())
      if (!sub->translatesAutoresizingMaskIntoConstraints()) managed.push_back(sub.get());
    DropGoneViews(managed);
    for (NSView* view : managed) AddView(*view);
    std::vector<Entry> wanted = Wanted();
    std::unordered_map<const NSLayoutConstraint*, const Entry*> byConstraint;
    // These point into the vector, which must not grow or be reordered while the map is in use.
    for (const Entry& w : wanted) byConstraint.emplace(w.constraint.get(), &w);
    bool removed = false;
    for (auto it = m_engine.entries.begin(); it != m_engine.entries.end();) {
      auto same = byConstraint.find(it->first);
      if (same != byConstraint.end() && SameForm(*same->second, it->second)) {
        ++it;
        continue;
      }
      m_solver.removeConstraint(it->second.id);
      removed = true;
      it = m_engine.entries.erase(it);
    }
    // Something left: a constraint refused before may hold now.
    if (removed)
      for (auto it = m_engine.entries.begin(); it != m_engine.entries.end();) {
        // Taken out here, a broken constraint enters again in the loop below at its own strength
        // and can turn out satisfiable.
        if (!it->second.broken) {
          ++it;
          continue;
        }
        m_solver.removeConstraint(it->second.id);
        it = m_engine.entries.erase(it);
      }
    // Goes in the sorted order, strongest first. A constraint listed by both the container and a
    // subview finds its entry the second time and is added once.
    for (Entry& w : wanted)
      if (!m_engine.entries.count(w.constraint.get())) Add(std::move(w));
    for (NSView* view : managed) Intrinsic(*view);
    // All suggestions are made before any frame is set, because each one can still change the
    // solution for the other views.
    for (NSView* view : managed) Stay(*view);
    for (NSView* view : managed) SetFrame(*view);
  }

 private:
  void DropGoneViews(const std::vector<NSView*>& managedViews) {
    const std::unordered_set<const NSView*> managed(managedViews.begin(), managedViews.end());
    for (auto it = m_engine.views.begin(); it != m_engine.views.end();) {
      auto view = it->second.view.lock();
      // Three things must hold to keep a view: it is alive, it is the same object as the key, and
      // it is still laid out by constraints here.
      if (view && view.get() == it->first && managed.count(it->first)) {
        ++it;
        continue;
      }
      const ViewVariables& v = it->second;
      for (auto e = m_engine.entries.begin(); e != m_engine.entries.end();) {
        // Rows that use the view's variables must go before the variables do. A constraint that
        // still applies, for instance because its other view is laid out here, is built again by
        // Wanted with a number in place of this view.
        const bool mentions = std::any_of(e->second.expression.terms.begin(), e->second.expression.terms.end(),
                                          [&v](const S::Term& t) {
                                            return t.variable == v.left || t.variable == v.top ||
                                                   t.variable == v.width || t.variable == v.height;
                                          });
        if (!mentions) {
          ++e;
          continue;
        }
        m_solver.removeConstraint(e->second.id);
        e = m_engine.entries.erase(e);
      }
      for (S::ConstraintId id : v.intrinsic.ids)
        if (id) m_solver.removeConstraint(id);
      for (S::Variable var : {v.left, v.top, v.width, v.height}) m_solver.removeEditVariable(var);
      it = m_engine.views.erase(it);
    }
  }

  void AddView(NSView& view) {
    if (m_engine.views.count(&view)) return;
    ViewVariables v{std::static_pointer_cast<NSView>(view.shared_from_this()), m_solver.newVariable(),
                    m_solver.newVariable(), m_solver.newVariable(), m_solver.newVariable(), {}};
    // The four variables live as long as the view stays managed. Making them editable lets each
    // pass suggest new values without adding rows.
    m_solver.addEditVariable(v.left, kPositionStay);
    m_solver.addEditVariable(v.top, kPositionStay);
    m_solver.addEditVariable(v.width, kSizeStay);
    m_solver.addEditVariable(v.height, kSizeStay);
    m_engine.views[&view] = v;
  }

  // The laid-out subview that holds `view` somewhere below it, if any.
  const ViewVariables* HoldingSubview(const NSView& view) const {
    // Climbs from the superview, so the view itself is not an answer; a view outside the container
    // runs out of superviews and gives null.
    for (auto up = view.superview(); up && up.get() != &m_container; up = up->superview()) {
      auto found = m_engine.views.find(up.get());
      if (found != m_engine.views.end()) return &found->second;
    }
    return nullptr;
  }

  // The anchor as an expression: variables for a laid-out subview; for a view inside
  // one (a button sized by its own label), that subview's edges plus where the view sits
  // in it now, so the subview's content moves with it; a number for any other view (read
  // from its frame in the container's layout space, y down).
  S::Expression Anchor(const NSView* view, A a) const {
    // A right edge is left + width, and a centre is left + half the width, so one variable serves
    // several anchors. Attributes without a case of their own are read as the vertical centre.
    auto found = m_engine.views.find(view);
    if (found != m_engine.views.end()) {
      const ViewVariables& v = found->second;
      switch (a) {
        case A::kLeft: return {{{v.left, 1}}};
        case A::kRight: return {{{v.left, 1}, {v.width, 1}}};
        case A::kTop: return {{{v.top, 1}}};
        case A::kBottom: return {{{v.top, 1}, {v.height, 1}}};
        case A::kWidth: return {{{v.width, 1}}};
        case A::kHeight: return {{{v.height, 1}}};
        case A::kCenterX: return {{{v.left, 1}, {v.width, 0.5}}};
        default: return {{{v.top, 1}, {v.height, 0.5}}};
      }
    }
    if (view != &m_container)
      if (const ViewVariables* holder = HoldingSubview(*view))
        if (auto outer = holder->view.lock()) {
          const NSRect ob = outer->bounds();
          const NSRect f = view->convertRectToView(view->bounds(), outer.get());
          const double left = f.minX() - ob.minX();
          // Both forms measure down from the top: in an unflipped view 100 high, content whose
          // upper edge is at 90 has its top at 10.
          const double top = outer->isFlipped() ? f.minY() - ob.minY() : ob.maxY() - f.maxY();
          const double w = f.size.width, h = f.size.height;
          switch (a) {
            case A::kLeft: return {{{holder->left, 1}}, left};
            // The inner view's size is a plain number here: a label 10 in from its holder and 40
            // wide has its right edge at the holder's left + 50.
            case A::kRight: return {{{holder->left, 1}}, left + w};
            case A::kTop: return {{{holder->top, 1}}, top};
            case A::kBottom: return {{{holder->top, 1}}, top + h};
            case A::kWidth: return {{}, w};
            case A::kHeight: return {{}, h};
            case A::kCenterX: return {{{holder->left, 1}}, left + w / 2};
            default: return {{{holder->top, 1}}, top + h / 2};
          }
        }
    const NSRect b = m_container.bounds();
    NSRect r;
    // The container counts as starting at (0, 0) with its bounds' size, whatever the origin of its
    // bounds.
    if (view == &m_container) {
      r = NSMakeRect(0, 0, b.size.width, b.size.height);
    } else {
      const NSRect f = view->convertRectToView(view->bounds(), &m_container);
      const double top = m_container.isFlipped() ? f.minY() - b.minY() : b.maxY() - f.maxY();
      r = NSMakeRect(f.minX() - b.minX(), top, f.size.width, f.size.height);
    }
    switch (a) {
      case A::kLeft: return {{}, r.minX()};
      case A::kRight: return {{}, r.maxX()};
      case A::kTop: return {{}, r.minY()};
      case A::kBottom: return {{}, r.maxY()};
      case A::kWidth: return {{}, r.size.width};
      case A::kHeight: return {{}, r.size.height};
      case A::kCenterX: return {{}, r.minX() + r.size.width / 2};
      default: return {{}, r.minY() + r.size.height / 2};
    }
  }

  // Every constraint that touches a laid-out subview, as `first - (second * m + c)`,
  // strongest first and, at one priority, bounds before equalities.
  std::vector<Entry> Wanted() const {
    std::vector<std::shared_ptr<NSLayoutConstraint>> all(m_container.constraints());
    // What a subview holds about its own content is laid out in that subview's pass.
    for (const auto& sub : m_container.subviews())
      for (const auto& c : sub->constraints())
        if (!IsInside(c->firstItem(), *sub) && !IsInside(c->secondItem(), *sub)) all.push_back(c);
    std::vector<Entry> wanted;
    for (const auto& c : all) {
      auto first = c->firstItem();
      auto second = c->secondItem();
      // Skipped without a message: a constraint whose first view is gone, one that names a second
      // attribute but has lost that view, and one that touches no laid-out subview and so has
      // nothing to solve.
      if (!first || c->firstAttribute() == A::kNone) continue;
      if (c->secondAttribute() != A::kNone && !second) continue;
      if (!m_engine.views.count(first.get()) && !(second && m_engine.views.count(second.get()))) continue;
      // Collecting by variable merges the two sides. For right = left + 50 on one view, left gets
      // 1 - 1 = 0 and is dropped below, which leaves width - 50 = 0.
      std::map<S::Variable, double> terms;
      S::Expression lhs = Anchor(first.get(), c->firstAttribute());
      double constant = lhs.constant - c->constant;
      for (const S::Term& t : lhs.terms) terms[t.variable] += t.coefficient;
      if (second) {
        S::Expression rhs = Anchor(second.get(), c->secondAttribute());
        constant -= rhs.constant * c->multiplier();
        for (const S::Term& t : rhs.terms) terms[t.variable] -= t.coefficient * c->multiplier();
      }
      Entry e{c, {{}, constant}, S::Relation::kEqual, StrengthOf(c->priority)};
      for (const auto& [var, k] : terms)
        if (k != 0) e.expression.terms.push_back({var, k});
      if (c->relation() == NSLayoutRelation::kLessThanOrEqual) e.relation = S::Relation::kLessOrEqual;
      if (c->relation() == NSLayoutRelation::kGreaterThanOrEqual) e.relation = S::Relation::kGreaterOrEqual;
      wanted.push_back(std::move(e));
    }
    // The order decides which constraint loses: a required one that contradicts those already in
    // the solver is the one marked broken. The stable sort keeps the listed order among equals, so
    // the choice does not depend on the sort.
    std::stable_sort(wanted.begin(), wanted.end(), [](const Entry& a, const Entry& b) {
      if (a.constraint->priority != b.constraint->priority) return a.constraint->priority > b.constraint->priority;
      return a.relation != S::Relation::kEqual && b.relation == S::Relation::kEqual;
    });
    return wanted;
  }

  void Add(Entry e) {
    const S::Status status = m_solver.addConstraint(e.expression, e.relation, e.strength, &e.id);
    if (status == S::Status::kUnsatisfiable) {
      std::fprintf(stderr, "layout: unable to satisfy %s together with the required constraints; it is held as "
                           "near as they allow\n", e.constraint->description().c_str());
      // Put back just below required, it no longer has to hold but outweighs ordinary priorities.
      // The mark is what unsatisfiableConstraints reports and what a later pass looks for when it
      // tries again.
      e.broken = true;
      m_solver.addConstraint(e.expression, e.relation, kBrokenStrength, &e.id);
    } else if (status != S::Status::kOk) {
      // Kept as an entry without a row, so the next passes do not report it again.
      std::fprintf(stderr, "layout: ignoring %s: a multiplier or constant is not a finite number\n",
                   e.constraint->description().c_str());
      e.id = 0;
    }
    // Read before the move, which leaves the entry's pointer empty.
    const NSLayoutConstraint* key = e.constraint.get();
    m_engine.entries[key] = std::move(e);
  }

  // The intrinsic size's two wishes on each axis, made again only when the size or a
  // priority changed.
  void Intrinsic(NSView& view) {
    ViewVariables& v = m_engine.views[&view];
    IntrinsicRows wanted;
    wanted.size = view.intrinsicContentSize();
    for (int axis = 0; axis < 2; ++axis) {
      const auto orientation = axis == 0 ? NSLayoutConstraintOrientation::kHorizontal : NSLayoutConstraintOrientation::kVertical;
      wanted.hugging[axis] = view.contentHuggingPriority(orientation);
      wanted.compression[axis] = view.contentCompressionResistancePriority(orientation);
    }
    // With the same size and priorities the rows already in the solver stay as they are.
    if (wanted == v.intrinsic) return;
    for (S::ConstraintId id : v.intrinsic.ids)
      if (id) m_solver.removeConstraint(id);
    const double sizes[2] = {wanted.size.width, wanted.size.height};
    const S::Variable vars[2] = {v.width, v.height};
    for (int axis = 0; axis < 2; ++axis) {
      // The negated test catches NaN as well as the negative value for no size; infinity is caught
      // by the second test.
      if (!(sizes[axis] >= 0) || !std::isfinite(sizes[axis])) continue;
      // One expression serves both wishes. For a width of 80 it is width - 80: at most 0 for
      // hugging, at least 0 for compression. With hugging 250 and compression 750, a wish of 500
      // for a width of 200 stretches the view, while one of 500 for 40 does not shrink it.
      const S::Expression expression{{{vars[axis], 1}}, -sizes[axis]};
      // A wish the required constraints contradict is left out rather than forced.
      if (m_solver.addConstraint(expression, S::Relation::kLessOrEqual, StrengthOf(wanted.hugging[axis]),
                                 &wanted.ids[2 * axis]) != S::Status::kOk)
        wanted.ids[2 * axis] = 0;
      if (m_solver.addConstraint(expression, S::Relation::kGreaterOrEqual, StrengthOf(wanted.compression[axis]),
                                 &wanted.ids[2 * axis + 1]) != S::Status::kOk)
        wanted.ids[2 * axis + 1] = 0;
    }
    v.intrinsic = wanted;
  }

  // Renews the weak targets that settle whatever the constraints leave open. Sizes aim at the
  // intrinsic size if there is one, else at the current size, and positions at the current frame,
  // so an unconstrained view stays where it is.
  void Stay(NSView& view) {
    const ViewVariables& v = m_engine.views[&view];
    const NSSize intrinsic = view.intrinsicContentSize();
    const NSRect f = view.frame();
    const NSRect b = m_container.bounds();
    m_solver.suggestValue(v.width, intrinsic.width >= 0 ? intrinsic.width : f.size.width);
    m_solver.suggestValue(v.height, intrinsic.height >= 0 ? intrinsic.height : f.size.height);
    m_solver.suggestValue(v.left, f.origin.x - b.origin.x);
    // In an unflipped container 200 high, a frame at y 30 with height 50 has its top at 200 - 80 =
    // 120; SetFrame turns that back into 200 - (120 + 50) = 30.
    m_solver.suggestValue(v.top, m_container.isFlipped() ? f.origin.y - b.origin.y : b.size.height - f.maxY());
  }

  // Values that differ from a round number only by the tableau's rounding are that number.
  double Value(S::Variable var) const {
    const double v = m_solver.value(var);
    const double snapped = std::round(v * 1e6) / 1e6;
    // 99.9999999999 becomes 100, but a third such as 33.3333333333 is more than 1e-9 from its
    // six-decimal rounding and keeps all its digits.
    return std::fabs(snapped - v) < 1e-9 ? snapped : v;
  }

  void SetFrame(NSView& view) {
    const ViewVariables& v = m_engine.views[&view];
    const double left = Value(v.left), top = Value(v.top), width = Value(v.width), height = Value(v.height);
    const NSRect b = m_container.bounds();
    // An unflipped frame starts at the lower edge, so the height is needed along with the top.
    const double y = m_container.isFlipped() ? top + b.origin.y : b.size.height - (top + height);
    view.setFrame(NSMakeRect(left + b.origin.x, y, width, height));
  }

  NSView& m_container;
  Engine& m_engine;
  SimplexSolver& m_solver;
};

}  // namespace

void LayoutSolver::solve(NSView& container) {
  auto engine = container.associatedAs<Engine>(&kEngineKey);
  if (!engine) {
    // A container with only autoresized subviews gets no engine. One that already has an engine
    // still runs a pass, even with no such view left, so that the rows of dropped views are
    // cleared.
    const bool any = std::any_of(container.subviews().begin(), container.subviews().end(),
                                 [](const auto& sub) { return !sub->translatesAutoresizingMaskIntoConstraints(); });
    if (!any) return;
    engine = std::make_shared<Engine>();
    container.setAssociated(&kEngineKey, engine);
  }
  Pass(container, *engine).Run();
}

std::vector<std::shared_ptr<NSLayoutConstraint>> LayoutSolver::unsatisfiableConstraints(const NSView& container) {
  std::vector<std::shared_ptr<NSLayoutConstraint>> broken;
  // Reports the state after the last pass, and nothing before the first. Constraints ignored for a
  // number that is not finite are not marked broken and do not appear.
  if (auto engine = container.associatedAs<Engine>(&kEngineKey))
    for (const auto& [key, e] : engine->entries)
      if (e.broken) broken.push_back(e.constraint);
  return broken;
}
