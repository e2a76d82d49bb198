/*
 * Drives the client side of the RFB handshake as a state machine: each processMsg call handles the
 * step that state_ names, from version through security type, security exchange and result to
 * server initialisation and normal messages. Some steps run straight on into the next, since the
 * server may have nothing more to send in between. When too few bytes are buffered, a step either
 * returns with the state unchanged or lets the stream throw EndOfStream. SetStreams must come
 * before the first message.
 */
#include "rfb/CConnection.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <memory>

#include "rfb/Des.h"
#include "rfb/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/secTypes.h"

namespace rfb {

namespace {
LogWriter cconnLog("CConnection");
}

// The two 8-byte halves of the challenge go through DES separately under the same key, with no
// chaining. The key is wiped with OPENSSL_cleanse because a plain memset of a dying local may be
// optimised away.
void CSecurityVncAuth::Respond(const PlainPasswd& password, const rdr::U8 challenge[16], rdr::U8 response[16]) {
  rdr::U8 key[8];
  password.key(key);
  DesBlock(key, challenge, response, false);
  DesBlock(key, challenge + 8, response + 8, false);
  OPENSSL_cleanse(key, sizeof key);
}

bool CSecurityVncAuth::processMsg(CConnection* cc) {
  rdr::InStream* is = cc->getInStream();
  // Nothing is consumed until all 16 bytes are there, so the next call can simply start over.
  if (size_t(is->end - is->ptr) < 16) return false;  // wait for the whole challenge
  rdr::U8 challenge[16];
  is->readBytes(challenge, sizeof challenge);
  rdr::U8 response[16];
  Respond(passwd, challenge, response);
  cc->getOutStream()->writeBytes(response, sizeof response);
  cc->getOutStream()->flush();
  return true;
}

CConnection::~CConnection() {
  if (security) security->release();
}

void CConnection::SetStreams(rdr::InStream* is_, rdr::OutStream* os_) {
  is = is_;
  os = os_;
}

// The order of the calls is the client's order of preference, which counts when preferClientOrder
// is set.
void CConnection::AddSecType(rdr::U8 secType) {
  if (nSecTypes == 8) throw rdr::Exception("too many security types");
  secTypes[nSecTypes++] = secType;
}

void CConnection::processMsg() {
  switch (state_) {
    case Uninitialised:
      throw rdr::Exception("CConnection::processMsg: not initialised yet?");
    case ProtocolVersion:
      processVersionMsg();
      break;
    case SecurityTypes:
      processSecurityTypesMsg();
      break;
    case Security:
      processSecurityMsg();
      break;
    case SecurityResult:
      processSecurityResultMsg();
      break;
    case Initialisation:
      cconnLog.debug("reading server initialisation");
      reader->readServerInit();
      break;
    case Normal:
      reader->readMsg();
      break;
    default:
      throw rdr::Exception("CConnection::processMsg: invalid state");
  }
}

void CConnection::processVersionMsg() {
  cconnLog.debug("reading protocol version");
  bool done = false;
  if (!cp.readVersion(is, &done)) {
    state_ = Invalid;
    throw rdr::Exception("reading version failed: not an RFB server?");
  }
  // The version text is not complete yet; the state stays, and the next call reads on.
  if (!done) return;
  cconnLog.info("Server supports RFB protocol version %d.%d", cp.majorVersion, cp.minorVersion);
  if (cp.majorVersion < 3 || (cp.majorVersion == 3 && cp.minorVersion < 3)) {
    char text[128];
    std::snprintf(text, sizeof text, "Server gave unsupported RFB protocol version %d.%d", cp.majorVersion,
                  cp.minorVersion);
    cconnLog.error("%s", text);
    state_ = Invalid;
    throw rdr::Exception(text);
  }
  // Settles on 3.3, 3.7 or 3.8: a server's 3.5 becomes 3.3, 3.7 stays, and 3.889 or 4.0 becomes
  // 3.8.
  if (force33) {
    cp.minorVersion = 3;
  } else if (cp.majorVersion > 3) {
    cp.minorVersion = 8;
  } else if (cp.minorVersion < 7) {
    cp.minorVersion = 3;
  } else if (cp.minorVersion > 8) {
    cp.minorVersion = 8;
  }
  cp.majorVersion = 3;
  cp.writeVersion(os);
  os->flush();
  state_ = SecurityTypes;
  cconnLog.info("Using RFB protocol version %d.%d", cp.majorVersion, cp.minorVersion);
}

void CConnection::throwConnFailed() {
  // The reason is read before the state changes, so if it has not fully arrived, EndOfStream
  // leaves the state at SecurityTypes and the message can be parsed again after a rewind.
  std::unique_ptr<char[]> reason(is->readString());
  state_ = Invalid;
  throw ConnFailedException(reason.get());
}

void CConnection::processSecurityTypesMsg() {
  cconnLog.debug("processing security types message");
  // In 3.3 the server dictates one type as a U32. The client can only accept it or give up, and
  // sends no choice back.
  if (cp.isVersion(3, 3)) {
    const rdr::U32 secType = is->readUInt32();
    if (secType == secTypeInvalid) throwConnFailed();
    if (secType != secTypeNone && secType != secTypeVncAuth) {
      cconnLog.error("Unknown 3.3 security type %u", secType);
      state_ = Invalid;
      throw rdr::Exception("Unknown 3.3 security type");
    }
    bool known = false;
    for (int i = 0; i < nSecTypes; ++i) known = known || secTypes[i] == secType;
    if (!known) {
      state_ = Invalid;
      cconnLog.error("No matching security types");
      throw rdr::Exception("No matching security types");
    }
    startSecurity(int(secType));
    return;
  }

  const int count = is->readUInt8();
  if (count == 0) throwConnFailed();
  int chosen = secTypeInvalid;
  // Only types ranked before chosenRank can still replace the choice. If the client lists 2, 1 and
  // the server offers 1, 2, the result is 1 by the server's order, but 2 with preferClientOrder.
  int chosenRank = nSecTypes;
  for (int i = 0; i < count; ++i) {
    const int offered = is->readUInt8();
    cconnLog.debug("Server offers security type %s(%d)", secTypeName(offered), offered);
    // The remaining offers are still read, so that the stream ends up behind the list.
    if (chosen != secTypeInvalid && !preferClientOrder) continue;
    for (int j = 0; j < chosenRank; ++j) {
      if (secTypes[j] == offered) {
        chosen = offered;
        chosenRank = j;
        break;
      }
    }
  }
  if (chosen == secTypeInvalid) {
    state_ = Invalid;
    cconnLog.error("No matching security types");
    throw rdr::Exception("No matching security types");
  }
  os->writeUInt8(rdr::U8(chosen));
  os->flush();
  cconnLog.debug("Choosing security type %s(%d)", secTypeName(chosen), chosen);
  startSecurity(chosen);
}

void CConnection::startSecurity(int secType) {
  state_ = Security;
  security = CreateSecurity(secType);
  // Runs at once instead of waiting for input, because a security type may need no bytes from the
  // server.
  processSecurityMsg();
}

void CConnection::processSecurityMsg() {
  cconnLog.debug("processing security message");
  // False means the exchange needs more input; the state stays Security, so the next processMsg
  // comes back here.
  if (!security->processMsg(this)) return;
  state_ = SecurityResult;
  processSecurityResultMsg();
}

void CConnection::processSecurityResultMsg() {
  cconnLog.debug("processing security result message");
  const bool v38 = cp.majorVersion > 3 || cp.minorVersion >= 8;
  // Before 3.8 a server sends no result for type None, so waiting for one would hang the
  // connection.
  if (!v38 && security->typeNumber() == secTypeNone) {
    FinishSecurity();
    return;
  }
  if (size_t(is->end - is->ptr) < 4) return;  // wait for the result
  const rdr::U32 result = is->readUInt32();
  if (result == 0) {
    FinishSecurity();
    return;
  }
  if (result == 1)
    cconnLog.debug("auth failed");
  else if (result == 2)
    cconnLog.debug("auth failed - too many tries");
  else
    throw rdr::Exception("Unknown security result from server");
  state_ = Invalid;
  // The reason text exists only from 3.8 on; reading it from an older server would wait for bytes
  // that never come.
  if (!v38) throw AuthFailureException("Authentication failure");
  std::unique_ptr<char[]> reason(is->readString());
  throw AuthFailureException(reason.get());
}

// The reader and writer are created only now, after the version is settled, and before the state
// can lead processMsg to use the reader. ClientInit goes out last, after OnAuthenticated has run.
void CConnection::FinishSecurity() {
  state_ = Initialisation;
  reader = std::make_unique<CMsgReaderV3>(this, is);
  writer = std::make_unique<CMsgWriterV3>(&cp, os);
  cconnLog.debug("Authentication success!");
  OnAuthenticated();
  writer->writeClientInit(shared);
}

// Until this is called, processMsg keeps reading server initialisation; afterwards it reads normal
// messages.
void CConnection::serverInit() {
  state_ = Normal;
  cconnLog.debug("initialisation done");
}

}  // namespace rfb
