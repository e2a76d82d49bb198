#include "rfb/SConnection.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "rfb/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/ServerCore.h"
#include "rfb/secTypes.h"

namespace rfb {

namespace {
LogWriter sconnLog("SConnection");

void WriteReason(rdr::OutStream* os, const char* text) {
  const size_t len = std::strlen(text);
  os->writeUInt32(rdr::U32(len));
  os->writeBytes(text, len);
}
}  // namespace

SConnection::SConnection(SSecurityFactory* factory_, bool reverse) : factory(factory_), isReverse(reverse) {
  if (Server::protocol3_3) serverMinorVersion = 3;
  cp.majorVersion = serverMajorVersion;
  cp.minorVersion = serverMinorVersion;
}

SConnection::~SConnection() {
  if (security) security->release();
}

void SConnection::SetStreams(rdr::InStream* is_, rdr::OutStream* os_) {
  is = is_;
  os = os_;
}

void SConnection::InitialiseProtocol() {
  cp.writeVersion(os);
  os->flush();
  state_ = ProtocolVersion;
}

void SConnection::processMsg() {
  switch (state_) {
    case Uninitialised:
      throw rdr::Exception("SConnection::processMsg: not initialised yet?");
    case ProtocolVersion:
      processVersionMsg();
      break;
    case SecurityType:
      processSecurityTypeMsg();
      break;
    case Security:
      processSecurityMsg();
      break;
    case Querying:
      throw rdr::Exception("SConnection::processMsg: bogus data from client while querying");
    case Initialisation:
      sconnLog.debug("reading client initialisation");
      reader->readClientInit();
      break;
    case Normal:
      reader->readMsg();
      break;
    default:
      throw rdr::Exception("SConnection::processMsg: invalid state");
  }
}

void SConnection::processVersionMsg() {
  sconnLog.debug("reading protocol version");
  bool done = false;
  if (!cp.readVersion(is, &done)) {
    state_ = Invalid;
    throw rdr::Exception("reading version failed: not an RFB client?");
  }
  if (!done) return;

  sconnLog.info("Client needs protocol version %d.%d", cp.majorVersion, cp.minorVersion);
  if (cp.majorVersion != 3) {
    FailConnection("Error: client needs protocol version %d.%d, server has %d.%d", cp.majorVersion,
                   cp.minorVersion, serverMajorVersion, serverMinorVersion);
  }
  if (cp.minorVersion != 3 && cp.minorVersion != 7 && cp.minorVersion != 8) {
    sconnLog.error("Client uses unofficial protocol version %d.%d", cp.majorVersion, cp.minorVersion);
    cp.minorVersion = cp.minorVersion > 8 ? 8 : 3;
    sconnLog.error("Assuming compatibility with version %d.%d", cp.majorVersion, cp.minorVersion);
  }

  OnVersionRead();
  factory->listSecurityTypes(&offered, isReverse);

  if (cp.isVersion(3, 3)) {
    for (int t : offered) {
      if (t != secTypeNone && t != secTypeVncAuth) continue;
      os->writeUInt32(rdr::U32(t));
      if (t == secTypeNone) os->flush();
      startSecurity(t);
      return;
    }
    FailConnection("No supported security type for %d.%d client", 3, 3);
  }

  if (offered.empty()) FailConnection("No supported security types");
  os->writeUInt8(rdr::U8(offered.size()));
  for (int t : offered) os->writeUInt8(rdr::U8(t));
  os->flush();
  state_ = SecurityType;
}

void SConnection::processSecurityTypeMsg() {
  sconnLog.debug("processing security type message");
  const int secType = is->readUInt8();
  bool known = false;
  for (int t : offered) known = known || t == secType;
  if (!known) throw rdr::Exception("Requested security type not available");
  sconnLog.info("Client requests security type %s(%d)", secTypeName(secType), secType);
  startSecurity(secType);
}

void SConnection::startSecurity(int secType) {
  state_ = Security;
  try {
    security = factory->createSecurity(secType, isReverse);
  } catch (rdr::Exception& e) {
    FailConnection("%s", e.str());
  }
  processSecurityMsg();
}

void SConnection::processSecurityMsg() {
  sconnLog.debug("processing security message");
  try {
    if (!security->processMsg(this)) return;
  } catch (AuthFailureException& e) {
    sconnLog.error("AuthFailureException: %s", e.str());
    state_ = Invalid;
    os->writeUInt32(1);
    if (cp.majorVersion > 3 || cp.minorVersion >= 8) WriteReason(os, e.str());
    os->flush();
    throw;
  }
  state_ = Querying;
  AskApproval(security->userName());
}

void SConnection::FailConnection(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  sconnLog.info("%s", text);
  if (state_ == ProtocolVersion) {
    if (cp.isVersion(3, 3))
      os->writeUInt32(0);
    else
      os->writeUInt8(0);
    WriteReason(os, text);
    os->flush();
  }
  state_ = Invalid;
  throw ConnFailedException(text);
}

void SConnection::WriteEarlyRefusal(const char* text, rdr::OutStream* os) {
  os->writeBytes("RFB 003.003\n", 12);
  os->writeUInt32(0);
  WriteReason(os, text);
  os->flush();
}

void SConnection::approveConnection(bool accept, const char* reason) {
  if (state_ != Querying) throw rdr::Exception("SConnection::approveConnection: invalid state");
  if (!reason) reason = "Authentication failure";
  const bool v38 = cp.majorVersion > 3 || cp.minorVersion >= 8;
  if (v38 || securityType() != secTypeNone) {
    if (accept) {
      os->writeUInt32(0);
    } else {
      os->writeUInt32(1);
      if (v38) WriteReason(os, reason);
    }
    os->flush();
  }
  if (!accept) {
    state_ = Invalid;
    throw AuthFailureException(reason);
  }
  state_ = Initialisation;
  reader = CreateReader(is);
  writer = CreateWriter(os);
  SetupClientParams();
}

void SConnection::HandleClientInit(bool /*shared*/) {
  writer->writeServerInit();
  state_ = Normal;
}

void SConnection::SetPixelFormat(const PixelFormat& pf) {
  SMsgHandler::SetPixelFormat(pf);
  colourMapReady = true;
}

void SConnection::FramebufferUpdateRequest(const Rect& /*r*/, bool /*incremental*/) {
  if (colourMapReady) return;
  colourMapReady = true;
  if (!cp.pixelFormat.trueColour) SetInitialColourMap();
}

}  // namespace rfb
