// Participants entering a meeting within one second, as the meeting window hands their
// entries to the member panel: 100, 1,000 and 5,000 entries spread evenly over a second
// of the main loop's (virtual) clock, each entry one turn, the deferred rebuilds of the
// all-users list turns of their own. Prints the panel's longest turn and its total CPU
// time, beside GIO's GListStore keeping the same rows in the same order
// (g_list_store_insert_sorted, local user first, then by id) in the same run, and the
// ratios.
//   MemberEntryBench [--counts 100,1000,5000]
#include <gio/gio.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"

namespace {

constexpr uint32_t kLocal = 1;

double ThreadCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

struct Cost {
  double longestUs = 0;
  double totalUs = 0;
  void add(double us) {
    longestUs = std::max(longestUs, us);
    totalUs += us;
  }
};

template <class F>
double Timed(F&& f) {
  const double start = ThreadCpuUs();
  f();
  return ThreadCpuUs() - start;
}

Cost Panel(uint32_t count) {
  std::vector<testsupport::ScriptedParticipant> people;
  for (uint32_t id = kLocal; id <= count + 1; ++id) {
    testsupport::ScriptedParticipant person;
    person.id = id;
    person.name = "user" + std::to_string(id);
    people.push_back(person);
  }
  testsupport::ScriptedMeetingRoom room(people, {{"attendee", {"Audio", "Video", "ViewParticipant"}}});
  auto users = room.DataContainer()->userMgr;
  std::vector<std::shared_ptr<RoomUserInfoObj>> entering;
  for (uint32_t id = kLocal + 1; id <= count + 1; ++id) {
    auto user = std::make_shared<RoomUserInfoObj>();
    users->getUser(id, user.get());
    entering.push_back(user);
  }
  auto panel = KQViewMeetingUserCtrl::make();
  panel->view();
  NSRunLoop::advance(10000);  // no request of an earlier run within the throttle
  Cost cost;
  // The local user is announced when the window shows, then the others arrive.
  auto local = std::make_shared<RoomUserInfoObj>();
  users->getUser(kLocal, local.get());
  cost.add(Timed([&] { panel->OnUserEnter(local); }));
  // Entry i comes at i * 1000 / count ms; between entries the clock moves and the
  // timers that come due (the deferred rebuilds) run, each a turn.
  uint64_t nowUs = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t dueUs = uint64_t(i) * 1000000 / count;
    if (dueUs / 1000 > nowUs / 1000) cost.add(Timed([&] { NSRunLoop::advance(dueUs / 1000 - nowUs / 1000); }));
    nowUs = dueUs;
    cost.add(Timed([&] { panel->OnUserEnter(entering[i]); }));
  }
  cost.add(Timed([&] { NSRunLoop::advance(1000); }));
  if (panel->tableData_AllUser().size() != count + 1) {
    std::fprintf(stderr, "the panel lists %zu of %u participants\n", panel->tableData_AllUser().size(), count + 1);
    std::exit(1);
  }
  panel->destroy();
  return cost;
}

gint CompareRows(gconstpointer a, gconstpointer b, gpointer) {
  const auto first = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(a), "id"));
  const auto second = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(b), "id"));
  if (first == second) return 0;
  if (first == kLocal) return -1;
  if (second == kLocal) return 1;
  return first < second ? -1 : 1;
}

Cost Peer(uint32_t count) {
  GListStore* store = g_list_store_new(G_TYPE_OBJECT);
  Cost cost;
  // The same entries in the same order of arrival: the local user, then the others.
  for (uint32_t id = kLocal; id <= count + 1; ++id) {
    GObject* row = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    g_object_set_data(row, "id", GUINT_TO_POINTER(id));
    cost.add(Timed([&] { g_list_store_insert_sorted(store, row, CompareRows, nullptr); }));
    g_object_unref(row);
  }
  if (g_list_model_get_n_items(G_LIST_MODEL(store)) != count + 1) std::exit(1);
  g_object_unref(store);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> counts = {100, 1000, 5000};
  if (argc == 3 && std::string(argv[1]) == "--counts") {
    counts.clear();
    std::istringstream list(argv[2]);
    for (std::string item; std::getline(list, item, ',');) counts.push_back(uint32_t(std::strtoul(item.c_str(), nullptr, 10)));
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: MemberEntryBench [--counts 100,1000,5000]\n");
    return 2;
  }
  NSRunLoop::useVirtualClock();
  TextSystem::useFixedMetrics();
  testsupport::FakeMeetingServices services;
  for (uint32_t count : counts) {
    if (count == 0) continue;
    const Cost panel = Panel(count);
    const Cost peer = Peer(count);
    std::printf(
        "%u entries in 1 s: member panel longest turn %.2f ms, CPU %.2f ms; GListStore sorted insert longest %.3f ms, "
        "CPU %.2f ms; ratio longest %.1f, CPU %.1f\n",
        count, panel.longestUs / 1000, panel.totalUs / 1000, peer.longestUs / 1000, peer.totalUs / 1000,
        panel.longestUs / std::max(peer.longestUs, 1.0), panel.totalUs / std::max(peer.totalUs, 1.0));
  }
  return 0;
}
