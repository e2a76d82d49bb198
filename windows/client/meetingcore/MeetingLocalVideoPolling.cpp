#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"

#include <algorithm>

#include "platform/clock.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace meetingcore {

namespace {
constexpr uint8_t kStatusRunning = 2;
constexpr uint8_t kStatusStopped = 1;
constexpr int32_t kOperationRunning = 1;
constexpr int32_t kOperationStopped = 2;
constexpr uint64_t kListMessage = 0;
constexpr uint64_t kStateMessage = 1;
}  // namespace

MeetingLocalVideoPolling::~MeetingLocalVideoPolling() { Uninit(); }

void MeetingLocalVideoPolling::SetContainer(IMeetingDataContainer* container, commonutil::AppMsgPump* pump) {
  m_container = container;
  m_pump = pump;
}

bool MeetingLocalVideoPolling::Init(IMeetingLocalVideoPollingNotify* observer) {
  if (!observer || !m_pump) return false;
  if (!m_added) {
    if (!m_pump->AddHandler(this)) return false;
    if (!m_pump->MapHandler(kPollingMessage, this)) {
      m_pump->RemoveHandler(this);
      return false;
    }
    m_added = true;
  }
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_observer = observer;
  }
  if (!m_running.exchange(true)) {
    m_startUs = platform::MonotonicUs();
    m_worker = std::thread([this] { PollingThread(); });
  }
  return true;
}

void MeetingLocalVideoPolling::Uninit() {
  // The worker goes first, so nothing is posted to a handler the pump no longer has.
  if (m_running.exchange(false)) m_wake.Release(1);
  if (m_worker.joinable()) m_worker.join();
  if (m_added && m_pump) m_pump->RemoveHandler(this);
  m_added = false;
  WBASELIB::WAutoLock hold(&m_lock);
  m_observer = nullptr;
  m_definitions.clear();
  m_states.clear();
  m_pending.clear();
}

void MeetingLocalVideoPolling::PostPollingMessage() {
  if (m_pump) m_pump->PostMsg(m_handlerId, kPollingMessage, kListMessage, 0, nullptr);
}

void MeetingLocalVideoPolling::StartState(const VideoPollingParam& p) {
  RunState run;
  run.state.bPollingID = p.bPollingID;
  run.state.nOperation = kOperationRunning;
  run.state.bScreen = p.bScreen;
  run.state.bWindow = p.bWindow;
  run.state.dwInterval = p.dwInterval;
  m_states.emplace(p.bPollingID, run);  // a running state keeps its place
}

void MeetingLocalVideoPolling::UpdatePolling(int32_t type, const VideoPollingParam& p) {
  if (!m_pump) return;
  WBASELIB::WAutoLock hold(&m_lock);
  switch (type) {
    case kAddPolling:
      m_definitions[p.bPollingID] = p;
      if (p.bStatus == kStatusRunning) StartState(p);
      return;
    case kChangePolling: {
      auto found = m_definitions.find(p.bPollingID);
      if (found == m_definitions.end()) return;
      const uint8_t before = found->second.bStatus;
      found->second = p;
      if (p.bStatus == before) return;
      if (p.bStatus == kStatusRunning) {
        StartState(p);
        return;
      }
      if (auto state = m_states.find(p.bPollingID); state != m_states.end()) {
        state->second.remainingMs = 0;
        state->second.state.nOperation = kOperationStopped;
      }
      return;
    }
    case kStopPolling: {
      auto found = m_definitions.find(p.bPollingID);
      if (found == m_definitions.end()) return;
      if (auto state = m_states.find(p.bPollingID); state != m_states.end())
        state->second.state.nOperation = kOperationStopped;
      found->second.bStatus = kStatusStopped;
      return;
    }
    default:
      return;
  }
}

void MeetingLocalVideoPolling::PollingThread() {
  // Time is read from the process clock and counted from the start, so a late first
  // wake, a stalled or a test-driven clock still gives one tick per 500 ms that passed,
  // never a burst.
  uint64_t lastUs = m_startUs;
  uint64_t counterMs = 1;
  while (m_running.load()) {
    const uint64_t dueUs = lastUs + uint64_t(kWakeMs) * 1000;
    // Until the due time itself: a wait of the time left, measured before the call, would
    // end that much later when the thread is held up between the reading and the wait.
    if (platform::MonotonicUs() < dueUs) m_wake.WaitUntil(dueUs);
    if (!m_running.load()) return;
    const uint64_t nowUs = platform::MonotonicUs();
    if (nowUs <= lastUs) continue;
    counterMs += (nowUs - lastUs) / 1000;
    lastUs = nowUs;
    if (counterMs >= kTickMs) {
      OnTimer();
      counterMs = 0;
    }
  }
}

void MeetingLocalVideoPolling::OnTimer() {
  bool post = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_pending.clear();
    for (auto& [id, run] : m_states) {
      if (run.state.nOperation == kOperationStopped) {
        m_pending.push_back(run.state);
        continue;
      }
      run.remainingMs -= kTickMs;
      if (run.remainingMs >= 1) continue;
      auto definition = m_definitions.find(id);
      if (definition == m_definitions.end() || definition->second.bStatus == kStatusStopped) continue;
      VideoPollingState next = run.state;
      if (!SelectNextUser(definition->second, &next)) continue;
      run.state.dwCurUserID = next.dwCurUserID;
      run.state.dwNextUserID = next.dwNextUserID;
      // A changed definition's interval and window apply from this step on.
      run.state.dwInterval = definition->second.dwInterval;
      run.state.bScreen = definition->second.bScreen;
      run.state.bWindow = definition->second.bWindow;
      run.remainingMs = int64_t(run.state.dwInterval) * 1000;
      m_pending.push_back(run.state);
    }
    post = !m_pending.empty();
  }
  if (post && m_pump) m_pump->PostMsg(m_handlerId, kPollingMessage, kStateMessage, 0, nullptr);
  ++m_ticks;  // after the post: a tick counted has its report queued
}

bool MeetingLocalVideoPolling::SelectNextUser(const VideoPollingParam& d, VideoPollingState* s) {
  const std::list<uint32_t>& users = d.lsUserID;
  if (users.size() < 2) return false;
  MeetingUserManager* manager = m_container ? m_container->GetUserManager() : nullptr;
  if (s->dwCurUserID != 0) {
    auto at = std::find(users.begin(), users.end(), s->dwNextUserID);
    for (; at != users.end(); ++at) {
      s->dwCurUserID = *at;
      RoomUserInfo user;
      if (manager && manager->CopyUser(*at, &user) && user.bUserState != 1) {
        auto after = std::next(at);
        s->dwNextUserID = after == users.end() ? users.front() : *after;
        return true;
      }
    }
    s->dwCurUserID = s->dwNextUserID = 0;
  }
  s->dwCurUserID = users.front();
  s->dwNextUserID = *std::next(users.begin());
  return true;
}

bool MeetingLocalVideoPolling::HandleProcess(commonutil::Message* message) {
  if (!message) return false;
  const uint32_t type = message->type;
  const uint64_t value = message->value1;
  commonutil::ReleaseMessage(message);
  if (type != kPollingMessage) return false;
  if (value == kListMessage) DeliverList();
  if (value == kStateMessage) DeliverStates();
  return true;
}

void MeetingLocalVideoPolling::DeliverList() {
  std::list<VideoPollingParam> pollings;
  IMeetingLocalVideoPollingNotify* observer = nullptr;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    observer = m_observer;
    for (const auto& [id, p] : m_definitions)
      if (p.bStatus != kStatusStopped) pollings.push_back(p);
  }
  if (observer) observer->OnVideoPollingList(pollings);
}

void MeetingLocalVideoPolling::DeliverStates() {
  std::list<VideoPollingState> reports;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    // Each report is delivered once, however many 1008s the pump still holds; a stopped
    // polling's state goes with its report.
    reports.swap(m_pending);
    for (const VideoPollingState& state : reports)
      if (state.nOperation == kOperationStopped) m_states.erase(state.bPollingID);
  }
  for (const VideoPollingState& state : reports) {
    // Read again for each report: an observer that ends the polling from its callback
    // (Uninit) may be gone before the next one.
    IMeetingLocalVideoPollingNotify* observer = nullptr;
    {
      WBASELIB::WAutoLock hold(&m_lock);
      observer = m_observer;
    }
    if (!observer) return;
    observer->OnVideoPollingState(state);
  }
}

std::map<uint8_t, VideoPollingParam> MeetingLocalVideoPolling::CopyPollings() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_definitions;
}

}  // namespace meetingcore
