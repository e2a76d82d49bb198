/*
 * Exercises an incremental solver for linear constraints, where required ones must hold and
 * weighted ones give way according to strength. A constraint compares an expression with zero, so
 * x = 10 is written as x with constant -10, and variables are indices in order of creation. Small
 * fixed systems pin down values, refusals and status codes, and an edit variable is driven by
 * suggestions. The last test mirrors each accepted random change in a list and compares the
 * incremental result with a solver rebuilt from that list.
 */
#include "platform/appkit/SimplexSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using S = SimplexSolver;
using R = S::Relation;

// One constraint as handed to addConstraint, kept so that its error can be measured later or the
// same constraint given to another solver.
struct Held {
  S::Expression expression;
  R relation;
  double strength;
};

// The error of `expression relation 0` at the solver's current values.
double Violation(const S& solver, const Held& c) {
  double v = c.expression.constant;
  for (const auto& t : c.expression.terms) v += t.coefficient * solver.value(t.variable);
  // An inequality errs on one side only: for x - 50 <= 0, x = 53 gives 3 while x = 40 gives 0.
  if (c.relation == R::kLessOrEqual) return std::max(v, 0.0);
  if (c.relation == R::kGreaterOrEqual) return std::max(-v, 0.0);
  return std::fabs(v);
}

TEST(SimplexSolverTest, SolvesSystemsTogetherAndWeighsPriorities) {
  constexpr double kReq = S::kRequired;
  // Variables x, y, z are 0, 1, 2; each case adds its constraints in order.
  struct Case {
    const char* name;
    std::vector<Held> constraints;
    // Values of x, y and z. A variable that no constraint mentions is expected to stay at 0. In
    // the chain case y <= 50 caps x at 40, the weak wish for 100 pulls x up to that cap, and z is
    // half of it, 20.
    std::vector<double> expected;
  } cases[] = {
      {"two equations at once",
       {{{{{0, 1}, {1, 1}}, -10}, R::kEqual, kReq}, {{{{0, 1}, {1, -1}}, -2}, R::kEqual, kReq}},
       {6, 4, 0}},
      {"a cycle: x = y, y = z, z = x, and their sum",
       {{{{{0, 1}, {1, -1}}}, R::kEqual, kReq},
        {{{{1, 1}, {2, -1}}}, R::kEqual, kReq},
        {{{{2, 1}, {0, -1}}}, R::kEqual, kReq},
        {{{{0, 1}, {1, 1}, {2, 1}}, -300}, R::kEqual, kReq}},
       {100, 100, 100}},
      {"the heavier of two wishes wins",
       {{{{{0, 1}}, -20}, R::kEqual, 250}, {{{{0, 1}}, -10}, R::kEqual, 750}},
       {10, 0, 0}},
      {"a required bound beats any wish",
       {{{{{0, 1}}, -10}, R::kEqual, 999}, {{{{0, 1}}, -15}, R::kGreaterOrEqual, kReq}},
       {15, 0, 0}},
      {"a weighted bound bends before a heavier wish",
       {{{{{0, 1}}, -10}, R::kLessOrEqual, 250}, {{{{0, 1}}, -30}, R::kEqual, 750}},
       {30, 0, 0}},
      {"bounds carried through a chain",
       {{{{{0, 1}, {1, -1}}, 10}, R::kLessOrEqual, kReq},   // x <= y - 10
        {{{{1, 1}}, -50}, R::kLessOrEqual, kReq},            // y <= 50
        {{{{0, 1}}, -100}, R::kEqual, 1},                    // x wants 100
        {{{{2, 1}, {0, -0.5}}}, R::kEqual, kReq}},           // z = x / 2
       {40, 50, 20}},
      {"a repeated equation is no conflict",
       {{{{{0, 1}}, -7}, R::kEqual, kReq}, {{{{0, 1}}, -7}, R::kEqual, kReq}},
       {7, 0, 0}},
  };
  for (const auto& c : cases) {
    S solver;
    for (int i = 0; i < 3; ++i) solver.newVariable();
    for (const auto& h : c.constraints) {
      S::ConstraintId id = 0;
      // kOk means accepted, not fulfilled: the wish for 20 with strength 250 is accepted although
      // the heavier one leaves x at 10.
      EXPECT_EQ(solver.addConstraint(h.expression, h.relation, h.strength, &id), S::Status::kOk) << c.name;
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(solver.value(i), c.expected[size_t(i)], 1e-9) << c.name << " var " << i;
  }
}

TEST(SimplexSolverTest, RefusesContradictingRequiredConstraintsAndKeepsItsSolution) {
  S solver;
  const S::Variable x = solver.newVariable(), y = solver.newVariable();
  S::ConstraintId sum = 0, wish = 0, id = 0;
  ASSERT_EQ(solver.addConstraint({{{x, 1}, {y, 1}}, -10}, R::kEqual, S::kRequired, &sum), S::Status::kOk);
  ASSERT_EQ(solver.addConstraint({{{x, 1}}, 0}, R::kGreaterOrEqual, S::kRequired, &id), S::Status::kOk);
  ASSERT_EQ(solver.addConstraint({{{y, 1}}, 0}, R::kGreaterOrEqual, S::kRequired, &id), S::Status::kOk);
  // With x + y = 10 and both at least 0, this wish settles the system at x = 3, y = 7, the values
  // that must survive the refusals below.
  ASSERT_EQ(solver.addConstraint({{{x, 1}}, -3}, R::kEqual, 10, &wish), S::Status::kOk);
  struct Case {
    const char* name;
    S::Expression expression;
    R relation;
  } refused[] = {
      {"x + y >= 20 (phase one finds no solution)", {{{x, 1}, {y, 1}}, -20}, R::kGreaterOrEqual},
      {"x + y == 11 (only fixed symbols left)", {{{x, 1}, {y, 1}}, -11}, R::kEqual},
      {"x <= -1", {{{x, 1}}, 1}, R::kLessOrEqual},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(solver.addConstraint(c.expression, c.relation, S::kRequired, &id), S::Status::kUnsatisfiable) << c.name;
    EXPECT_NEAR(solver.value(x), 3, 1e-9) << c.name;
    EXPECT_NEAR(solver.value(y), 7, 1e-9) << c.name;
  }
  // The solver goes on as if the refused ones had never come.
  ASSERT_EQ(solver.addConstraint({{{y, 1}}, -8}, R::kGreaterOrEqual, S::kRequired, &id), S::Status::kOk);
  // The sum is still 10, so y >= 8 leaves x at most 2 and the weighted wish for 3 misses by 1.
  EXPECT_NEAR(solver.value(x), 2, 1e-9);
  ASSERT_EQ(solver.removeConstraint(sum), S::Status::kOk);
  // The same constraint was refused while the sum was fixed at 10; with that one removed it fits.
  EXPECT_EQ(solver.addConstraint({{{x, 1}, {y, 1}}, -20}, R::kGreaterOrEqual, S::kRequired, &id), S::Status::kOk);
  EXPECT_NEAR(solver.value(x), 3, 1e-9);
  // Only a lower limit is checked, since with x = 3 any y from 17 up satisfies everything.
  EXPECT_GE(solver.value(y), 17 - 1e-9);
  // An id is spent once its constraint has been removed.
  EXPECT_EQ(solver.removeConstraint(sum), S::Status::kUnknownConstraint);
  // Numbers that are no numbers, and variables the solver never made, change nothing.
  struct Bad {
    S::Expression expression;
    double strength;
    S::Status status;
  } bad[] = {
      {{{{x, NAN}}, 1}, S::kRequired, S::Status::kNotFinite},
      {{{{x, 1}}, INFINITY}, 5, S::Status::kNotFinite},
      {{{{x, 1}}, 1}, 0, S::Status::kBadStrength},
      {{{{x, 1}}, 1}, NAN, S::Status::kBadStrength},
      {{{{99, 1}}, 1}, S::kRequired, S::Status::kUnknownVariable},
      {{{{-1, 1}}, 1}, S::kRequired, S::Status::kUnknownVariable},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(solver.addConstraint(b.expression, R::kEqual, b.strength, &id), b.status);
    EXPECT_NEAR(solver.value(x), 3, 1e-9);
  }
}

TEST(SimplexSolverTest, EditVariablesFollowSuggestionsWithinRequiredBounds) {
  S solver;
  const S::Variable x = solver.newVariable(), y = solver.newVariable();
  S::ConstraintId id = 0;
  ASSERT_EQ(solver.addConstraint({{{x, 1}, {y, 1}}, -100}, R::kEqual, S::kRequired, &id), S::Status::kOk);
  ASSERT_EQ(solver.addConstraint({{{y, 1}}, -30}, R::kGreaterOrEqual, S::kRequired, &id), S::Status::kOk);
  ASSERT_EQ(solver.addConstraint({{{y, 1}}, -50}, R::kEqual, 1, &id), S::Status::kOk);
  EXPECT_EQ(solver.suggestValue(x, 1), S::Status::kUnknownEditVariable);
  // An edit has to be able to give way to required constraints, so it may not be required itself.
  EXPECT_EQ(solver.addEditVariable(x, S::kRequired), S::Status::kBadStrength);
  ASSERT_EQ(solver.addEditVariable(x, 500), S::Status::kOk);
  EXPECT_EQ(solver.addEditVariable(x, 500), S::Status::kDuplicateEditVariable);
  EXPECT_NEAR(solver.value(x), 50, 1e-9);  // an edit starts where the variable is
  struct Step {
    double suggestion, x, y;
  } steps[] = {{20, 20, 80}, {90, 70, 30}, {70, 70, 30}, {-5, -5, 105}, {10, 10, 90}};
  // The steps share one solver, so each starts from the last one's solution. Suggesting 90 would
  // put y at 10, below its required 30, so x stops at 70. Nothing bounds x from below, so -5 is
  // met exactly with y at 105. The edit's strength of 500 outweighs the wish of strength 1 for y =
  // 50.
  for (const auto& s : steps) {
    ASSERT_EQ(solver.suggestValue(x, s.suggestion), S::Status::kOk);
    EXPECT_NEAR(solver.value(x), s.x, 1e-9) << s.suggestion;
    EXPECT_NEAR(solver.value(y), s.y, 1e-9) << s.suggestion;
  }
  EXPECT_EQ(solver.suggestValue(x, NAN), S::Status::kNotFinite);
  EXPECT_NEAR(solver.value(x), 10, 1e-9);
  ASSERT_EQ(solver.removeEditVariable(x), S::Status::kOk);
  EXPECT_FALSE(solver.hasEditVariable(x));
  EXPECT_NEAR(solver.value(y), 50, 1e-9);  // the weak wish is alone again
  EXPECT_EQ(solver.removeEditVariable(x), S::Status::kUnknownEditVariable);
}

// Random additions, removals and suggestions: after each, every required constraint
// holds and the weighted error is the one a solver given the same constraints from
// scratch reaches, so no incremental step leaves a worse or broken solution.
TEST(SimplexSolverTest, IncrementalStepsReachTheSameOptimumAsAFreshSolve) {
  // A fixed seed repeats the same sequence on each run, so a reported round and step can be
  // reproduced.
  std::mt19937 random(69);
  constexpr int kVariables = 6;
  auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 60; ++round) {
    S solver;
    for (int i = 0; i < kVariables; ++i) solver.newVariable();
    std::vector<std::pair<S::ConstraintId, Held>> held;
    auto add = [&](const Held& h) {
      S::ConstraintId id = 0;
      const S::Status status = solver.addConstraint(h.expression, h.relation, h.strength, &id);
      // Only accepted constraints are recorded, so held stays equal to what the solver contains,
      // apart from the edit.
      if (status == S::Status::kOk) held.push_back({id, h});
      return status;
    };
    for (int i = 0; i < kVariables; ++i) {
      if (round % 2 && i % 2) continue;  // every other round leaves some variables free
      ASSERT_EQ(add({{{{i, 1}}, 0}, R::kGreaterOrEqual, S::kRequired}), S::Status::kOk);
      ASSERT_EQ(add({{{{i, 1}}, -100}, R::kLessOrEqual, S::kRequired}), S::Status::kOk);
    }
    // Entries before this index are the variable bounds, 12 in even rounds and 6 in odd ones. The
    // removal step picks from this index on, so they stay for the whole round.
    const size_t bounds = held.size();
    std::vector<double> edits(kVariables, 0);
    // The edit starts at the variable's current value, which the comparison takes to be the 0 in
    // edits[0].
    ASSERT_EQ(solver.addEditVariable(0, 5), S::Status::kOk);
    for (int step = 0; step < 30; ++step) {
      // Values 0 to 4 add a constraint, 5 to 7 remove one, and 8 or 9 suggest a value, as do 5 to
      // 7 when nothing beyond the bounds is held.
      const int op = uniform(0, 9);
      if (op < 5) {
        // Both picks may name the same variable. With coefficients 1 and -1 the terms then cancel,
        // and what remains is a constant compared with zero.
        const int a = uniform(0, kVariables - 1), b = uniform(0, kVariables - 1);
        Held h{{{{a, double(uniform(1, 3))}, {b, -double(uniform(1, 2))}}, double(uniform(-60, 60))},
               R(uniform(0, 2)),
               uniform(0, 2) == 0 ? S::kRequired : double(uniform(1, 999))};
        const S::Status status = add(h);
        // A refusal is legitimate only for a required constraint; a weighted one can always bend.
        ASSERT_TRUE(status == S::Status::kOk || (status == S::Status::kUnsatisfiable && h.strength == S::kRequired));
      } else if (op < 8 && held.size() > bounds) {
        // With 12 bounds and 15 held, the draw is 0 to 2 and k is 12 to 14.
        const size_t k = bounds + size_t(uniform(0, int(held.size() - bounds) - 1));
        ASSERT_EQ(solver.removeConstraint(held[k].first), S::Status::kOk);
        held.erase(held.begin() + long(k));
      } else {
        edits[0] = uniform(-20, 120);
        ASSERT_EQ(solver.suggestValue(0, edits[0]), S::Status::kOk);
      }
      S fresh;
      for (int i = 0; i < kVariables; ++i) fresh.newVariable();
      double cost = 0, freshCost = 0;
      // The fresh solver has no edit variable; an equality of the same strength, 5, stands for the
      // suggestion.
      const Held edit{{{{0, 1}}, -edits[0]}, R::kEqual, 5};
      for (const auto& [id, h] : held) {
        S::ConstraintId unused = 0;
        // Held constraints were accepted together, and removing some cannot make the rest
        // contradict, so each must be accepted again.
        ASSERT_EQ(fresh.addConstraint(h.expression, h.relation, h.strength, &unused), S::Status::kOk);
        if (h.strength == S::kRequired) {
          ASSERT_LT(Violation(solver, h), 1e-7) << "round " << round << " step " << step;
        } else {
          cost += h.strength * Violation(solver, h);
        }
      }
      S::ConstraintId unused = 0;
      ASSERT_EQ(fresh.addConstraint(edit.expression, edit.relation, edit.strength, &unused), S::Status::kOk);
      cost += 5 * Violation(solver, edit);
      // A second pass is needed because the fresh solver's values are final only once the edit
      // equality is in.
      for (const auto& [id, h] : held)
        if (h.strength != S::kRequired) freshCost += h.strength * Violation(fresh, h);
      freshCost += 5 * Violation(fresh, edit);
      // Costs are compared rather than variable values, since different solutions can share the
      // lowest cost. The tolerance grows with the cost: about 0.001 at a cost of 1000.
      ASSERT_NEAR(cost, freshCost, 1e-6 * (1 + freshCost)) << "round " << round << " step " << step;
    }
  }
}

}  // namespace
