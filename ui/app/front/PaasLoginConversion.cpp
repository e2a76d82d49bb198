/*
 * Copies a login record field by field into the service's type, turning absent texts into empty
 * strings.
 */
#include "ui/app/front/PaasLoginConversion.h"

namespace {
std::string TextOf(const MutableText& text) { return text ? text->utf8() : std::string(); }
}  // namespace

bool PaasLoginParamObjToPaasLoginParam(const PaasLoginParamObj* object, onlinemanager::PaasLoginParam& param) {
  if (!object) return false;
  // Narrowing keeps the low 32 bits: an id of 4294967297 would arrive as 1.
  param.userId = static_cast<uint32_t>(object->userId);
  param.companyId = static_cast<uint32_t>(object->companyId);
  param.isRegisterUser = object->isRegisterUser != 0;
  param.terminalType = static_cast<int32_t>(object->terminalType);
  param.mutexTerminal = TextOf(object->mutexTerminal);
  param.deviceId = TextOf(object->deviceId);
  param.appId = TextOf(object->appId);
  param.token = TextOf(object->token);
  param.serverAddrLink = TextOf(object->serverAddrLink);
  return true;
}
