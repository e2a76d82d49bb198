/*
 * Answers a test's whiteboard clients from shared state: frames arrive in OnMessage, which unpacks
 * them, acts under m_mutex and sends replies through Pack. The mutex is not recursive and
 * SendToAll takes it to copy the session set, so callers release it first. Sends themselves also
 * run outside the lock.
 */
#include "tests/support/FakeWBDocServer.h"

#include <zlib.h>

namespace testsupport {

namespace {

// Both fields go low byte first: id 5380 (0x1504) with value 0 becomes 04 15 00 00.
std::vector<uint8_t> Frame4(uint16_t id, uint16_t value) {
  return {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(value),
          static_cast<uint8_t>(value >> 8)};
}

}  // namespace

FakeWBDocServer::FakeWBDocServer(IUnknown* framework, uint16_t appId) : m_server(framework) {
  m_server.AddApplication(appId, 0);
  m_server.SetResponder([this](const FakeServerReceived& message) { return OnMessage(message); });
}

// The responder uses the mutex and the document, which are destroyed before m_server because it is
// declared first, so events stop here.
FakeWBDocServer::~FakeWBDocServer() { m_server.StopEvents(); }

uint16_t FakeWBDocServer::Listen(uint16_t port) { return m_server.ListenTcp(port); }

void FakeWBDocServer::SetLoginResult(uint16_t result) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_loginResult = result;
}

void FakeWBDocServer::SetChunkSize(size_t bytes) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_chunkSize = bytes == 0 ? 1 : bytes;
}

std::string FakeWBDocServer::Dump() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_keeper.Document();
}

size_t FakeWBDocServer::Refused() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_refused;
}

size_t FakeWBDocServer::Byes() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_byes;
}

void FakeWBDocServer::SendClear() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_keeper.Clear();
  }
  SendToAll(Frame4(5380, 0), 0);
}

void FakeWBDocServer::SendBye() { SendToAll(Frame4(5377, 0), 0); }

void FakeWBDocServer::SendToAll(const std::vector<uint8_t>& frame, uint16_t except) {
  std::set<uint16_t> sessions;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    sessions = m_loggedIn;
  }
  const auto body = Pack(frame);
  for (uint16_t s : sessions) {
    if (s != except) m_server.Send(s, body);
  }
}

// The first body byte tells the form: 0 for a plain frame, 1 for a zlib one. A frame of 256 bytes
// stays plain, one of 257 is compressed; if compression fails it goes plain.
std::vector<uint8_t> FakeWBDocServer::Pack(const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> body(1, 0);
  if (frame.size() > 256) {
    uLongf packed = compressBound(static_cast<uLong>(frame.size()));
    body.resize(1 + packed);
    if (compress(body.data() + 1, &packed, frame.data(), static_cast<uLong>(frame.size())) == Z_OK) {
      body[0] = 1;
      body.resize(1 + packed);
      return body;
    }
    body.assign(1, 0);
  }
  body.insert(body.end(), frame.begin(), frame.end());
  return body;
}

bool FakeWBDocServer::Unpack(const std::vector<uint8_t>& body, std::vector<uint8_t>* frame) {
  if (body.size() < 3) return false;
  if (body[0] == 0) {
    frame->assign(body.begin() + 1, body.end());
    return true;
  }
  if (body[0] != 1) return false;
  // Caps the inflated frame: uncompress fails on anything longer than 65536 bytes, and the body is
  // then dropped.
  uLongf length = 65536;
  frame->resize(length);
  if (uncompress(frame->data(), &length, body.data() + 1, static_cast<uLong>(body.size() - 1)) != Z_OK) return false;
  frame->resize(length);
  return true;
}

std::vector<FakeServerAction> FakeWBDocServer::OnMessage(const FakeServerReceived& message) {
  std::vector<uint8_t> frame;
  if (!Unpack(message.data, &frame) || frame.size() < 2) return {};
  const uint16_t id = static_cast<uint16_t>(frame[0] | (frame[1] << 8));
  std::unique_lock<std::mutex> hold(m_mutex);
  const bool loggedIn = m_loggedIn.count(message.sessionId) != 0;
  // A 5376 frame of another size falls through to the checks below. A non-zero result leaves the
  // session set as it was.
  if (id == 5376 && frame.size() == 28) {
    const uint16_t result = m_loginResult;
    if (result == 0) m_loggedIn.insert(message.sessionId);
    hold.unlock();
    std::vector<uint8_t> reply = Frame4(5392, result);
    reply.push_back(0);
    reply.push_back(0);
    m_server.Send(message.sessionId, Pack(reply));
    return {};
  }
  // Frames from sessions not logged in are dropped here and do not count as refused.
  if (!loggedIn) return {};
  if (id == 5377) {
    m_loggedIn.erase(message.sessionId);
    ++m_byes;
    return {};
  }
  if (id == 5379) {
    const auto chunks = m_keeper.Chunks(m_chunkSize);
    hold.unlock();
    for (const auto& chunk : chunks) m_server.Send(message.sessionId, Pack(chunk));
    return {};
  }
  const auto outcome = m_keeper.Apply(frame);
  if (outcome == FakeWBDocKeeper::Outcome::Refused) ++m_refused;
  hold.unlock();
  if (outcome == FakeWBDocKeeper::Outcome::Applied) SendToAll(frame, message.sessionId);
  return {};
}

}  // namespace testsupport
