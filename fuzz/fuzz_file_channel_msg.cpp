// A message as a transfer server sends it, read by the file-channel processor; the
// readers touch every byte they are handed, so a text or a data length reaching past
// the message shows.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filetransfer/CFileMsgProcessor.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace {

// Being volatile, it makes the store in Touch count as a visible effect, so the compiler can't
// drop the loop that reads the bytes.
volatile uint32_t g_sink = 0;

// Reads each byte once into a local sum and stores that once at the end. A length of 0 reads
// nothing, so the pointer is not followed then.
void Touch(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum += p[i];
  g_sink = g_sink + sum;
}

// One object takes both control and data messages. It keeps no state, and each handler returns
// true whatever it is handed.
class TouchingReader final : public CFileControlMsgReader, public CFileDataMsgReader {
 public:
  bool OnBye(uint32_t, uint32_t, uint16_t) override { return true; }
  bool OnSendLoginRep(uint32_t, uint32_t, uint16_t, const char* url, uint16_t) override {
    // The length comes from the terminator, not from the last argument, so a text that lacks its
    // zero is read on past its end.
    Touch(url, std::strlen(url));
    return true;
  }
  bool OnRecvLoginRep(uint32_t, uint32_t, uint32_t, uint16_t, uint16_t, const char* url, uint16_t) override {
    Touch(url, std::strlen(url));
    return true;
  }
  bool OnSendRep(uint32_t, uint32_t, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t) override { return true; }
  bool OnRecvRep(uint32_t, uint32_t, uint32_t, uint32_t, const SubFileItem& item, uint16_t, uint16_t) override {
    // Here the name's own size sets the range, and a terminator plays no part.
    Touch(item.name.data(), item.name.size());
    return true;
  }
  bool OnSendOK(uint32_t, uint16_t) override { return true; }
  bool OnRecvOK(uint32_t, uint16_t) override { return true; }
  bool OnSeek(uint32_t, uint32_t, uint16_t) override { return true; }
  bool OnFileData(uint32_t, uint32_t, const uint8_t* data, uint32_t length, uint16_t) override {
    Touch(data, length);
    return true;
  }
};

// The processor needs a session manager to read; nothing is sent while reading.
class NoSessions final : public ISessionManager {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is fixed because the object is static: no Release may destroy it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // From here on the calls report failure, 0 or null, and leave their output arguments unwritten.
  HRESULT Start(IUnknown*, uint8_t) override { return E_FAIL; }
  HRESULT Stop() override { return E_FAIL; }
  int32_t AddUdpListen(uint32_t, uint16_t) override { return 0; }
  HRESULT RemoveUdpListen(int32_t) override { return E_FAIL; }
  int32_t AddTcpListen(uint32_t, uint16_t) override { return 0; }
  HRESULT RemoveTcpListen(int32_t) override { return E_FAIL; }
  HRESULT GetListenAddrList(char*, int32_t*, int32_t, int32_t) override { return E_FAIL; }
  HRESULT RegisterApplication(uint16_t, const WBASE_NOTIFY*, uint8_t) override { return E_FAIL; }
  HRESULT UnregisterApplication(uint16_t) override { return E_FAIL; }
  uint16_t CreateSession(const char*, int32_t, uint16_t, const WBASE_NOTIFY*) override { return 0; }
  HRESULT SendData(uint16_t, const uint8_t*, uint32_t) override { return E_FAIL; }
  HRESULT GetSessionInfo(uint16_t, SESSION_INFO*) override { return E_FAIL; }
  HRESULT SetSessionNotify(uint16_t, const WBASE_NOTIFY*) override { return E_FAIL; }
  HRESULT SetSessionUserData(uint16_t, uint64_t, void*) override { return E_FAIL; }
  SESSION_EVENT2* GetSessionEvent(uint16_t) override { return nullptr; }
  HRESULT FreeSessionEvent(uint16_t, SESSION_EVENT2*) override { return E_FAIL; }
  HRESULT SetSessionTimeout(uint16_t, uint32_t) override { return E_FAIL; }
  HRESULT CloseSession(uint16_t) override { return E_FAIL; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Statics are destroyed in reverse order, so the processor declared last goes before the session
  // manager and reader it was given.
  static NoSessions sessions;
  static TouchingReader reader;
  static CFileMsgProcessor processor;
  // Runs once, on the first input. If it fails, that result stays and every later input returns at
  // once.
  static const bool ready = processor.Init(&sessions, &reader, &reader);
  if (!ready) return 0;
  // An exact copy, so that reading one byte past the message is caught.
  uint8_t* copy = new uint8_t[size ? size : 1];
  // An empty input still gets a one-byte buffer, so the processor sees a non-null pointer with
  // length 0, and memcpy is skipped because data may be null.
  if (size) std::memcpy(copy, data, size);
  processor.ProcessMsg(1, 2, copy, uint32_t(size), 3);
  // The processor outlives this buffer, so it must not keep pointers into a message after
  // ProcessMsg returns.
  delete[] copy;
  return 0;
}
