#pragma once
// The user interface's one entry to the front server's web API, over the REST client.
// Each operation queues one request and returns its task id at once (0: nothing was
// queued, and the completion is never called); the reply's completion runs once on the
// main thread with the converted model. Eight operations are guarded: without a reply
// within timeOut seconds the request is cancelled and the time-out callback gets its id.
// logout replaces the pending table, so no reply still on its way completes. Private
// deployments (servers without online presence) sign in and list rooms through the
// core's front-server login state instead.
//
// Threads: callers, replies, time-outs and the login state's notices all run on the main
// thread. m_mutex guards the pending table and the private room-list slots; completions
// and callbacks are called outside it, so they may call back into the manager.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "clientcommon/MeetingManager/MeetingManager.h"
#include "ui/app/front/FrontConversions.h"
#include "ui/bridges/adaptors/CLoginServerExNotify.h"
#include "ui/bridges/adaptors/LoginExStateAdaptor.h"

class IComponentFactory;

class MeetingFrontManager final : public NSObject, public LoginExStateDelegate {
 public:
  template <class Model>
  using Completion = std::function<void(NSInteger taskId, const std::shared_ptr<Model>& model)>;
  using TokenCompletion = std::function<void(NSInteger taskId, bool success)>;
  using TimeOutBlock = std::function<void(NSInteger taskId)>;
  using PrivateAccessBlock = std::function<void(NSInteger, bool, NSInteger)>;

  static std::shared_ptr<MeetingFrontManager> instance();
  // Whether the servers support online presence: the front service sets the source;
  // without one they do.
  static void setSupportOnlineSource(std::function<bool()> source);
  static bool isSupportOnline();
  // The framework the REST client starts on; without one, the meeting core container's.
  static void setComponentFactory(IComponentFactory* factory);
  static constexpr const char* kRoomListTimerName = "QueryMeetingRoomListTimeout";

  MeetingFrontManager();
  ~MeetingFrontManager() override;

  // Installs "MeetingFrontURL" and meetingMgrCfg.xml from the bundle by their versions,
  // then starts the REST client, or reloads the working copy once it runs.
  void initMeetingManager();
  void releaseMeetingFrontManager();
  void logout();
  std::string getAccountAuthentication();
  std::string getChannelCode();
  void updateCustomNetworkFeature();
  void setRequestTimeOut(double seconds);
  void setTimeOut(double seconds) { setRequestTimeOut(seconds); }
  void setTimeOutBlock(TimeOutBlock block);
  void taskCheckForTimeOut(NSInteger taskId);
  void cancelTask(NSInteger taskId);
  // Fills the object from the request's error record, which exists only inside that
  // request's completion; otherwise the object stays as it was.
  void getErrorInfo(int32_t taskId, TagRespondErrorInfoObj* info);
  static std::string getConfigXMLVersion(const std::string& path);
  // Copies the bundle's meetingMgrCfg.xml to the path: whole or not at all, mode 0600.
  static void addConfigXMLToSandBox(const std::string& path);
  void initLoginAction();

  // The web operations, in the order of the front server's table.
  NSInteger checkMobileAvailable(const std::string& mobile, Completion<TagMobileAvailableObj> callBack);
  NSInteger queryMobileCode(const std::string& mobile, Completion<TagRespondInfoObj> callBack);
  NSInteger queryUserFunction(Completion<TagUserFunctionObj> callBack);
  NSInteger accessUser(const std::string& user, const std::string& passWord, const std::string& grantType,
                       TokenCompletion callBack);
  NSInteger queryUserInfo(Completion<TagUserInfoObj> callBack);
  NSInteger editUserInfo(const EditUserInfoObj& info, Completion<TagRespondInfoObj> callBack);
  NSInteger queryRegisterPaasAuthInfo(Completion<TagPaasAuthInfoObj> callBack);
  NSInteger queryAnonymousPaasAuthInfoWithUserID(int32_t userId, Completion<TagPaasAuthInfoObj> callBack);
  NSInteger queryMeetingRoomSampleInfo(uint32_t roomId, Completion<TagRoomSampleInfoObj> callBack);
  NSInteger queryAllMeetingRoomWithCount(int32_t count, int32_t pageIndex, Completion<TagRoomListObj> callBack);
  NSInteger queryScheduleListWithSearchOptionKey(const std::string& key, int32_t recentDays, int32_t pageIndex,
                                                 int32_t pageSize, Completion<TagScheduleListObj> callBack);
  NSInteger queryDeptInfo(Completion<TagDeptListObj> callBack);
  NSInteger queryDeptUser(int32_t deptId, Completion<TagOnlineUserListObj> callBack);
  NSInteger queryCompanyUser(int32_t currentPage, int32_t pageSize, Completion<TagPageUserListObj> callBack);
  NSInteger queryGroupInfo(uint64_t groupType, Completion<TagGroupListObj> callBack);
  NSInteger queryGroupUser(uint32_t groupId, Completion<TagOnlineUserListObj> callBack);
  NSInteger createUserGroup(const std::string& name, const NSArray* userList, const std::string& type,
                            Completion<TagRespondInfoObj> callBack);
  NSInteger removeUserGroup(uint32_t groupId, Completion<TagRespondInfoObj> callBack);
  NSInteger modifyUserGroup(uint32_t groupId, const std::string& name, const NSArray* userList,
                            Completion<TagRespondInfoObj> callBack);
  NSInteger addGroupUser(uint32_t groupId, const NSArray* userList, Completion<TagRespondInfoObj> callBack);
  NSInteger removeGroupUser(uint32_t groupId, const NSArray* userList, Completion<TagRespondInfoObj> callBack);
  NSInteger createInstantMeeting(const CreateInstantRoomInfo& info, Completion<TagInstantRoomDetailInfoObj> callBack);
  NSInteger queryAllInstantMeeting(uint64_t meetingType, Completion<TagInstantRoomListObj> callBack);
  NSInteger addInstantMeetingUser(uint32_t meetingId, const NSArray* userList, Completion<TagRespondInfoObj> callBack);
  NSInteger queryRecordFile(int32_t page, Completion<TagPageRecordFileListObj> back);
  NSInteger queryRecordShareFile(int32_t page, Completion<TagPageRecordFileListObj> back);
  NSInteger shareRecordFile(int32_t fromUserId, const NSArray* rescIdList, const NSArray* dstUserIdList,
                            Completion<TagRespondInfoObj> back);
  NSInteger reportProductLog(const TagProductLogParamObj& log, Completion<TagRespondInfoObj> back);
  NSInteger reportJoinMeeting(const std::string& joinValue, Completion<TagRespondInfoObj> back);
  NSInteger queryJoinMeeting(int32_t count, Completion<TagJoinMeetingInfoObj> back);
  NSInteger deleteJoinMeeting(int32_t recordId, Completion<TagRespondInfoObj> back);
  NSInteger deleteAllJoinMeeting(Completion<TagRespondInfoObj> back);

  // The core's front-server login notices.
  void OnSessionClosed() override {}
  void OnSessionCreateFailed() override {}
  bool OnNotNeedUpdate() override;
  bool OnNeedUpdate(bool, const std::shared_ptr<NSMutableString>&, const std::shared_ptr<NSMutableArray>&) override {
    return false;
  }
  void OnLoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) override;
  void OnActionResult(NSInteger result) override;
  void OnLoadRoomFailed(NSInteger result) override;

  bool isPrivateLoginSuccess() const { return m_isPrivateLoginSuccess; }
  void setPrivateAccessUserBlock(PrivateAccessBlock block);
  std::shared_ptr<TagRoomListObj> cachedRoomList();
  const std::shared_ptr<LoginExStateAdaptor>& loginServerAction() const { return m_loginServerAction; }
  double timeOut() const { return m_timeOut; }
  meetingmanager::MeetingManager& meetingManager() { return *m_meetingManager; }

 private:
  using Pending = std::map<NSInteger, std::function<void(NSInteger, const Id&)>>;
  // The pending table's cell: replies hold the cell, so a table replaced at logout is the
  // one every later reply looks in.
  struct Cell {
    std::mutex* mutex;
    std::shared_ptr<Pending> table;
  };

  meetingmanager::CMeetingFrontManager* front();
  static void deliver(const std::weak_ptr<Cell>& cell, NSInteger taskId, const std::function<Id()>& makeModel);
  template <class Record, class Model>
  meetingmanager::FrontCallback<Record> replyInto(bool (*convert)(const Record&, Model*));
  template <class Model>
  NSInteger keep(uint32_t taskId, Completion<Model> completion, bool guarded);
  void privateQueryMeetingRoom(Completion<TagRoomListObj> callBack);

  std::unique_ptr<meetingmanager::MeetingManager> m_meetingManager;
  std::mutex m_mutex;
  std::shared_ptr<Cell> m_cell;
  std::shared_ptr<LoginExStateAdaptor> m_loginServerAction;
  bool m_isPrivateLoginSuccess = false;
  uint64_t m_privateSignInAttempt = 0;  // main thread
  double m_timeOut = 120.0;
  TimeOutBlock m_timeOutBlock;
  // Guarded by m_mutex.
  PrivateAccessBlock m_privateAccessUserBlock;
  Completion<TagRoomListObj> m_privateQueryMeetingRoomBlock;
  std::shared_ptr<NSMutableArray> m_privateRoomList = NSMutableArray::make();
  std::shared_ptr<TagRoomListObj> m_cachedRoomList = std::make_shared<TagRoomListObj>();
};
