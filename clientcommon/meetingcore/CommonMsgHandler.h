#pragma once
// Carries the results of components that run on their own threads (the media
// processor, the screen-share host and viewer, the update check, the file manager, the
// meeting tunnel) to the bound action on the main thread: the notifies it hands out
// post bus messages, and HandleMsg forwards each to the action's IConfEventCallback
// operation. Without a bound action it still answers as it would, forwarding nothing.
//
// Threads: the notify callback runs on any thread and only posts to the bus, which its
// record names (not the handler), so a notice still on its way when the handler is gone
// lands on the bus and reaches no handler. The bus must outlive the components given a
// notify (the process's bus does). The rest runs on the main thread. Registers with the
// bus while it lives.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "clientcommon/meetingcore/MsgMgr.h"

class IConfEventCallback;

enum : uint32_t {
  BUS_MSG_AVMP_LOGIN = 203,
  BUS_MSG_204 = 204,
  BUS_MSG_205 = 205,
  BUS_MSG_VNC_HOST = 206,
  BUS_MSG_VNC_VIEW = 207,
  BUS_MSG_FILE_SERVER_LOGIN = 208,
  BUS_MSG_UPDATE = 209,
  BUS_MSG_210 = 210,
  BUS_MSG_217 = 217,
  BUS_MSG_218 = 218,
  BUS_MSG_219 = 219,
  BUS_MSG_JOIN_MEETING = 220,
  BUS_MSG_1128 = 1128,
};

class CommonMsgHandler : public MsgHandler {
 public:
  // The media processor's login result that means success.
  static constexpr uint32_t kAVMPLoginSucceeded = 4097;

  explicit CommonMsgHandler(IConfEventCallback* action = nullptr, MsgMgr* bus = MsgMgr::GetInstance());
  ~CommonMsgHandler() override;
  CommonMsgHandler(const CommonMsgHandler&) = delete;
  CommonMsgHandler& operator=(const CommonMsgHandler&) = delete;

  void SetAction(IConfEventCallback* action) { m_action = action; }
  IConfEventCallback* GetAction() const { return m_action; }

  // Callback notifies posting 203, 206, 207 and 209.
  void GetMediaNotify(WBASE_NOTIFY* out);
  void GetVncHostNotify(WBASE_NOTIFY* out);
  void GetVncViewNotify(WBASE_NOTIFY* out);
  void GetUpdateNotify(WBASE_NOTIFY* out);

  // True when the message is one this handler consumes.
  bool HandleMsg(HandlerMsg* msg) override;

 private:
  void FillNotify(uint32_t message, WBASE_NOTIFY* out);
  // Posts (message, code, param) and the third value `extra` (the host's notify code).
  static int PostToMainThread(uint32_t message, uint64_t code, uint64_t param, uint32_t extra, uint64_t user,
                              const WBASE_NOTIFY* notify);

  IConfEventCallback* m_action;  // not owned
  MsgMgr* m_bus;
};
