// rfbtool serve --port P [--password-file F | --security none] [--pattern moving|static | --image F.ppm]
//               [--encoding video] [--max-clients N] [--remap-keys "0xAAAA->0xBBBB,..."]
//
// Serves the synthetic pattern desktop on 127.0.0.1:P with the single-threaded server
// core, over plain loopback sockets polled on one thread. --encoding video serves it as
// the system's host does, as H.264 Video frames, to clients that ask for encoding 8.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "PatternDesktop.h"
#include "platform/clock.h"
#include "rdr/Exception.h"
#include "rdr/QueueInStream.h"
#include "rdr/FdOutStream.h"
#include "rfb/KeyRemapper.h"
#include "rfb/ServerCore.h"
#include "rfb/VNCSConnectionST.h"
#include "rfb/VNCServerST.h"

namespace {

volatile std::sig_atomic_t stopServing = 0;
void OnStopSignal(int) { stopServing = 1; }

class LoopbackSocket : public network::Socket {
 public:
  LoopbackSocket(int fd_, const sockaddr_in& peer) : fd(fd_), out(fd_, 20000) {
    inStream = &in;
    outStream = &out;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    address = text;
    port = ntohs(peer.sin_port);
  }
  ~LoopbackSocket() override { ::close(fd); }
  void shutdown() override {
    if (!down) ::shutdown(fd, SHUT_RDWR);
    down = true;
  }
  std::string peerAddress() override { return address; }
  std::string peerAddressAndPort() override { return address + "::" + std::to_string(port); }
  void setTimeouts(int ms) override { out.setTimeout(ms); }
  // Appends what the peer sent; false at its end.
  bool Receive() {
    uint8_t buf[65536];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    if (n <= 0) return false;
    in.append(buf, size_t(n));
    return true;
  }
  int fd;
  bool down = false;
  rdr::QueueInStream in;
  rdr::FdOutStream out;
  std::string address;
  int port = 0;
};

int ServeUsage() {
  std::cerr << "usage: rfbtool serve --port P [--password-file F | --security none]"
               " [--pattern moving|static | --image F.ppm] [--encoding video]"
               " [--max-clients N] [--remap-keys MAP]\n";
  return 2;
}

// A binary PPM of maxval 255 and at most 4,096 pixels a side, as R, G, B triples.
bool ReadImage(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> *width >> *height >> maxval) || magic != "P6" || maxval != 255 || *width < 1 ||
      *height < 1 || *width > 4096 || *height > 4096)
    return false;
  in.get();
  rgb->resize(size_t(*width) * size_t(*height) * 3);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(rgb->data()), std::streamsize(rgb->size())));
}

}  // namespace

int ServeMain(int argc, char** argv) {
  int port = -1;
  // Every client costs a socket, buffers and a share of the one serving thread.
  int maxClients = 16;
  std::string passwordFile, security = "vncauth", pattern = "moving", image, encoding;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--port") port = std::atoi(argv[i + 1]);
    else if (opt == "--password-file") passwordFile = argv[i + 1];
    else if (opt == "--security") security = argv[i + 1];
    else if (opt == "--pattern") pattern = argv[i + 1];
    else if (opt == "--image") image = argv[i + 1];
    else if (opt == "--encoding") encoding = argv[i + 1];
    else if (opt == "--max-clients") maxClients = std::atoi(argv[i + 1]);
    else if (opt == "--remap-keys") rfb::remapKeys.setParam(argv[i + 1]);
    else return ServeUsage();
  }
  if ((argc % 2) != 0 || port < 0 || port > 65535 || maxClients < 1 || (!encoding.empty() && encoding != "video"))
    return ServeUsage();
  int imageWidth = 0, imageHeight = 0;
  std::vector<uint8_t> imageRgb;
  if (!image.empty()) {
    if (!ReadImage(image, &imageWidth, &imageHeight, &imageRgb)) {
      std::cerr << "rfbtool serve: " << image << " is not a binary PPM of 1..4096 pixels a side\n";
      return 2;
    }
    pattern = "static";
  }
  if (security == "none") {
    rfb::Server::securityTypes.setParam("None");
  } else if (!passwordFile.empty()) {
    rfb::Server::securityTypes.setParam("VncAuth");
    rfb::Server::passwordFile.setParam(passwordFile.c_str());
  } else {
    return ServeUsage();
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 8) != 0) {
    std::perror("rfbtool serve: listen");
    return 1;
  }
  // One thread serves everyone: while a write waits for a client that stopped reading,
  // every other client waits too. Keep that short on loopback.
  rfb::Server::clientWaitTimeMillis.setParam(3000);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);

  std::unique_ptr<rfbtool::PatternDesktop> shown =
      image.empty() ? std::make_unique<rfbtool::PatternDesktop>(320, 240)
                    : std::make_unique<rfbtool::PatternDesktop>(imageWidth, imageHeight, imageRgb);
  rfbtool::PatternDesktop& desktop = *shown;
  std::vector<std::unique_ptr<LoopbackSocket>> sockets;
  {
    rfb::VNCServerST server("rfbtool", &desktop);
    server.serveVideoFrames = encoding == "video";
    uint64_t nextTickUs = platform::MonotonicUs();
    while (!stopServing) {
      std::vector<pollfd> fds;
      fds.push_back({listener, POLLIN, 0});
      for (auto& s : sockets) fds.push_back({s->fd, POLLIN, 0});
      int wait = 100;
      const int idle = server.nextTimeoutMs();
      if (idle > 0 && idle < wait) wait = idle;
      ::poll(fds.data(), fds.size(), wait);
      if (fds[0].revents & POLLIN) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        // Non-blocking, so that a write to a client that stops reading gives up after the
        // wait time, never blocking inside the kernel for good.
        const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 && sockets.size() >= size_t(maxClients)) {
          // Told why in the oldest form every client reads, then closed.
          LoopbackSocket full(fd, peer);
          try {
            rfb::SConnection::WriteEarlyRefusal("Too many clients", &full.out);
          } catch (rdr::Exception&) {
          }
          std::printf("refused %s: too many clients\n", full.peerAddressAndPort().c_str());
          std::fflush(stdout);
        } else if (fd >= 0) {
          sockets.push_back(std::make_unique<LoopbackSocket>(fd, peer));
          server.addSocket(sockets.back().get(), false);
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        LoopbackSocket* s = sockets[i - 1].get();
        if (!s->Receive()) {
          if (rfb::VNCSConnectionST* c = server.connectionOf(s)) c->close("Clean disconnection");
          s->shutdown();
          continue;
        }
        if (!s->down && server.connectionOf(s)) server.onSocketData(s);
      }
      for (network::Socket* refused : server.takeRefusedSockets()) static_cast<LoopbackSocket*>(refused)->shutdown();
      if (pattern == "moving" && platform::MonotonicUs() >= nextTickUs) {
        desktop.Tick();
        server.updateAllClients();
        nextTickUs = platform::MonotonicUs() + 100000;
      }
      // Sockets their client closed leave the server, then the list.
      for (auto it = sockets.begin(); it != sockets.end();) {
        if ((*it)->down) {
          rfb::VNCSConnectionST* c = server.connectionOf(it->get());
          if (c) std::printf("closed %s: %s\n", c->getPeerName().c_str(), c->getCloseText() ? c->getCloseText() : "");
          std::fflush(stdout);
          server.removeSocket(it->get());
          it = sockets.erase(it);
        } else {
          ++it;
        }
      }
    }
    server.closeAllClients("Server shutdown");
    for (auto& s : sockets) server.removeSocket(s.get());
  }
  sockets.clear();
  ::close(listener);
  return 0;
}
