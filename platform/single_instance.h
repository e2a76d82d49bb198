#pragma once
// One running instance per user. The first start listens on a Unix socket in
// $XDG_RUNTIME_DIR (mode 0600, peers of another user refused); a later start connects,
// hands over one message (a launch link, or a reopen request) and exits. The listener's
// messages reach the main loop, where the owner takes them.
//
// Threads: made and used on the main thread; messages are read on the main loop.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
 public:
  // At most this many bytes of a message are read; a longer one is dropped.
  static constexpr size_t kMaxMessage = 64 * 1024;
  using Receiver = std::function<void(const std::string& message)>;

  // The socket's path for that name: "$XDG_RUNTIME_DIR/<name>-<uid>.sock", or under
  // /tmp in a 0700 folder of the user's own when the runtime folder is not set.
  static std::string SocketPath(const std::string& name);

  // Listens when no instance answers at the path. False when another instance runs:
  // the message then went to it (`handedOver` tells whether it arrived).
  static std::unique_ptr<SingleInstance> Claim(const std::string& name, const std::string& message, bool* handedOver);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Messages from later starts, each on the main loop, in the order they connected.
  void setReceiver(Receiver receiver);
  const std::string& path() const { return m_path; }

 private:
  SingleInstance(int fd, std::string path);
  struct State;
  void Accept();
  static void Deliver(const std::weak_ptr<State>& weak, std::string message);
  int m_fd = -1;
  std::string m_path;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
