/*
 * Turns component callbacks into bus messages, and bus messages into calls on the bound action. A
 * component given a filled notify record calls PostToMainThread with a message id and its values,
 * which go to the bus; when the bus delivers them, HandleMsg picks the action's operation by
 * msgId. The handler is registered from construction to destruction, and the action pointer may be
 * null or replaced in between.
 */
#include "clientcommon/meetingcore/CommonMsgHandler.h"

#include "clientcommon/meetingcore/IConfEventCallback.h"

CommonMsgHandler::CommonMsgHandler(IConfEventCallback* action, MsgMgr* bus) : m_action(action), m_bus(bus) {
  // Registration comes last, after both members are set, because HandleMsg reads m_action. The bus
  // is dereferenced here unchecked, so it must not be null.
  m_bus->RegisterHandler(this);
}

CommonMsgHandler::~CommonMsgHandler() { m_bus->UnregisterHandler(this); }

void CommonMsgHandler::FillNotify(uint32_t message, WBASE_NOTIFY* out) {
  if (!out) return;
  out->nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  out->pCallback = &CommonMsgHandler::PostToMainThread;
  out->nMessage = message;
  // The bus pointer is widened through uintptr_t to fit the 64-bit field; PostToMainThread undoes
  // the casts in reverse order.
  out->nUserData = uint64_t(reinterpret_cast<uintptr_t>(m_bus));
}

void CommonMsgHandler::GetMediaNotify(WBASE_NOTIFY* out) { FillNotify(BUS_MSG_AVMP_LOGIN, out); }
void CommonMsgHandler::GetVncHostNotify(WBASE_NOTIFY* out) { FillNotify(BUS_MSG_VNC_HOST, out); }
void CommonMsgHandler::GetVncViewNotify(WBASE_NOTIFY* out) { FillNotify(BUS_MSG_VNC_VIEW, out); }
void CommonMsgHandler::GetUpdateNotify(WBASE_NOTIFY* out) { FillNotify(BUS_MSG_UPDATE, out); }

int CommonMsgHandler::PostToMainThread(uint32_t message, uint64_t code, uint64_t param, uint32_t extra, uint64_t user,
                                       const WBASE_NOTIFY*) {
  // The third value travels too: it is the only thing telling the host's notifies apart.
  reinterpret_cast<MsgMgr*>(uintptr_t(user))->PostMsg(message, code, param, nullptr, extra);
  return 1;
}

bool CommonMsgHandler::HandleMsg(HandlerMsg* msg) {
  if (!msg) return false;
  IConfEventCallback* action = m_action;
  switch (msg->msgId) {
    case BUS_MSG_AVMP_LOGIN:
      // The processor posts a non-zero code for a successful login; the action reads 0 as success.
      if (action) action->OnAVMPLoginResult(msg->code != 0 ? 0 : kAVMPLoginSucceeded);
      return true;
    case BUS_MSG_204:
    case BUS_MSG_205:
      return true;
    case BUS_MSG_VNC_HOST:
      if (action) action->OnVncHostNotify(uint32_t(msg->extra), msg->code, msg->param);
      return true;
    case BUS_MSG_FILE_SERVER_LOGIN:
      if (action) action->OnFileServerLoginResult(uint32_t(msg->code));
      return true;
    case BUS_MSG_UPDATE:
      if (action) action->OnUpdateResult(uint32_t(msg->code));
      return true;
    case BUS_MSG_210:
      if (action) action->OnBusMessage210(msg->code, msg->param);
      return true;
    // 217, 218 and 219 are forwarded to the action yet reported as not consumed, unlike 210 and
    // 1128.
    case BUS_MSG_217:
      if (action) action->OnBusMessage217(msg->code, msg->param);
      return false;
    case BUS_MSG_218:
      if (action) action->OnBusMessage218(msg->code, msg->param);
      return false;
    case BUS_MSG_219:
      if (action) action->OnBusMessage219(msg->code);
      return false;
    case BUS_MSG_JOIN_MEETING:
      if (action) action->OnJoinMeetingResult(uint32_t(msg->code));
      return true;
    case BUS_MSG_1128:
      if (action) action->OnBusMessage1128(msg->code);
      return true;
    default:
      return false;
  }
}
