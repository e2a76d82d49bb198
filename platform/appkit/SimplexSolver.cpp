#include "platform/appkit/SimplexSolver.h"

#include <cmath>

namespace {
constexpr double kEpsilon = 1e-8;
bool NearZero(double v) { return std::fabs(v) < kEpsilon; }
}  // namespace

double SimplexSolver::Row::coefficientOf(int symbol) const {
  auto it = cells.find(symbol);
  return it == cells.end() ? 0 : it->second;
}

void SimplexSolver::Row::add(int symbol, double coefficient) {
  double& c = cells[symbol];
  c += coefficient;
  if (NearZero(c)) cells.erase(symbol);
}

void SimplexSolver::Row::addRow(const Row& other, double factor) {
  constant += other.constant * factor;
  for (const auto& [symbol, c] : other.cells) add(symbol, c * factor);
}

void SimplexSolver::Row::negate() {
  constant = -constant;
  for (auto& cell : cells) cell.second = -cell.second;
}

// 0 = constant + a*symbol + rest  becomes  symbol = -(constant + rest) / a.
void SimplexSolver::Row::solveFor(int symbol) {
  const double k = -1.0 / cells[symbol];
  cells.erase(symbol);
  constant *= k;
  for (auto& cell : cells) cell.second *= k;
}

// basic = constant + a*symbol + rest  becomes  symbol = (basic - constant - rest) / a.
void SimplexSolver::Row::solveForPair(int basic, int symbol) {
  add(basic, -1.0);
  solveFor(symbol);
}

bool SimplexSolver::Row::substitute(int symbol, const Row& row) {
  auto it = cells.find(symbol);
  if (it == cells.end()) return false;
  const double c = it->second;
  cells.erase(it);
  addRow(row, c);
  return true;
}

int SimplexSolver::NewSymbol(Kind kind) {
  m_kinds.push_back(kind);
  return int(m_kinds.size() - 1);
}

SimplexSolver::Variable SimplexSolver::newVariable() { return NewSymbol(Kind::kExternal); }

double SimplexSolver::value(Variable variable) const {
  auto it = m_rows.find(variable);
  return it == m_rows.end() ? 0 : it->second.constant;
}

SimplexSolver::Row SimplexSolver::MakeRow(const Expression& expression, Relation relation, double strength, Tag& tag) {
  Row row;
  row.constant = expression.constant;
  for (const Term& t : expression.terms) {
    if (NearZero(t.coefficient)) continue;
    auto basic = m_rows.find(t.variable);
    if (basic != m_rows.end())
      row.addRow(basic->second, t.coefficient);
    else
      row.add(t.variable, t.coefficient);
  }
  const bool required = strength == kRequired;
  tag.strength = strength;
  if (relation != Relation::kEqual) {
    // expression <= 0 is expression + slack = 0; >= is expression - slack = 0. The error
    // of a weighted one lets the expression pass its bound at a cost.
    const double sign = relation == Relation::kLessOrEqual ? 1.0 : -1.0;
    tag.marker = NewSymbol(Kind::kSlack);
    tag.markerSign = sign;
    row.add(tag.marker, sign);
    if (!required) {
      tag.other = NewSymbol(Kind::kError);
      row.add(tag.other, -sign);
      m_objective.add(tag.other, strength);
    }
  } else if (required) {
    tag.marker = NewSymbol(Kind::kDummy);
    row.add(tag.marker, 1.0);
  } else {
    // expression = plus - minus, both errors weighted.
    tag.marker = NewSymbol(Kind::kError);
    tag.other = NewSymbol(Kind::kError);
    tag.markerSign = -1.0;
    row.add(tag.marker, -1.0);
    row.add(tag.other, 1.0);
    m_objective.add(tag.marker, strength);
    m_objective.add(tag.other, strength);
  }
  if (row.constant < 0) row.negate();
  return row;
}

// An unrestricted variable first; else a new slack or error that comes out non-negative.
int SimplexSolver::ChooseSubject(const Row& row, const Tag& tag) const {
  for (const auto& cell : row.cells)
    if (IsExternal(cell.first)) return cell.first;
  for (int s : {tag.marker, tag.other})
    if (s >= 0 && !IsDummy(s) && row.coefficientOf(s) < 0) return s;
  return -1;
}

SimplexSolver::Status SimplexSolver::addConstraint(const Expression& expression, Relation relation, double strength,
                                                   ConstraintId* id) {
  if (!(strength > 0)) return Status::kBadStrength;
  if (!std::isfinite(expression.constant)) return Status::kNotFinite;
  for (const Term& t : expression.terms) {
    if (!std::isfinite(t.coefficient)) return Status::kNotFinite;
    if (t.variable < 0 || size_t(t.variable) >= m_kinds.size() || !IsExternal(t.variable))
      return Status::kUnknownVariable;
  }
  Tag tag;
  Row row = MakeRow(expression, relation, strength, tag);
  int subject = ChooseSubject(row, tag);
  bool allDummies = true;
  for (const auto& cell : row.cells) allDummies = allDummies && IsDummy(cell.first);
  if (subject < 0 && allDummies) {
    // Only fixed symbols: the constraint either repeats what is held or contradicts it.
    if (!NearZero(row.constant)) return Status::kUnsatisfiable;
    subject = tag.marker;
  }
  if (subject < 0) {
    // Only required constraints get here (a weighted one always has a subject).
    const auto rows = m_rows;
    const Row objective = m_objective;
    if (!AddWithArtificialVariable(row)) {
      m_rows = rows;
      m_objective = objective;
      m_infeasible.clear();
      return Status::kUnsatisfiable;
    }
  } else {
    row.solveFor(subject);
    Substitute(subject, row);
    m_rows[subject] = std::move(row);
  }
  Optimize(m_objective);
  const ConstraintId made = m_nextId++;
  m_constraints[made] = tag;
  if (id) *id = made;
  return Status::kOk;
}

// Phase one: an artificial variable starts as the row and is driven to zero; if it
// cannot be, no solution holds the required constraints together.
bool SimplexSolver::AddWithArtificialVariable(const Row& row) {
  const int art = NewSymbol(Kind::kSlack);
  m_rows[art] = row;
  Row artificial = row;
  m_artificial = &artificial;
  Optimize(artificial);
  m_artificial = nullptr;
  if (!NearZero(artificial.constant)) return false;
  auto basic = m_rows.find(art);
  if (basic != m_rows.end()) {
    Row left = std::move(basic->second);
    m_rows.erase(basic);
    int entering = -1;
    for (const auto& cell : left.cells)
      if (!IsDummy(cell.first)) {
        entering = cell.first;
        break;
      }
    if (entering >= 0) {
      left.solveForPair(art, entering);
      Substitute(entering, left);
      m_rows[entering] = std::move(left);
    }
  }
  for (auto& entry : m_rows) entry.second.cells.erase(art);
  m_objective.cells.erase(art);
  return true;
}

void SimplexSolver::Substitute(int symbol, const Row& row) {
  for (auto& [basic, r] : m_rows)
    if (r.substitute(symbol, row) && !IsExternal(basic) && r.constant < 0) m_infeasible.push_back(basic);
  m_objective.substitute(symbol, row);
  if (m_artificial) m_artificial->substitute(symbol, row);
}

void SimplexSolver::Pivot(int leaving, int entering) {
  Row row = std::move(m_rows[leaving]);
  m_rows.erase(leaving);
  row.solveForPair(leaving, entering);
  Substitute(entering, row);
  m_rows[entering] = std::move(row);
}

bool SimplexSolver::Optimize(Row& objective) {
  for (;;) {
    // Bland's rule: the lowest symbol that lowers the objective, the lowest of the
    // rows that bound it most tightly.
    int entering = -1;
    for (const auto& [symbol, c] : objective.cells)
      if (!IsDummy(symbol) && c < -kEpsilon) {
        entering = symbol;
        break;
      }
    if (entering < 0) return true;
    int leaving = -1;
    double best = 0;
    for (const auto& [basic, r] : m_rows) {
      if (IsExternal(basic)) continue;
      const double c = r.coefficientOf(entering);
      if (c >= 0) continue;
      const double ratio = -r.constant / c;
      if (leaving < 0 || ratio < best - kEpsilon) {
        leaving = basic;
        best = ratio;
      }
    }
    if (leaving < 0) return false;  // unbounded: cannot happen with non-negative errors
    Pivot(leaving, entering);
  }
}

bool SimplexSolver::DualOptimize() {
  while (!m_infeasible.empty()) {
    const int leaving = m_infeasible.back();
    m_infeasible.pop_back();
    auto it = m_rows.find(leaving);
    if (it == m_rows.end() || it->second.constant >= -kEpsilon) continue;
    int entering = -1;
    double best = 0;
    for (const auto& [symbol, c] : it->second.cells) {
      if (c <= 0 || IsDummy(symbol)) continue;
      const double ratio = m_objective.coefficientOf(symbol) / c;
      if (entering < 0 || ratio < best - kEpsilon) {
        entering = symbol;
        best = ratio;
      }
    }
    if (entering < 0) {
      m_infeasible.clear();
      return false;
    }
    Pivot(leaving, entering);
  }
  return true;
}

// The row to pivot a removed constraint's marker into, keeping every restricted row
// non-negative: the tightest restricted row where it has a negative coefficient, else
// the tightest where positive, else any row that holds it.
int SimplexSolver::MarkerLeavingRow(int marker) const {
  int negative = -1, positive = -1, unrestricted = -1;
  double negativeRatio = 0, positiveRatio = 0;
  for (const auto& [basic, r] : m_rows) {
    const double c = r.coefficientOf(marker);
    if (c == 0) continue;
    if (IsExternal(basic)) {
      if (unrestricted < 0) unrestricted = basic;
    } else if (c < 0) {
      const double ratio = -r.constant / c;
      if (negative < 0 || ratio < negativeRatio) negative = basic, negativeRatio = ratio;
    } else {
      const double ratio = r.constant / c;
      if (positive < 0 || ratio < positiveRatio) positive = basic, positiveRatio = ratio;
    }
  }
  return negative >= 0 ? negative : positive >= 0 ? positive : unrestricted;
}

SimplexSolver::Status SimplexSolver::removeConstraint(ConstraintId id) {
  auto found = m_constraints.find(id);
  if (found == m_constraints.end()) return Status::kUnknownConstraint;
  const Tag tag = found->second;
  m_constraints.erase(found);
  for (int s : {tag.marker, tag.other}) {
    if (s < 0 || m_kinds[size_t(s)] != Kind::kError) continue;
    auto basic = m_rows.find(s);
    if (basic != m_rows.end())
      m_objective.addRow(basic->second, -tag.strength);
    else
      m_objective.add(s, -tag.strength);
  }
  auto basic = m_rows.find(tag.marker);
  if (basic != m_rows.end()) {
    m_rows.erase(basic);
  } else if (const int leaving = MarkerLeavingRow(tag.marker); leaving >= 0) {
    Row row = std::move(m_rows[leaving]);
    m_rows.erase(leaving);
    row.solveForPair(leaving, tag.marker);
    Substitute(tag.marker, row);
  }
  // A weighted constraint's second error, if still basic, now bounds nothing else.
  if (tag.other >= 0) m_rows.erase(tag.other);
  m_infeasible.clear();  // the marker's pivot keeps restricted rows non-negative
  Optimize(m_objective);
  return Status::kOk;
}

SimplexSolver::Status SimplexSolver::addEditVariable(Variable variable, double strength) {
  if (m_edits.count(variable)) return Status::kDuplicateEditVariable;
  if (strength == kRequired || !(strength > 0)) return Status::kBadStrength;
  const double now = value(variable);
  ConstraintId id = 0;
  const Status status = addConstraint({{{variable, 1.0}}, -now}, Relation::kEqual, strength, &id);
  if (status != Status::kOk) return status;
  m_edits[variable] = {id, now};
  return Status::kOk;
}

SimplexSolver::Status SimplexSolver::removeEditVariable(Variable variable) {
  auto found = m_edits.find(variable);
  if (found == m_edits.end()) return Status::kUnknownEditVariable;
  const ConstraintId id = found->second.constraint;
  m_edits.erase(found);
  return removeConstraint(id);
}

// A new value moves the edit constraint's constant by delta, which is the same as
// renaming its positive error e to e' + delta: rows that hold e shift their constants,
// and the dual simplex mends the rows that turned negative.
SimplexSolver::Status SimplexSolver::suggestValue(Variable variable, double value) {
  auto found = m_edits.find(variable);
  if (found == m_edits.end()) return Status::kUnknownEditVariable;
  if (!std::isfinite(value)) return Status::kNotFinite;
  const double delta = value - found->second.value;
  found->second.value = value;
  const Tag& tag = m_constraints[found->second.constraint];
  const double shift = -delta / tag.markerSign;  // the row's constant moves by -delta
  auto basic = m_rows.find(tag.marker);
  if (basic != m_rows.end()) {
    basic->second.constant -= shift;
    if (basic->second.constant < 0) m_infeasible.push_back(tag.marker);
  } else {
    for (auto& [b, r] : m_rows) {
      const double c = r.coefficientOf(tag.marker);
      if (c == 0) continue;
      r.constant += c * shift;
      if (!IsExternal(b) && r.constant < 0) m_infeasible.push_back(b);
    }
  }
  DualOptimize();
  return Status::kOk;
}
