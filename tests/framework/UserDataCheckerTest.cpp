#include <gtest/gtest.h>

#include <cstring>

#include "gantrel/framework/userdatachecker.h"

namespace {

// Holds a stand-alone agent through its own interface.
struct AgentHolder {
  AgentHolder() {
    auto* object = new CUserDataCheckerAgent(nullptr, nullptr);
    EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IUserDataCheckerAgent, reinterpret_cast<void**>(&agent)),
              S_OK);
  }
  ~AgentHolder() { agent->Release(); }
  IUserDataCheckerAgent* agent = nullptr;
};

class FakeChecker final : public IUserDataChecker {
 public:
  int32_t GetTextPair1(UserDataTextPair* out) override {
    seen = out;
    if (out) std::strcpy(out->first, "pair1");
    return 11;
  }
  int32_t GetTextPair2(UserDataTextPair* out) override {
    seen = out;
    return 12;
  }
  int32_t GetValuePair(UserDataValuePair* out) override {
    if (out) *out = {5, 6};
    return -13;
  }
  int32_t GetTextTriple1(UserDataTextTriple1* out) override {
    seen = out;
    return 14;
  }
  int32_t GetTextTriple2(UserDataTextTriple2* out) override {
    seen = out;
    return static_cast<int32_t>(0x80004005u);
  }
  void* seen = reinterpret_cast<void*>(1);
};

TEST(UserDataChecker, AnswersDefaultsWithoutAChecker) {
  AgentHolder h;
  EXPECT_FALSE(h.agent->HasChecker());

  UserDataTextPair pair;
  std::memset(&pair, 'x', sizeof pair);
  EXPECT_EQ(h.agent->GetTextPair1(&pair), 0);
  EXPECT_STREQ(pair.first, "N/A");
  EXPECT_STREQ(pair.second, "N/A");
  std::memset(&pair, 'x', sizeof pair);
  EXPECT_EQ(h.agent->GetTextPair2(&pair), 0);
  EXPECT_STREQ(pair.first, "N/A");
  EXPECT_STREQ(pair.second, "N/A");

  UserDataValuePair values{7, 8};
  EXPECT_EQ(h.agent->GetValuePair(&values), 0);
  EXPECT_EQ(values.first, 0);
  EXPECT_EQ(values.second, 0);

  UserDataTextTriple1 t1;
  std::memset(&t1, 'x', sizeof t1);
  EXPECT_EQ(h.agent->GetTextTriple1(&t1), 0);
  EXPECT_STREQ(t1.first, "N/A");
  EXPECT_STREQ(t1.second, "N/A");
  EXPECT_STREQ(t1.third, "N/A");

  UserDataTextTriple2 t2;
  std::memset(&t2, 'x', sizeof t2);
  EXPECT_EQ(h.agent->GetTextTriple2(&t2), 0);
  EXPECT_STREQ(t2.first, "N/A");
  EXPECT_STREQ(t2.second, "N/A");
  EXPECT_STREQ(t2.third, "N/A");

  // A null record is harmless without a checker.
  EXPECT_EQ(h.agent->GetTextPair1(nullptr), 0);
  EXPECT_EQ(h.agent->GetValuePair(nullptr), 0);
  EXPECT_EQ(h.agent->GetTextTriple1(nullptr), 0);
  EXPECT_EQ(h.agent->GetTextTriple2(nullptr), 0);
}

TEST(UserDataChecker, ForwardsToTheCheckerUnchangedUntilItIsRemoved) {
  AgentHolder h;
  FakeChecker checker;
  h.agent->SetChecker(&checker);
  EXPECT_TRUE(h.agent->HasChecker());

  UserDataTextPair pair{};
  EXPECT_EQ(h.agent->GetTextPair1(&pair), 11);
  EXPECT_STREQ(pair.first, "pair1");
  EXPECT_EQ(h.agent->GetTextPair2(nullptr), 12);
  EXPECT_EQ(checker.seen, nullptr);  // a null record reaches the checker as it is
  UserDataValuePair values{};
  EXPECT_EQ(h.agent->GetValuePair(&values), -13);
  EXPECT_EQ(values.first, 5);
  UserDataTextTriple1 t1{};
  EXPECT_EQ(h.agent->GetTextTriple1(&t1), 14);
  EXPECT_EQ(checker.seen, &t1);
  UserDataTextTriple2 t2{};
  EXPECT_EQ(h.agent->GetTextTriple2(&t2), static_cast<int32_t>(0x80004005u));  // errors come back unchanged

  h.agent->SetChecker(nullptr);
  EXPECT_FALSE(h.agent->HasChecker());
  EXPECT_EQ(h.agent->GetTextTriple2(&t2), 0);
  EXPECT_STREQ(t2.third, "N/A");
}

TEST(UserDataChecker, AnswersItsInterfaceAndIUnknownOnly) {
  AgentHolder h;
  void* out = nullptr;
  EXPECT_EQ(h.agent->QueryInterface(IID_IUserDataCheckerAgent, &out), S_OK);
  EXPECT_EQ(out, h.agent);
  h.agent->Release();
  EXPECT_EQ(h.agent->QueryInterface(IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(h.agent->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(h.agent->QueryInterface(IID_IUserDataCheckerAgent, nullptr), E_POINTER);
}

}  // namespace
