#pragma once
// Plays a transfer's part for the channel tests: a thread of its own with a FILEMP_MSG
// queue that pulls its sessions' events, reads their messages through CFileMsgProcessor,
// logs in and asks for grants on a control session, and carries one channel on a data
// session, as a transfer does. The test thread waits for what it recorded or runs a
// function on the driver's thread (Call).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/FileMpMsg.h"
#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "filetransfer/CFileChannel.h"
#include "filetransfer/CFileMsgProcessor.h"

class IMemoryAllocator;
class ISessionManager;

namespace filetest {

struct Grant {
  bool answered = false;
  uint16_t result = 0;
  uint32_t channelId = 0;
  uint32_t channelKey = 0;
  SubFileItem item;  // receive grants
};

class ChannelDriver final : public CFileControlMsgReader, public CFileDataMsgReader {
 public:
  ChannelDriver(ISessionManager* sessions, IMemoryAllocator* allocator);
  ~ChannelDriver() override;

  // Opens the control session and waits until it is up.
  bool Connect(const std::string& addrLink, uint16_t appId);
  // Log-ins and grants, each waiting up to 5 s for the answer.
  bool LoginSend(uint32_t totalSize, uint16_t count, uint16_t* result);
  bool LoginRecv(uint16_t* result, uint32_t* totalSize, uint16_t* count);
  Grant RequestSend(const SubFileItem& item);
  Grant RequestRecv(uint16_t index);
  // Opens a data session for the channel and opens it there (keep-alive 1); false when
  // Open refused.
  bool StartChannel(std::unique_ptr<CFileChannel> channel, const Grant& grant, uint32_t size, const std::string& path,
                    bool read);
  // Waits for the channel's notification: 1 failed, 3 finished; 0 after the time-out.
  uint32_t WaitChannelEvent(uint32_t timeoutMs);
  // Runs fn on the driver's thread and waits for it.
  void Call(const std::function<void(CFileChannel* channel, uint16_t dataSession)>& fn);
  // Every data message handed to the channel, as "seek O", "data O L -> offset", "send-ok",
  // "recv-ok", and every session event of the data session as "event 0x1001".
  std::vector<std::string> Log();
  uint16_t DataSession();
  // Waits until the log holds that line.
  bool WaitForLine(const std::string& line, uint32_t timeoutMs);
  bool WaitFor(const std::function<bool()>& pred, uint32_t timeoutMs);

  // Control reader.
  bool OnBye(uint32_t userId, uint32_t fileId, uint16_t session) override;
  bool OnSendLoginRep(uint32_t userId, uint32_t fileId, uint16_t result, const char* url, uint16_t session) override;
  bool OnRecvLoginRep(uint32_t userId, uint32_t fileId, uint32_t totalSize, uint16_t result, uint16_t count,
                      const char* url, uint16_t session) override;
  bool OnSendRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey, uint16_t index,
                 uint16_t result, uint16_t session) override;
  bool OnRecvRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey, const SubFileItem& item,
                 uint16_t result, uint16_t session) override;
  // Data reader.
  bool OnSendOK(uint32_t channelId, uint16_t session) override;
  bool OnRecvOK(uint32_t channelId, uint16_t session) override;
  bool OnSeek(uint32_t channelId, uint32_t offset, uint16_t session) override;
  bool OnFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length,
                  uint16_t session) override;

 private:
  static int Post(uint32_t message, uint64_t value1, uint64_t value2, uint32_t, uint64_t user,
                  const WBASE_NOTIFY* notify);
  void Run();
  void HandleSession(uint16_t session);
  void Note(std::string line);
  WBASE_NOTIFY NotifyFor(uint32_t message);

  ISessionManager* m_sessions;
  IMemoryAllocator* m_allocator;
  CFileMsgProcessor m_processor;
  WBASELIB::WElementAllocator<FILEMP_MSG> m_pool{100};
  WBASELIB::WMsgQueue<FILEMP_MSG> m_queue{1000};
  std::thread m_thread;
  bool m_stop = false;  // written before the stop message is posted

  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint16_t m_control = 0;
  std::string m_link;  // of the control session's server
  uint16_t m_appId = 0;
  bool m_controlUp = false;
  bool m_loginAnswered = false;
  uint16_t m_loginResult = 0;
  uint32_t m_loginTotal = 0;
  uint16_t m_loginCount = 0;
  Grant m_grant;
  std::unique_ptr<CFileChannel> m_channel;  // touched on the driver's thread
  uint16_t m_dataSession = 0;
  std::vector<uint32_t> m_channelEvents;
  size_t m_eventsTaken = 0;
  std::vector<std::string> m_log;
};

}  // namespace filetest
