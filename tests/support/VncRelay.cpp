#include "tests/support/VncRelay.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

uint16_t Le16(const std::vector<uint8_t>& m, size_t at) { return uint16_t(m[at] | (m[at + 1] << 8)); }
uint32_t Le32(const std::vector<uint8_t>& m, size_t at) {
  return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}
void SetLe16(std::vector<uint8_t>& m, size_t at, uint16_t v) {
  m[at] = uint8_t(v);
  m[at + 1] = uint8_t(v >> 8);
}
void SetLe32(std::vector<uint8_t>& m, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void SetIdentifier(std::vector<uint8_t>& m, size_t at, const std::string& identifier) {
  std::memcpy(m.data() + at, identifier.data(), 16);
}

}  // namespace

VncRelay::VncRelay(IUnknown* framework) : m_server(framework) {
  m_server.KeepRecords(false);
  m_server.SetResponder([this](const FakeServerReceived& message) {
    OnMessage(message);
    return std::vector<FakeServerAction>{};
  });
  m_server.SetEventObserver([this](const FakeServerEvent& event) {
    if (event.code == SESSION_EVENT_CLOSED) OnClosed(event.sessionId);
  });
  m_sender = std::thread([this] { SenderLoop(); });
}

VncRelay::~VncRelay() {
  m_server.StopEvents();
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_sender.join();
}

uint16_t VncRelay::Start(uint16_t appId, uint16_t port) {
  if (!m_server.AddApplication(appId, 0)) return 0;
  return m_server.ListenTcp(port);
}

void VncRelay::SetHostLoginReply(uint16_t result, uint8_t version) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_hostResult = result;
  m_hostVersion = version;
}

void VncRelay::SetFeedBackScript(uint32_t everyData, std::vector<VncRelayFeedBack> script) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_feedBackEvery = everyData;
  m_feedBacks = std::move(script);
  m_nextFeedBack = 0;
}

void VncRelay::SetFeedBackEvery(uint32_t intervalMs) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_feedBackEveryMs = intervalMs;
    m_lastFeedBack = std::chrono::steady_clock::now();
  }
  m_wake.notify_all();
}

std::vector<uint8_t> VncRelay::FeedBackFor(const std::string& identifier, uint16_t avgDelay, uint16_t netFlowCmd) {
  uint16_t total = 0, weak = 0;
  for (const auto& [session, v] : m_viewers) {
    if (v.identifier != identifier) continue;
    ++total;
    const auto out = m_outgoing.find(session);
    const bool behind = out != m_outgoing.end() && out->second.windowFull;
    weak += (v.stalled || behind) ? 1 : 0;
  }
  std::vector<uint8_t> feedBack(12, 0);
  SetLe16(feedBack, 0, kFeedBack);
  SetLe16(feedBack, 4, total);
  SetLe16(feedBack, 6, weak);
  SetLe16(feedBack, 8, avgDelay);
  SetLe16(feedBack, 10, netFlowCmd);
  return feedBack;
}

void VncRelay::ViewersChanged(const std::string& identifier) {
  if (m_feedBackEveryMs == 0) return;
  const auto host = m_hosts.find(identifier);
  if (host == m_hosts.end()) return;
  // At once, so that a viewer leaving and another coming within one interval is seen as
  // a new viewer, which needs a key frame.
  std::vector<uint8_t> feedBack = FeedBackFor(identifier, 0, 0);
  Queue(host->second.session, std::move(feedBack));
}

void VncRelay::PeriodicFeedBack(std::chrono::steady_clock::time_point now) {
  if (m_feedBackEveryMs == 0 || now - m_lastFeedBack < std::chrono::milliseconds(m_feedBackEveryMs)) return;
  m_lastFeedBack = now;
  for (const auto& [identifier, host] : m_hosts) {
    std::vector<uint8_t> feedBack = FeedBackFor(identifier, 0, 0);
    // Up while every viewer keeps up, down once half of them are behind.
    const uint16_t total = Le16(feedBack, 4), weak = Le16(feedBack, 6);
    const uint16_t cmd = total == 0 ? 0 : weak == 0 ? 1 : weak * 2 >= total ? 2 : 0;
    SetLe16(feedBack, 10, cmd);
    Queue(host.session, std::move(feedBack));
  }
}

void VncRelay::StallViewer(uint32_t viewerUserId, bool stall) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto& [session, viewer] : m_viewers)
      if (viewer.userId == viewerUserId) viewer.stalled = stall;
  }
  m_wake.notify_all();
}

void VncRelay::SetViewerBacklogLimit(size_t bytes) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_backlogLimit = bytes;
}

void VncRelay::DropVncData(uint64_t n) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_dropData = n;
}

bool VncRelay::CloseSessionOf(uint32_t userId) {
  uint16_t session = 0;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& [id, host] : m_hosts)
      if (host.userId == userId) session = host.session;
    for (const auto& [id, viewer] : m_viewers)
      if (viewer.userId == userId) session = id;
  }
  if (session == 0) return false;
  m_server.Close(session);
  OnClosed(session);
  return true;
}

void VncRelay::KeepData(bool keep) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_keepData = keep;
}

void VncRelay::KeepVideo(bool keep) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_keepVideo = keep;
}

std::vector<VncVideoPayload> VncRelay::TakeVideo() {
  std::lock_guard<std::mutex> guard(m_mutex);
  std::vector<VncVideoPayload> taken;
  taken.swap(m_video);
  return taken;
}

std::vector<VncRelayPassed> VncRelay::Passed() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_passed;
}

std::vector<VncRelayPassed> VncRelay::TakePassed() {
  std::lock_guard<std::mutex> guard(m_mutex);
  std::vector<VncRelayPassed> taken;
  taken.swap(m_passed);
  return taken;
}

uint64_t VncRelay::ForwardedDataCount() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_forwardedData;
}

size_t VncRelay::ViewerCount() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_viewers.size();
}

std::vector<uint32_t> VncRelay::DroppedViewers() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_droppedViewers;
}

size_t VncRelay::MaxViewerBacklog() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_maxBacklog;
}

bool VncRelay::HostLoggedIn() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return !m_hosts.empty();
}

bool VncRelay::WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void VncRelay::Record(uint16_t session, uint16_t type, const std::vector<uint8_t>& bytes, bool forwarded) {
  if (type == kVncData && !m_keepData) {
    m_passed.push_back({session, type, {}, forwarded});
    return;
  }
  m_passed.push_back({session, type, bytes, forwarded});
}

void VncRelay::Queue(uint16_t session, std::vector<uint8_t> bytes) {
  Outgoing& out = m_outgoing[session];
  out.bytes += bytes.size();
  out.messages.push_back(std::move(bytes));
  if (m_viewers.count(session)) m_maxBacklog = std::max(m_maxBacklog, out.bytes);
  m_wake.notify_all();
}

void VncRelay::DropViewer(uint16_t session, std::vector<uint16_t>& toClose) {
  const auto viewer = m_viewers.find(session);
  if (viewer == m_viewers.end()) return;
  m_droppedViewers.push_back(viewer->second.userId);
  const std::string identifier = viewer->second.identifier;
  m_viewers.erase(viewer);
  m_outgoing.erase(session);
  toClose.push_back(session);
  ViewersChanged(identifier);
}

void VncRelay::OnMessage(const FakeServerReceived& message) {
  std::vector<uint16_t> toClose;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    Handle(message, toClose);
  }
  for (const uint16_t session : toClose) m_server.Close(session);
}

void VncRelay::Handle(const FakeServerReceived& message, std::vector<uint16_t>& toClose) {
  const std::vector<uint8_t>& m = message.data;
  const uint16_t from = message.sessionId;
  if (m.size() < 2) {
    Record(from, 0, m, false);
    return;
  }
  const uint16_t type = Le16(m, 0);
  switch (type) {
    case kHostLogin: {
      if (m.size() != 28 || m[2] != 1) break;
      const std::string identifier(m.begin() + 4, m.begin() + 20);
      const auto existing = m_hosts.find(identifier);
      uint16_t result = m_hostResult;
      // One host per identifier: a second one is refused while the first is there.
      if (existing != m_hosts.end() && existing->second.session != from) result = 1;
      if (result == 0) {
        Host fresh;
        fresh.session = from;
        fresh.userId = Le32(m, 20);
        fresh.checkCode = Le32(m, 24);
        m_hosts[identifier] = std::move(fresh);
      }
      std::vector<uint8_t> reply(26, 0);
      SetLe16(reply, 0, kHostLoginRep);
      reply[2] = m_hostVersion;
      SetLe16(reply, 4, result);
      SetIdentifier(reply, 6, identifier);
      SetLe32(reply, 22, Le32(m, 20));
      Record(from, type, m, true);
      Queue(from, std::move(reply));
      return;
    }
    case kViewLogin: {
      if (m.size() != 32 || m[2] != 1) break;
      const std::string identifier(m.begin() + 4, m.begin() + 20);
      const auto host = m_hosts.find(identifier);
      // A viewer must name a host that is there and give its check code.
      const bool accepted = host != m_hosts.end() && host->second.checkCode == Le32(m, 28);
      if (accepted) {
        Viewer fresh;
        fresh.identifier = identifier;
        fresh.userId = Le32(m, 20);
        fresh.remoteUserId = Le32(m, 24);
        m_viewers[from] = std::move(fresh);
      }
      std::vector<uint8_t> reply(30, 0);
      SetLe16(reply, 0, kViewLoginRep);
      SetLe16(reply, 4, accepted ? 0 : 1);
      SetIdentifier(reply, 6, identifier);
      SetLe32(reply, 22, Le32(m, 20));
      SetLe32(reply, 26, Le32(m, 24));
      Record(from, type, m, true);
      Queue(from, std::move(reply));
      if (accepted) {
        AdmitViewer(host->second, from, m_viewers[from]);
        ViewersChanged(identifier);
      }
      return;
    }
    case kVncData: {
      if (m.size() < 7 || m.size() > 64518) break;
      ++m_dataSeen;
      if (m_dataSeen == m_dropData) {
        Record(from, type, m, false);
        return;
      }
      const auto viewer = m_viewers.find(from);
      if (viewer != m_viewers.end()) {
        const auto host = m_hosts.find(viewer->second.identifier);
        if (host == m_hosts.end()) break;
        std::vector<uint8_t> toHost = m;
        if (!ViewerDataToHost(host->second, from, viewer->second, toHost)) {
          Record(from, type, m, false);
          return;
        }
        Record(from, type, m, true);
        ++m_forwardedData;
        Queue(host->second.session, std::move(toHost));
        return;
      }
      for (auto& [identifier, host] : m_hosts) {
        if (host.session != from) continue;
        Record(from, type, m, true);
        ++m_forwardedData;
        TrackHostData(host, m);
        if (m_keepVideo) m_extractors[from].Feed(m.data(), m.size(), &m_video);
        std::vector<uint16_t> behind;
        for (auto& [session, v] : m_viewers) {
          if (v.identifier != identifier) continue;
          // A viewer handed the greeting takes the stream from the next message's start.
          if (!v.synced && m[5] == 0) v.synced = true;
          if (v.synced) Queue(session, m);
          if (m_outgoing[session].bytes > m_backlogLimit) behind.push_back(session);
        }
        // A viewer that takes nothing would hold the relay's memory without bound.
        for (const uint16_t session : behind) DropViewer(session, toClose);
        ++m_hostData;
        if (m_feedBackEvery && m_hostData % m_feedBackEvery == 0 && m_nextFeedBack < m_feedBacks.size()) {
          const VncRelayFeedBack& next = m_feedBacks[m_nextFeedBack++];
          Queue(from, FeedBackFor(identifier, next.avgDelay, next.netFlowCmd));
        }
        return;
      }
      break;
    }
    case kHostBye: {
      if (m.size() != 24) break;
      const std::string identifier(m.begin() + 4, m.begin() + 20);
      const auto host = m_hosts.find(identifier);
      if (host == m_hosts.end() || host->second.session != from) break;
      Record(from, type, m, true);
      // Each viewer of that host hears the bye as its own.
      for (auto it = m_viewers.begin(); it != m_viewers.end();) {
        if (it->second.identifier != identifier) {
          ++it;
          continue;
        }
        std::vector<uint8_t> bye(28, 0);
        SetLe16(bye, 0, kViewBye);
        SetIdentifier(bye, 4, identifier);
        SetLe32(bye, 20, it->second.userId);
        SetLe32(bye, 24, it->second.remoteUserId);
        it->second.stalled = false;
        Queue(it->first, std::move(bye));
        it = m_viewers.erase(it);
      }
      m_hosts.erase(host);
      m_extractors.erase(from);
      return;
    }
    case kViewBye: {
      const auto leaving = m_viewers.find(from);
      if (m.size() != 28 || leaving == m_viewers.end()) break;
      const std::string share = leaving->second.identifier;
      m_viewers.erase(leaving);
      ViewersChanged(share);
      for (auto& [identifier, host] : m_hosts)
        if (host.driver == from) host.driver = 0;
      Record(from, type, m, true);
      return;
    }
    default:
      break;
  }
  Record(from, type, m, false);
}

// The length of a complete RFB 3.8 greeting at the start of g (version, security types,
// security result, ServerInit with its name), 0 while it is not all there.
static size_t VncRelay_GreetingLength(const std::vector<uint8_t>& g) {
  size_t at = 12;
  if (g.size() < at + 1 || g[at] == 0) return 0;
  at += 1 + g[at] + 4;  // the types, the result
  if (g.size() < at + 24) return 0;
  const size_t name = size_t(g[at + 20]) << 24 | size_t(g[at + 21]) << 16 | size_t(g[at + 22]) << 8 | g[at + 23];
  at += 24 + name;
  return g.size() >= at ? at : 0;
}

void VncRelay::TrackHostData(Host& host, const std::vector<uint8_t>& m) {
  const uint16_t seq = Le16(m, 2);
  const bool first = !host.seqSeen;
  host.seqSeen = true;
  host.lastSeq = seq;
  if (first && m.size() >= 10 && std::memcmp(m.data() + 6, "RFB ", 4) == 0) host.rfb = true;
  if (!host.rfb || host.greetingDone) return;
  host.greeting.insert(host.greeting.end(), m.begin() + 6, m.end());
  if (const size_t length = VncRelay_GreetingLength(host.greeting)) {
    host.greeting.resize(length);
    host.greetingDone = true;
  } else if (host.greeting.size() > kMaxGreeting) {
    // Not a greeting this relay knows: later viewers get its start, in one message.
    host.greeting.resize(kMaxGreeting);
    host.greetingDone = true;
  }
}

void VncRelay::AdmitViewer(Host& host, uint16_t session, Viewer& viewer) {
  if (host.driver == 0 && !host.greetingDone) host.driver = session;
  if (!host.rfb || host.greeting.empty()) return;
  // The greeting numbered as the host's last message, so that the host's next one follows
  // it; what is left of that last message is not for this viewer.
  std::vector<uint8_t> replay(6 + host.greeting.size());
  SetLe16(replay, 0, kVncData);
  SetLe16(replay, 2, host.lastSeq);
  replay[4] = 1;
  replay[5] = 0;
  std::memcpy(replay.data() + 6, host.greeting.data(), host.greeting.size());
  viewer.synced = false;
  Queue(session, std::move(replay));
}

bool VncRelay::ViewerDataToHost(Host& host, uint16_t session, Viewer& viewer, std::vector<uint8_t>& m) {
  if (!host.rfb) return true;
  const uint16_t seq = Le16(m, 2);
  if (session != host.driver && viewer.handshakeSeen < kClientHandshake) {
    const size_t kept = std::min(kClientHandshake - viewer.handshakeSeen, m.size() - 6);
    viewer.handshakeSeen += kept;
    if (kept == m.size() - 6) return false;
    m.erase(m.begin() + 6, m.begin() + 6 + long(kept));
  }
  // Several viewers' messages reach the host as one stream.
  if (!viewer.seqSeen || seq != viewer.lastSeq) {
    viewer.seqSeen = true;
    viewer.lastSeq = seq;
    viewer.mappedSeq = host.nextToHost++;
  }
  SetLe16(m, 2, viewer.mappedSeq);
  return true;
}

void VncRelay::OnClosed(uint16_t session) {
  std::lock_guard<std::mutex> guard(m_mutex);
  const auto leaving = m_viewers.find(session);
  if (leaving != m_viewers.end()) {
    const std::string identifier = leaving->second.identifier;
    m_viewers.erase(leaving);
    ViewersChanged(identifier);
  }
  for (auto& [identifier, host] : m_hosts)
    if (host.driver == session) host.driver = 0;
  for (auto it = m_hosts.begin(); it != m_hosts.end();)
    it = it->second.session == session ? m_hosts.erase(it) : std::next(it);
  m_outgoing.erase(session);
  m_extractors.erase(session);
}

// The next session with something to send, in turn after the last one served, so that one
// session whose window stays full holds up no other; 0 when none can take anything now.
uint16_t VncRelay::NextToSend(std::chrono::steady_clock::time_point now) {
  auto usable = [&](const std::pair<const uint16_t, Outgoing>& entry) {
    if (entry.second.messages.empty() || entry.second.retryAt > now) return false;
    const auto viewer = m_viewers.find(entry.first);
    return viewer == m_viewers.end() || !viewer->second.stalled;
  };
  for (auto it = m_outgoing.upper_bound(m_lastServed); it != m_outgoing.end(); ++it)
    if (usable(*it)) return it->first;
  for (auto it = m_outgoing.begin(); it != m_outgoing.end() && it->first <= m_lastServed; ++it)
    if (usable(*it)) return it->first;
  return 0;
}

void VncRelay::SenderLoop() {
  ISessionManager2* manager = m_server.Manager();
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stop) {
    const auto now = std::chrono::steady_clock::now();
    PeriodicFeedBack(now);
    const uint16_t session = NextToSend(now);
    if (session == 0) {
      bool waiting = false;
      for (const auto& [id, out] : m_outgoing) waiting = waiting || (!out.messages.empty() && out.windowFull);
      m_wake.wait_for(lock, std::chrono::milliseconds(waiting ? 1 : 20));
      continue;
    }
    m_lastServed = session;
    std::vector<uint8_t> bytes = m_outgoing[session].messages.front();
    lock.unlock();
    const HRESULT hr = manager->SendData(session, bytes.data(), uint32_t(bytes.size()));
    lock.lock();
    const auto it = m_outgoing.find(session);
    if (it == m_outgoing.end() || it->second.messages.empty()) continue;  // dropped or closed meanwhile
    Outgoing& out = it->second;
    if (hr == E_PENDING) {
      // The window opens with the acknowledgements the pump reads meanwhile; the other
      // sessions go on.
      out.windowFull = true;
      out.retryAt = now + std::chrono::milliseconds(1);
      continue;
    }
    if (FAILED(hr)) {
      m_outgoing.erase(it);
      continue;
    }
    out.windowFull = false;
    out.bytes -= out.messages.front().size();
    out.messages.pop_front();
  }
}

}  // namespace testsupport
