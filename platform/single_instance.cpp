#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/main_loop.h"
#include "platform/paths.h"

namespace platform {

namespace {

// How long either end waits for the other's bytes.
constexpr int kPeerWaitMs = 5000;

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

using Deadline = std::chrono::steady_clock::time_point;

Deadline PeerDeadline() { return std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerWaitMs); }

// Waits for the descriptor to be ready; false once the deadline has passed.
bool WaitReady(int fd, short events, Deadline deadline) {
  pollfd item{fd, events, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = poll(&item, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const std::string& data) {
  const Deadline deadline = PeerDeadline();
  for (size_t done = 0; done < data.size();) {
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads to the end of the stream; false when it is longer than the limit or not over
// within kPeerWaitMs in all, so a peer sending a byte now and then cannot hold the listener.
bool ReadAll(int fd, size_t limit, std::string* data) {
  const Deadline deadline = PeerDeadline();
  char buffer[4096];
  for (;;) {
    if (!WaitReady(fd, POLLIN, deadline)) return false;
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (data->size() + static_cast<size_t>(n) > limit) return false;
    data->append(buffer, static_cast<size_t>(n));
  }
}

// Connects to a running instance: 1 handed over, 0 none listens, -1 one listens but
// the message did not arrive.
int HandOver(const std::string& path, const std::string& message) {
  sockaddr_un address{};
  if (!FillAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    const int error = errno;
    close(fd);
    return error == ECONNREFUSED || error == ENOENT ? 0 : -1;
  }
  std::string ack;
  const bool sent = WriteAll(fd, message) && shutdown(fd, SHUT_WR) == 0 && ReadAll(fd, 16, &ack) && ack == "1";
  close(fd);
  return sent ? 1 : -1;
}

}  // namespace

struct SingleInstance::State {
  std::mutex mutex;
  Receiver receiver;               // guarded by mutex
  std::deque<std::string> queued;  // guarded by mutex: arrived before a receiver was set
  int wakeRead = -1, wakeWrite = -1;
  std::thread thread;
};

// Hands the message to the receiver on the main loop, unless the listener went first.
void SingleInstance::Deliver(const std::weak_ptr<State>& weak, std::string message) {
  ProcessMainLoop().Post([weak, message = std::move(message)] {
    auto state = weak.lock();
    if (!state) return;
    Receiver receiver;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      receiver = state->receiver;
    }
    if (receiver) receiver(message);
  });
}

std::string SingleInstance::SocketPath(const std::string& name) {
  const std::string uid = std::to_string(getuid());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? std::string(runtime) : "/tmp/" + name + "-" + uid;
  if (folder.back() == '/') folder.pop_back();
  return folder + "/" + name + "-" + uid + ".sock";
}

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& name, const std::string& message,
                                                      bool* handedOver) {
  if (handedOver) *handedOver = false;
  const std::string path = SocketPath(name);
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat info {};
  if (!EnsureDir(folder) || lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return nullptr;
  sockaddr_un address{};
  if (!FillAddress(path, &address)) return nullptr;
  // Starts at the same moment take turns: without it both could find no listener and
  // the later bind would remove the earlier one's socket, leaving two first instances.
  const std::string lockPath = path + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return nullptr;
  while (flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(lockFd);
      return nullptr;
    }
  }
  struct LockHolder {
    int fd;
    ~LockHolder() { close(fd); }
  } holder{lockFd};
  // Two tries: a stale socket left by a process that died is removed once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int answer = HandOver(path, message);
    if (answer != 0) {
      if (handedOver) *handedOver = answer == 1;
      return nullptr;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    unlink(path.c_str());
    const mode_t old = umask(0177);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    umask(old);
    if (bound == 0 && chmod(path.c_str(), 0600) == 0 && listen(fd, 8) == 0)
      return std::unique_ptr<SingleInstance>(new SingleInstance(fd, path));
    close(fd);
  }
  return nullptr;
}

SingleInstance::SingleInstance(int fd, std::string path)
    : m_fd(fd), m_path(std::move(path)), m_state(std::make_shared<State>()) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) == 0) {
    m_state->wakeRead = pipeFds[0];
    m_state->wakeWrite = pipeFds[1];
  }
  m_state->thread = std::thread([this] { Accept(); });
}

SingleInstance::~SingleInstance() {
  if (m_state->wakeWrite >= 0) {
    const char stop = 0;
    while (write(m_state->wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
  }
  if (m_state->thread.joinable()) m_state->thread.join();
  close(m_fd);
  unlink(m_path.c_str());
  if (m_state->wakeRead >= 0) close(m_state->wakeRead);
  if (m_state->wakeWrite >= 0) close(m_state->wakeWrite);
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->receiver = nullptr;
}

void SingleInstance::setReceiver(Receiver receiver) {
  std::deque<std::string> queued;
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->receiver = std::move(receiver);
    queued.swap(m_state->queued);
  }
  std::weak_ptr<State> weak = m_state;
  for (std::string& message : queued) {
    Deliver(weak, std::move(message));
  }
}

void SingleInstance::Accept() {
  std::weak_ptr<State> weak = m_state;
  for (;;) {
    pollfd items[2] = {{m_fd, POLLIN, 0}, {m_state->wakeRead, POLLIN, 0}};
    if (poll(items, m_state->wakeRead >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (items[1].revents) return;
    if (!(items[0].revents & POLLIN)) continue;
    const int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    // Only the same user may hand a link over.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    std::string message;
    const bool same = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid();
    if (same && ReadAll(peer, kMaxMessage, &message)) {
      WriteAll(peer, "1");
      std::lock_guard<std::mutex> lock(m_state->mutex);
      if (!m_state->receiver) {
        m_state->queued.push_back(std::move(message));
      } else {
        Deliver(weak, std::move(message));
      }
    }
    close(peer);
  }
}

}  // namespace platform
