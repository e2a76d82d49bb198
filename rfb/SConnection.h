#pragma once
// The server's side of one RFB connection: version exchange, security, approval,
// ClientInit, then normal messages. Abstract: the server core completes it. One
// connection is driven on one thread.
#include <list>
#include <memory>

#include "rdr/InStream.h"
#include "rdr/OutStream.h"
#include "rfb/SMsgHandler.h"
#include "rfb/SMsgReader.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/SSecurity.h"

namespace rfb {

class SConnection : public SMsgHandler {
 public:
  enum stateEnum {
    Uninitialised = 0,
    ProtocolVersion = 1,
    SecurityType = 2,
    Security = 3,
    Querying = 4,
    Initialisation = 5,
    Normal = 6,
    Closing = 7,
    Invalid = 8,
  };

  SConnection(SSecurityFactory* factory, bool reverse);
  ~SConnection() override;
  SConnection(const SConnection&) = delete;
  SConnection& operator=(const SConnection&) = delete;

  void SetStreams(rdr::InStream* is, rdr::OutStream* os);
  // Writes the version and waits for the client's.
  void InitialiseProtocol();
  // Handles what the state expects; throws on every failure.
  void processMsg();
  void approveConnection(bool accept, const char* reason = nullptr);
  // Refuses a client before any connection exists: version 3.3, type 0 and the text.
  static void WriteEarlyRefusal(const char* text, rdr::OutStream* os);

  void HandleClientInit(bool shared) override;
  void SetPixelFormat(const PixelFormat& pf) override;
  void FramebufferUpdateRequest(const Rect& r, bool incremental) override;

  virtual void OnVersionRead() {}
  virtual void SetupClientParams() {}
  virtual void AskApproval(const char* /*userName*/) { approveConnection(true); }
  virtual void SetInitialColourMap() {}
  virtual void SetClientRights(int flags) = 0;

  rdr::InStream* getInStream() { return is; }
  rdr::OutStream* getOutStream() { return os; }
  SMsgReader* getReader() { return reader.get(); }
  SMsgWriterV3* getWriter() { return writer.get(); }
  stateEnum state() const { return state_; }
  bool isReverseConnection() const { return isReverse; }
  int securityType() const { return security ? security->typeNumber() : 0; }

 protected:
  void setState(stateEnum s) { state_ = s; }
  // The reader and writer made on approval; a connection with its own wire format
  // supplies its own.
  virtual std::unique_ptr<SMsgReader> CreateReader(rdr::InStream* in) { return std::make_unique<SMsgReaderV3>(this, in); }
  virtual std::unique_ptr<SMsgWriterV3> CreateWriter(rdr::OutStream* out) {
    return std::make_unique<SMsgWriterV3>(&cp, out);
  }
  // Logs text, tells the client while it still waits for the type list, enters Invalid
  // and throws ConnFailedException.
  [[noreturn]] void FailConnection(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool colourMapReady = false;

 private:
  void processVersionMsg();
  void processSecurityTypeMsg();
  void processSecurityMsg();
  void startSecurity(int secType);

  rdr::InStream* is = nullptr;
  rdr::OutStream* os = nullptr;
  std::unique_ptr<SMsgReader> reader;
  std::unique_ptr<SMsgWriterV3> writer;
  SSecurity* security = nullptr;
  SSecurityFactory* factory;
  stateEnum state_ = Uninitialised;
  bool isReverse;
  std::list<int> offered;
  int serverMajorVersion = 3;
  int serverMinorVersion = 8;
};

}  // namespace rfb
