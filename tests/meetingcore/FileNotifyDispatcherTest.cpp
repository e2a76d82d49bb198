#include "clientcommon/meetingcore/FileNotifyDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/IConfMainNotify.h"

namespace {

// A room notify that writes its name to the shared log on each rename answer and, on
// its first one, does what the case asks.
class ActingNotify final : public IConfMainNotify {
 public:
  ActingNotify(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  void OnActionResult(uint32_t) override {}
  void OnRenameRep(const void*) override {
    m_log->push_back(m_name);
    if (m_act) std::exchange(m_act, nullptr)();
  }
  std::function<void()> m_act;

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

// A notify may remove itself or another, or add one, while it is called: each is called
// at most once per event, one removed before its turn is not called, one added is
// called from the next event on.
TEST(FileNotifyDispatcher, NotifiesMayChangeTheListWhileTheyAreCalled) {
  struct Case {
    const char* what;
    int actor;   // 0..2: A, B, C
    int target;  // the notify removed, or -1: D is added
    std::vector<std::string> first, second;
  } cases[] = {
      {"B removes itself", 1, 1, {"A", "B", "C"}, {"A", "C"}},
      {"A removes C before its turn", 0, 2, {"A", "B"}, {"A", "B"}},
      {"C removes A after its turn", 2, 0, {"A", "B", "C"}, {"B", "C"}},
      {"B adds D", 1, -1, {"A", "B", "C"}, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    FileNotifyDispatcher dispatcher(nullptr);  // refused answers leave the container alone
    ActingNotify notifies[] = {{"A", &log}, {"B", &log}, {"C", &log}, {"D", &log}};
    for (int i = 0; i < 3; ++i) dispatcher.AddNotify(&notifies[i]);
    notifies[c.actor].m_act = [&] {
      if (c.target < 0) {
        dispatcher.AddNotify(&notifies[3]);
      } else {
        dispatcher.RmvNotify(&notifies[c.target]);
      }
    };
    dispatcher.OnRenameRep(GUID{}, L"x", 3);
    EXPECT_EQ(log, c.first);
    log.clear();
    dispatcher.OnRenameRep(GUID{}, L"x", 3);
    EXPECT_EQ(log, c.second);
  }
}

}  // namespace
