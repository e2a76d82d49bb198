#pragma once
// The viewer's side of one RFB connection: version choice, security type choice,
// security result, ClientInit and ServerInit, then the server's messages. Abstract:
// a viewer supplies the security objects. Driven on the viewer's thread only.
#include <memory>
#include <string>

#include "rdr/InStream.h"
#include "rdr/OutStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/CMsgReader.h"
#include "rfb/CMsgWriter.h"
#include "rfb/CSecurity.h"

namespace rfb {

class CConnection : public CMsgHandler {
 public:
  enum stateEnum {
    Uninitialised = 0,
    ProtocolVersion = 1,
    SecurityTypes = 2,
    Security = 3,
    SecurityResult = 4,
    Initialisation = 5,
    Normal = 6,
    Invalid = 7,
  };

  CConnection() = default;
  ~CConnection() override;
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  void SetStreams(rdr::InStream* is, rdr::OutStream* os);
  // Appends to the client's list; a ninth type throws "too many security types".
  void AddSecType(rdr::U8 secType);
  void InitialiseProtocol() { state_ = ProtocolVersion; }
  void processMsg();

  void serverInit() override;
  virtual CSecurity* CreateSecurity(int secType) = 0;
  virtual void OnAuthenticated() {}
  virtual void FinishSecurity();

  rdr::InStream* getInStream() { return is; }
  rdr::OutStream* getOutStream() { return os; }
  CMsgReader* getReader() { return reader.get(); }
  CMsgWriter* getWriter() { return writer.get(); }
  stateEnum state() const { return state_; }

  bool shared = false;

  bool preferClientOrder = false;
  bool force33 = false;

 protected:
  // For a viewer whose FinishSecurity installs a reader and writer of its own.
  void setReader(std::unique_ptr<CMsgReader> r) { reader = std::move(r); }
  void setWriter(std::unique_ptr<CMsgWriter> w) { writer = std::move(w); }
  void setState(stateEnum s) { state_ = s; }

 private:
  void processVersionMsg();
  void processSecurityTypesMsg();
  void processSecurityMsg();
  void processSecurityResultMsg();
  void startSecurity(int secType);
  [[noreturn]] void throwConnFailed();

  rdr::InStream* is = nullptr;
  rdr::OutStream* os = nullptr;
  std::unique_ptr<CMsgReader> reader;
  std::unique_ptr<CMsgWriter> writer;
  CSecurity* security = nullptr;
  rdr::U8 secTypes[8] = {};
  int nSecTypes = 0;
  stateEnum state_ = Uninitialised;
};

}  // namespace rfb
