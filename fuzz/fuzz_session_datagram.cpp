// Datagrams of a hostile peer at a session listener, routed by the session manager as
// it routes what a UDP socket receives: session requests (to applications of every
// cipher), data and heartbeats that open and feed the accepted sessions, reconnects,
// acknowledgements, pings, byes and plain traffic. The input is cut into datagrams by
// their own size field (one byte where it is zero or runs past the end). Sessions opened
// by an input are closed after it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "tests/support/SessionEventPump.h"

namespace {

// The socket id the datagrams claim to come from; the socket layer knows no such
// socket, so what the sessions answer goes nowhere.
constexpr uint32_t kListenSock = 4000;

struct Server {
  Server() {
    char folder[] = "/tmp/fuzz_session_datagram.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string home = folder;
    std::filesystem::create_directories(home + "/Documents");
    std::filesystem::create_directories(home + "/work");
    setenv("CORVALINK_HOME", home.c_str(), 1);
    const std::string workText = home + "/work";
    const std::wstring work(workText.begin(), workText.end());
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", work.c_str(), &factory))) std::abort();
    if (FAILED(factory->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&network)))) std::abort();
    manager = new CWSessionManager(nullptr, nullptr);
    manager->NonDelegatingAddRef();
    if (FAILED(manager->Start(factory, 1))) std::abort();
    pump = new testsupport::SessionEventPump(manager, [](uint32_t, SESSION_EVENT2*) {});
    // Applications 1 to 4 take the ciphers none, Xor, AES and SM4.
    for (uint8_t cipher = 0; cipher < 4; ++cipher) {
      const WBASE_NOTIFY notify = pump->Notify(cipher + 1u);
      if (FAILED(manager->RegisterApplication(uint16_t(cipher + 1), &notify, cipher))) std::abort();
    }
    peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (peer < 0 || bind(peer, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(peer, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    peerPort = ntohs(address.sin_port);
    // libFuzzer ends the process with exit(): the framework is taken down first, as a
    // program does before it ends.
    std::atexit([] {
      Server* server = Instance();
      server->pump->Stop();
      server->manager->Stop();
      delete server->pump;
      server->manager->NonDelegatingRelease();
      server->network->Release();
      server->factory->Release();
      UnloadFrameWork();
    });
  }
  static Server* Instance() {
    static Server* server = new Server;  // lives as long as the process
    return server;
  }
  IComponentFactory* factory = nullptr;
  IWNetwork* network = nullptr;
  CWSessionManager* manager = nullptr;
  testsupport::SessionEventPump* pump = nullptr;
  int peer = -1;  // where answers would go; never read
  uint16_t peerPort = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Server* server = Server::Instance();
  std::set<uint16_t> touched;
  while (size > 0) {
    size_t n = size >= 2 ? ReadBe16(data) : 1;
    if (n == 0 || n > size) n = 1;
    // An event and a buffer of the socket layer's own pools, as a socket hands them
    // over; a session may keep both, as it keeps received ones.
    WBASELIB::WMemoryAllocator* pool = WNET_NETWORK::CGlobalConfig::GetMemoryAllocator();
    WBASELIB::WBuffer* buffer = pool ? pool->Alloc(uint32_t(n)) : nullptr;
    WNET_EVENT* event = server->network->AllocUdpMsg();
    if (!event || !buffer) std::abort();
    // The pool's block is larger: the datagram is put at its end.
    uint8_t* bytes = buffer->GetBuffer() + buffer->GetBufSize() - n;
    std::copy(data, data + n, bytes);
    buffer->SetDataLen(uint32_t(n));
    event->nEventType = WNET_EVENT_UDP_RECV;
    event->dwSockID = kListenSock;
    event->pData = bytes;
    event->dwDataLen = uint32_t(n);
    event->pBuffer = buffer;
    event->dwRemoteIP = htonl(INADDR_LOOPBACK);
    event->wRemotePort = server->peerPort;
    event->dwLocalIP = htonl(INADDR_LOOPBACK);
    event->wLocalPort = 1;
    if (n >= kSessionHeadLen) touched.insert(ReadBe16(data + 2));
    uint8_t freeFlag = 1;
    server->manager->OnUdpRecvComplete(int32_t(kListenSock), event, &freeFlag);
    if (freeFlag) server->network->FreeUdpMsg(kListenSock, event);
    data += n;
    size -= n;
  }
  for (uint16_t id : touched) server->manager->CloseSession(id);
  return 0;
}
