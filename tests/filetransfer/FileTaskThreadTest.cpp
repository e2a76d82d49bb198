// The task thread's order and its reports into the owner's queue.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/filetransfer/OwnerQueue.h"
#include "filetransfer/CFileTaskThread.h"

namespace {

using filetest::OwnerQueue;

// Notes each task it runs, in order.
class NotingTaskThread final : public CFileTaskThread {
 public:
  // Stops the worker here because by the time the base destructor runs, this override of
  // ExcuteTask, the mutex and the list are gone, and a worker still running would have nothing
  // valid to use.
  ~NotingTaskThread() override { Stop(); }
  std::vector<std::string> Ran() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_ran;
  }
  // The worker reads this under the mutex but a test writes it without, so it has to be set before
  // Start.
  bool failIndex2 = false;

 protected:
  bool ExcuteTask(const FileTask& task) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_ran.push_back(std::to_string(task.index) + ":" + task.input);
    return !(failIndex2 && task.index == 2);
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_ran;
};


TEST(FileTaskOrder, HigherPrioritiesRunFirstAndEqualOnesInArrivalOrder) {
  OwnerQueue owner;
  NotingTaskThread thread;
  thread.SetOwnerQueue(&owner.pool, &owner.queue, 77);
  struct Add {
    int index;
    int priority;
  };
  const std::vector<Add> adds = {{1, -1}, {2, -1}, {3, 100}, {4, 99}};
  for (const Add& a : adds) thread.AddTask(a.index, "in" + std::to_string(a.index), "out", a.priority);
  EXPECT_EQ(thread.GetTaskCount(), 4);
  ASSERT_TRUE(thread.Start(203));
  // Braced initialisers are evaluated left to right, so the vector holds the reports in the order
  // they arrived. Once all four are in, Ran can be read as a complete list.
  const std::vector<std::string> results = {owner.Next(), owner.Next(), owner.Next(), owner.Next()};
  EXPECT_EQ(thread.Ran(), (std::vector<std::string>{"3:in3", "4:in4", "1:in1", "2:in2"}));
  // A report reads as the number given to Start, 0 for success or 1 for failure, the task index
  // and the last SetOwnerQueue argument: task 3 gives 203/0/3/77.
  EXPECT_EQ(results, (std::vector<std::string>{"203/0/3/77", "203/0/4/77", "203/0/1/77", "203/0/2/77"}));
  EXPECT_EQ(thread.GetTaskCount(), 0);
}

TEST(FileTaskOrder, ATaskAddedAgainForAnIndexReplacesTheFirst) {
  OwnerQueue owner;
  NotingTaskThread thread;
  thread.SetOwnerQueue(&owner.pool, &owner.queue, 0);
  thread.AddTask(1, "first", "out", -1);
  thread.AddTask(2, "other", "out", -1);
  // The replacement joins at the back instead of taking over the old place, which is why 2 runs
  // before 1 below.
  thread.AddTask(1, "second", "out", -1);
  EXPECT_EQ(thread.GetTaskCount(), 2);
  ASSERT_TRUE(thread.Start(203));
  owner.Next();
  owner.Next();
  EXPECT_EQ(thread.Ran(), (std::vector<std::string>{"2:other", "1:second"}));
}

TEST(FileTaskOrder, SetTaskPriorityMovesAListedTaskOnly) {
  OwnerQueue owner;
  NotingTaskThread thread;
  thread.SetOwnerQueue(&owner.pool, &owner.queue, 0);
  thread.AddTask(1, "a", "out", -1);
  thread.AddTask(2, "b", "out", -1);
  thread.AddTask(3, "c", "out", -1);
  EXPECT_TRUE(thread.SetTaskPriority(3, 100));
  EXPECT_TRUE(thread.SetTaskPriority(2, 99));
  EXPECT_FALSE(thread.SetTaskPriority(9, 100));
  thread.failIndex2 = true;
  ASSERT_TRUE(thread.Start(203));
  EXPECT_EQ(owner.Next(), "203/0/3/0");
  EXPECT_EQ(owner.Next(), "203/1/2/0");  // failed
  EXPECT_EQ(owner.Next(), "203/0/1/0");
  EXPECT_EQ(thread.Ran(), (std::vector<std::string>{"3:c", "2:b", "1:a"}));
}

TEST(FileTaskOrder, StopDropsTheTasksAndReportsNothing) {
  OwnerQueue owner;
  NotingTaskThread thread;
  thread.SetOwnerQueue(&owner.pool, &owner.queue, 0);
  thread.AddTask(1, "a", "out", -1);
  thread.AddTask(2, "b", "out", -1);
  // Start was not called, so both tasks are still listed when Stop drops them.
  thread.Stop();
  EXPECT_EQ(thread.GetTaskCount(), 0);
  EXPECT_EQ(owner.queue.GetCount(), 0u);
  EXPECT_TRUE(thread.Ran().empty());
}

}  // namespace
