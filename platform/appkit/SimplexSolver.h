#pragma once
// An incremental linear constraint solver in the manner of Cassowary: a simplex tableau
// kept in solved form between calls, so adding or removing one constraint, or suggesting
// a new value for an edit variable, re-optimises from the last solution instead of
// starting over. Constraints are `expression (<=, ==, >=) 0`; a required one must hold
// exactly, a weighted one costs its weight times its error, and the solution minimises
// the sum of those costs (primal simplex after an addition or removal, dual simplex after
// a suggestion). Bland's rule picks the pivots, so no pivot sequence cycles.
// Failures are values: a required constraint that contradicts the required ones already
// held is refused (kUnsatisfiable) and leaves the solver as it was.
// Leaves out: strict inequalities, symbolic (lexicographic) strengths, explanations of
// which constraints conflict.
// Threads: one solver belongs to one thread.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

class SimplexSolver {
 public:
  using Variable = int;
  using ConstraintId = uint64_t;
  struct Term {
    Variable variable;
    double coefficient;
  };
  struct Expression {
    std::vector<Term> terms;
    double constant = 0;
  };
  enum class Relation { kLessOrEqual, kEqual, kGreaterOrEqual };
  enum class Status {
    kOk,
    kUnsatisfiable,
    kUnknownConstraint,
    kBadStrength,
    kNotFinite,  // a coefficient, constant or suggested value that is NaN or infinite
    kUnknownVariable,
    kDuplicateEditVariable,
    kUnknownEditVariable
  };
  static constexpr double kRequired = std::numeric_limits<double>::infinity();

  Variable newVariable();
  // The variable's value in the current solution (0 for one no constraint mentions).
  double value(Variable variable) const;

  // Adds `expression relation 0`; `strength` is kRequired or a positive weight.
  Status addConstraint(const Expression& expression, Relation relation, double strength, ConstraintId* id);
  Status removeConstraint(ConstraintId id);
  bool hasConstraint(ConstraintId id) const { return m_constraints.count(id) != 0; }

  // An edit variable is held at a suggested value with a (non-required) strength; it
  // starts at its current value.
  Status addEditVariable(Variable variable, double strength);
  Status removeEditVariable(Variable variable);
  bool hasEditVariable(Variable variable) const { return m_edits.count(variable) != 0; }
  Status suggestValue(Variable variable, double value);

 private:
  enum class Kind { kExternal, kSlack, kError, kDummy };
  // basic = constant + sum(cells); while a new row is built, 0 = constant + sum(cells).
  struct Row {
    double constant = 0;
    std::map<int, double> cells;
    double coefficientOf(int symbol) const;
    void add(int symbol, double coefficient);
    void addRow(const Row& other, double factor);
    void negate();
    void solveFor(int symbol);
    void solveForPair(int basic, int symbol);
    bool substitute(int symbol, const Row& row);
  };
  // The symbols a constraint brought in: `marker` identifies its row (slack, dummy or
  // the positive error), `other` is its second error; markerSign is the marker's
  // coefficient as first written, which a change of constant needs.
  struct Tag {
    int marker = -1;
    int other = -1;
    double markerSign = 1;
    double strength = kRequired;
  };
  struct Edit {
    ConstraintId constraint;
    double value;
  };

  int NewSymbol(Kind kind);
  bool IsExternal(int s) const { return m_kinds[size_t(s)] == Kind::kExternal; }
  bool IsDummy(int s) const { return m_kinds[size_t(s)] == Kind::kDummy; }
  Row MakeRow(const Expression& expression, Relation relation, double strength, Tag& tag);
  int ChooseSubject(const Row& row, const Tag& tag) const;
  bool AddWithArtificialVariable(const Row& row);
  void Substitute(int symbol, const Row& row);
  void Pivot(int leaving, int entering);
  bool Optimize(Row& objective);
  bool DualOptimize();
  int MarkerLeavingRow(int marker) const;

  std::vector<Kind> m_kinds;
  std::map<int, Row> m_rows;  // by basic symbol
  Row m_objective;
  Row* m_artificial = nullptr;  // the phase-one objective while one runs
  std::vector<int> m_infeasible;
  std::map<ConstraintId, Tag> m_constraints;
  std::map<Variable, Edit> m_edits;
  ConstraintId m_nextId = 1;
};
