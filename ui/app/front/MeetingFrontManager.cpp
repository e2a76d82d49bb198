#include "ui/app/front/MeetingFrontManager.h"

#include <tinyxml.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/XmlChild.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/atomic_file.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/foundation/support/DispatchTimerManager.h"
#include "ui/foundation/support/UiLog.h"
#include "base/XmlFile.h"

namespace mm = meetingmanager;

namespace {

constexpr const char* kUrlTableKey = "MeetingFrontURL";
constexpr const char* kConfigName = "meetingMgrCfg";

std::mutex g_supportMutex;
std::function<bool()> g_supportOnline;  // guarded by g_supportMutex
IComponentFactory* g_factory = nullptr;  // main thread

std::vector<uint32_t> Ids(const NSArray* list) {
  std::vector<uint32_t> ids;
  NSNumberArrayToIntVector(list, ids);
  return ids;
}

std::vector<int32_t> SignedIds(const NSArray* list) {
  std::vector<int32_t> ids;
  NSNumberArrayToIntVector(list, ids);
  return ids;
}

std::string Utf8(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : std::string(); }

std::string BundleConfigPath() {
  auto bundle = NSBundle::mainBundle();
  return bundle ? bundle->pathForResource(kConfigName, "xml") : std::string();
}

// Seeds the service URL table unless the stored one has the bundle's version.
void InstallUrlTable() {
  auto bundle = NSBundle::mainBundle();
  auto resource = bundle ? bundle->dictionaryForResource(kUrlTableKey, "") : nullptr;
  auto table = resource ? ns_cast<NSDictionary>(resource->objectForKey(kUrlTableKey)) : nullptr;
  if (!table) return;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  auto stored = defaults.dictionaryForKey(kUrlTableKey);
  const Id bundled = table->objectForKey("Version");
  const Id kept = stored ? stored->objectForKey("Version") : nullptr;
  const bool same = stored && ((!bundled && !kept) || (bundled && kept && bundled->isEqual(kept.get())));
  if (!same) defaults.setObject(table, kUrlTableKey);
}

}  // namespace

std::shared_ptr<MeetingFrontManager> MeetingFrontManager::instance() {
  // Lives to the end of the process: replies may still arrive while statics are torn down.
  static const auto* shared = new std::shared_ptr<MeetingFrontManager>(std::make_shared<MeetingFrontManager>());
  return *shared;
}

void MeetingFrontManager::setSupportOnlineSource(std::function<bool()> source) {
  std::lock_guard<std::mutex> lock(g_supportMutex);
  g_supportOnline = std::move(source);
}

void MeetingFrontManager::setComponentFactory(IComponentFactory* factory) { g_factory = factory; }

bool MeetingFrontManager::isSupportOnline() {
  std::function<bool()> source;
  {
    std::lock_guard<std::mutex> lock(g_supportMutex);
    source = g_supportOnline;
  }
  return !source || source();
}

MeetingFrontManager::MeetingFrontManager()
    : m_meetingManager(std::make_unique<mm::MeetingManager>()), m_cell(std::make_shared<Cell>()) {
  m_cell->mutex = &m_mutex;
  m_cell->table = std::make_shared<Pending>();
}

MeetingFrontManager::~MeetingFrontManager() { releaseMeetingFrontManager(); }

mm::CMeetingFrontManager* MeetingFrontManager::front() { return m_meetingManager->GetMeetingFrontManager(); }

void MeetingFrontManager::initMeetingManager() {
  // The meeting's bridges ask the system's media policy before the microphone opens.
  KQMediaAuthorizationManager::install();
  InstallUrlTable();
  const std::string working = platform::DocumentsDir() + "meetingMgrCfg.xml";
  std::ifstream existing(working);
  if (!existing || getConfigXMLVersion(working) != getConfigXMLVersion(BundleConfigPath()))
    addConfigXMLToSandBox(working);
  if (front()) {
    m_meetingManager->ReloadConfig(working);
    return;
  }
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  IComponentFactory* factory = g_factory ? g_factory : container ? container->GetComponentFactory() : nullptr;
  const int32_t result = m_meetingManager->InitMeetingManager(factory, nullptr, working, GlobalMethods::languageCode());
  if (result != 0) UiLogLine("InitMeetingManager failed: %d", result);
}

void MeetingFrontManager::releaseMeetingFrontManager() {
  if (front()) front()->ClearAccount();
  // The meeting manager holds the container's framework, which the container's release
  // frees: it goes now, while the framework lives, and the next start takes up the next
  // container's.
  m_meetingManager = std::make_unique<mm::MeetingManager>();
}

void MeetingFrontManager::logout() {
  if (front()) front()->ClearAccount();
  auto fresh = std::make_shared<Pending>();
  std::shared_ptr<Pending> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped = std::exchange(m_cell->table, fresh);
  }
}

std::string MeetingFrontManager::getAccountAuthentication() { return m_meetingManager->GetAccountAuthentication(); }
std::string MeetingFrontManager::getChannelCode() { return m_meetingManager->GetChannelCode(); }

void MeetingFrontManager::updateCustomNetworkFeature() {
  UiLogLine("%s 通知更新自定义的网络特性", __func__);
  m_meetingManager->UpdateCloudTypeFromFeature();
}

void MeetingFrontManager::setRequestTimeOut(double seconds) { m_timeOut = seconds; }
void MeetingFrontManager::setTimeOutBlock(TimeOutBlock block) { m_timeOutBlock = std::move(block); }

namespace {
uint32_t DelayMs(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  return seconds * 1000.0 >= 4.0e9 ? 4000000000u : static_cast<uint32_t>(std::llround(seconds * 1000.0));
}
}  // namespace

void MeetingFrontManager::taskCheckForTimeOut(NSInteger taskId) {
  std::weak_ptr<Cell> weakCell = m_cell;
  NSRunLoop::postAfter(DelayMs(m_timeOut), [this, weakCell, taskId] {
    auto cell = weakCell.lock();
    if (!cell) return;
    {
      std::lock_guard<std::mutex> lock(*cell->mutex);
      if (cell->table->erase(taskId) == 0) return;
    }
    cancelTask(taskId);
    if (TimeOutBlock block = m_timeOutBlock) block(taskId);
  });
}

void MeetingFrontManager::cancelTask(NSInteger taskId) {
  if (front()) front()->CancelTask(static_cast<uint32_t>(taskId));
}

void MeetingFrontManager::getErrorInfo(int32_t taskId, TagRespondErrorInfoObj* info) {
  const mm::RespondErrorInfo* record = front() ? front()->GetErrorInfo(static_cast<uint32_t>(taskId)) : nullptr;
  if (record) ConvertRespondErrorInfo(*record, info);
}

std::string MeetingFrontManager::getConfigXMLVersion(const std::string& path) {
  TiXmlDocument document;
  if (path.empty() || !LoadXmlFile(&document, path, TIXML_ENCODING_UTF8)) return {};
  TiXmlElement* root = document.FirstChildElement("root");
  const char* version = root ? WBASELIB::XmlGetChildText(root, "ConfigVersion") : nullptr;
  return version ? version : "";
}

void MeetingFrontManager::addConfigXMLToSandBox(const std::string& path) {
  std::ifstream source(BundleConfigPath(), std::ios::binary);
  std::stringstream content;
  content << source.rdbuf();
  std::string reason = "the bundle holds no meetingMgrCfg.xml";
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) platform::EnsureDir(path.substr(0, slash));
  // Replaced whole: the working copy later holds the client's OAuth secret.
  const bool copied = source && platform::WriteFileAtomic(
                                    path,
                                    [&](FILE* file) {
                                      const std::string text = content.str();
                                      return std::fwrite(text.data(), 1, text.size(), file) == text.size();
                                    },
                                    &reason);
  if (copied) UiLogLine("Creat meetingMgrCfg.xml Success");
  else UiLogLine("Creat meetingMgrCfg.xml failed : %s", reason.c_str());
}

// The completion stored under the id, if any, is called outside the lock with the model
// made for it, and only then leaves the table it was found in.
void MeetingFrontManager::deliver(const std::weak_ptr<Cell>& weakCell, NSInteger taskId,
                                  const std::function<Id()>& makeModel) {
  auto cell = weakCell.lock();
  if (!cell) return;
  std::function<void(NSInteger, const Id&)> completion;
  std::shared_ptr<Pending> table;
  {
    std::lock_guard<std::mutex> lock(*cell->mutex);
    table = cell->table;
    auto found = table->find(taskId);
    if (found == table->end()) return;
    completion = found->second;
  }
  if (completion) completion(taskId, makeModel());
  std::lock_guard<std::mutex> lock(*cell->mutex);
  table->erase(taskId);
}

template <class Record, class Model>
mm::FrontCallback<Record> MeetingFrontManager::replyInto(bool (*convert)(const Record&, Model*)) {
  std::weak_ptr<Cell> weakCell = m_cell;
  return [weakCell, convert](uint32_t id, const Record& reply) {
    deliver(weakCell, id, [&]() -> Id {
      auto model = std::make_shared<Model>();
      model->finishInit();
      convert(reply, model.get());
      return model;
    });
  };
}

template <class Model>
NSInteger MeetingFrontManager::keep(uint32_t taskId, Completion<Model> completion, bool guarded) {
  if (taskId == 0) return 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    (*m_cell->table)[taskId] = [completion = std::move(completion)](NSInteger id, const Id& model) {
      if (completion) completion(id, std::dynamic_pointer_cast<Model>(model));
    };
  }
  if (guarded) taskCheckForTimeOut(taskId);
  return taskId;
}

NSInteger MeetingFrontManager::checkMobileAvailable(const std::string& mobile,
                                                    Completion<TagMobileAvailableObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeCheckMobileParam(mobile, false, &param);
  return keep(front()->CheckMobileAvailable(param, replyInto(ConvertMobileAvailable)), std::move(callBack), true);
}

NSInteger MeetingFrontManager::queryMobileCode(const std::string& mobile, Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeQueryMobileCodeParam(mobile, &param);
  return keep(front()->QueryMobileCode(param, replyInto(ConvertRespondInfo)), std::move(callBack), true);
}

NSInteger MeetingFrontManager::queryUserFunction(Completion<TagUserFunctionObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryUserFunction(replyInto(ConvertUserFunction)), std::move(callBack), true);
}

NSInteger MeetingFrontManager::accessUser(const std::string& user, const std::string& passWord,
                                          const std::string& grantType, TokenCompletion callBack) {
  if (!isSupportOnline()) {
    UiLogLine("前置服务登录");
    initLoginAction();
    m_loginServerAction->loginServer();
    // Only the latest sign-in's check counts: an earlier one would cut a retry short.
    const uint64_t attempt = ++m_privateSignInAttempt;
    std::weak_ptr<NSObject> weak = shared_from_this();
    NSRunLoop::postAfter(DelayMs(m_timeOut), [weak, attempt] {
      auto self = std::static_pointer_cast<MeetingFrontManager>(weak.lock());
      if (!self) return;
      TimeOutBlock block;
      {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (attempt != self->m_privateSignInAttempt || !self->m_privateAccessUserBlock || !self->m_timeOutBlock)
          return;
        self->m_privateAccessUserBlock = nullptr;
        block = self->m_timeOutBlock;
      }
      block(0);
    });
  }
  UiLogLine("认证服务登录");
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeAccessTokenParam(user, passWord, grantType, &param);
  std::weak_ptr<Cell> weakCell = m_cell;
  const uint32_t taskId = front()->AccessUser(param, [weakCell](uint32_t id, bool success) {
    deliver(weakCell, id, [success]() -> Id { return NSNumber::numberWithBool(success); });
  });
  return keep<NSNumber>(taskId,
                        [callBack = std::move(callBack)](NSInteger id, const std::shared_ptr<NSNumber>& success) {
                          if (callBack) callBack(id, success && success->integerValue() != 0);
                        },
                        true);
}

NSInteger MeetingFrontManager::queryUserInfo(Completion<TagUserInfoObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryUserInfo(replyInto(ConvertUserInfo)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::editUserInfo(const EditUserInfoObj& info, Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeEditUserInfoParam(Utf8(info.userName), info.sex, Utf8(info.nickName), Utf8(info.telephone),
                            Utf8(info.mobile), Utf8(info.email), Utf8(info.address), &param);
  return keep(front()->EditUserInfo(param, replyInto(ConvertRespondInfo)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryRegisterPaasAuthInfo(Completion<TagPaasAuthInfoObj> callBack) {
  if (!isSupportOnline() || !front()) return 0;
  return keep(front()->QueryRegisterPaasAuthInfo(replyInto(ConvertPaasAuthInfo)), std::move(callBack), true);
}

NSInteger MeetingFrontManager::queryAnonymousPaasAuthInfoWithUserID(int32_t userId,
                                                                    Completion<TagPaasAuthInfoObj> callBack) {
  if (!isSupportOnline() || !front()) return 0;
  return keep(front()->QueryAnonymousPaasAuthInfo(mm::MakeAnonymousPaasAuthQuery(userId),
                                                  replyInto(ConvertPaasAuthInfo)),
              std::move(callBack), true);
}

NSInteger MeetingFrontManager::queryMeetingRoomSampleInfo(uint32_t roomId, Completion<TagRoomSampleInfoObj> callBack) {
  if (!isSupportOnline()) {
    if (callBack) callBack(0, nullptr);
    return 0;
  }
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeRoomSampleInfoQuery(static_cast<int32_t>(roomId), &param);
  return keep(front()->QueryMeetingRoomSampleInfo(param, replyInto(ConvertRoomSampleInfo)), std::move(callBack), true);
}

NSInteger MeetingFrontManager::queryAllMeetingRoomWithCount(int32_t count, int32_t pageIndex,
                                                            Completion<TagRoomListObj> callBack) {
  if (!isSupportOnline()) {
    privateQueryMeetingRoom(std::move(callBack));
    return 0;
  }
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeRoomListQuery("", pageIndex, count, &param);
  return keep(front()->QueryAllMeetingRoom(param, replyInto(ConvertRoomList)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryScheduleListWithSearchOptionKey(const std::string& key, int32_t recentDays,
                                                                    int32_t pageIndex, int32_t pageSize,
                                                                    Completion<TagScheduleListObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeScheduleListQuery(key, recentDays, pageIndex, pageSize, &param);
  return keep(front()->QueryScheduleList(param, replyInto(ConvertScheduleList)), std::move(callBack), true);
}

NSInteger MeetingFrontManager::queryDeptInfo(Completion<TagDeptListObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryDeptInfo(replyInto(ConvertDeptList)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryDeptUser(int32_t deptId, Completion<TagOnlineUserListObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryDeptUser(deptId, replyInto(ConvertOnlineUserList)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryCompanyUser(int32_t currentPage, int32_t pageSize,
                                                Completion<TagPageUserListObj> callBack) {
  if (!front()) return 0;
  const std::string query =
      mm::MakeCompanyUserQuery(static_cast<uint32_t>(currentPage), static_cast<uint32_t>(pageSize));
  return keep(front()->QueryCompanyUser(query, replyInto(ConvertPageUserList)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryGroupInfo(uint64_t groupType, Completion<TagGroupListObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryGroupInfo(mm::MakeGroupInfoQuery(static_cast<int32_t>(groupType)),
                                      replyInto(ConvertGroupList)),
              std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryGroupUser(uint32_t groupId, Completion<TagOnlineUserListObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryGroupUser(mm::MakeGroupUserPath(static_cast<int32_t>(groupId)),
                                      replyInto(ConvertOnlineUserList)),
              std::move(callBack), false);
}

NSInteger MeetingFrontManager::createUserGroup(const std::string& name, const NSArray* userList,
                                               const std::string& type, Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeCreateUserGroupBody(name, Ids(userList), type, &param);
  return keep(front()->CreateUserGroup(param, replyInto(ConvertRespondInfo)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::removeUserGroup(uint32_t groupId, Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  return keep(front()->RemoveUserGroup(static_cast<int32_t>(groupId), replyInto(ConvertRespondInfo)),
              std::move(callBack), false);
}

NSInteger MeetingFrontManager::modifyUserGroup(uint32_t groupId, const std::string& name, const NSArray* userList,
                                               Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeModifyUserGroupBody(static_cast<int32_t>(groupId), name, Ids(userList), &param);
  return keep(front()->ModifyUserGroup(param, replyInto(ConvertRespondInfo)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::addGroupUser(uint32_t groupId, const NSArray* userList,
                                            Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeAddGroupUserBody(static_cast<int32_t>(groupId), SignedIds(userList), &param);
  return keep(front()->AddGroupUser(param, replyInto(ConvertRespondInfo)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::removeGroupUser(uint32_t groupId, const NSArray* userList,
                                               Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeRemoveGroupUserBody(static_cast<int32_t>(groupId), SignedIds(userList), &param);
  return keep(front()->RemoveGroupUser(param, replyInto(ConvertRespondInfo)), std::move(callBack), false);
}

NSInteger MeetingFrontManager::createInstantMeeting(const CreateInstantRoomInfo& info,
                                                    Completion<TagInstantRoomDetailInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeCreateInstantMeetingBody(Utf8(info.name), info.verifyMode, Ids(info.userList.get()),
                                   static_cast<int32_t>(info.meetingType), info.meetingTemplate,
                                   Utf8(info.roomPassword), Utf8(info.chairPassword), &param);
  return keep(front()->CreateInstantMeeting(param, replyInto(ConvertInstantRoomDetailInfo)), std::move(callBack),
              false);
}

NSInteger MeetingFrontManager::queryAllInstantMeeting(uint64_t meetingType, Completion<TagInstantRoomListObj> callBack) {
  if (!front()) return 0;
  return keep(front()->QueryAllInstantMeeting(mm::MakeInstantMeetingListQuery(static_cast<int32_t>(meetingType)),
                                              replyInto(ConvertInstantRoomList)),
              std::move(callBack), false);
}

NSInteger MeetingFrontManager::addInstantMeetingUser(uint32_t meetingId, const NSArray* userList,
                                                     Completion<TagRespondInfoObj> callBack) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeAddInstantMeetingUserBody(Ids(userList), &param);
  return keep(front()->AddInstantMeetingUser(static_cast<int32_t>(meetingId), param, replyInto(ConvertRespondInfo)),
              std::move(callBack), false);
}

NSInteger MeetingFrontManager::queryRecordFile(int32_t page, Completion<TagPageRecordFileListObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeQueryRecordFileBody(page, 7, &param);
  return keep(front()->QueryRecordFile(param, replyInto(ConvertPageRecordFileList)), std::move(back), false);
}

NSInteger MeetingFrontManager::queryRecordShareFile(int32_t page, Completion<TagPageRecordFileListObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeQueryRecordFileBody(page, 7, &param);
  return keep(front()->QueryRecordShareFile(param, replyInto(ConvertPageRecordFileList)), std::move(back), false);
}

NSInteger MeetingFrontManager::shareRecordFile(int32_t fromUserId, const NSArray* rescIdList,
                                               const NSArray* dstUserIdList, Completion<TagRespondInfoObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeShareRecordFileBody(fromUserId, Ids(rescIdList), Ids(dstUserIdList), &param);
  return keep(front()->ShareRecordFile(param, replyInto(ConvertRespondInfo)), std::move(back), false);
}

NSInteger MeetingFrontManager::reportProductLog(const TagProductLogParamObj& log, Completion<TagRespondInfoObj> back) {
  if (!front()) return 0;
  mm::ProductLogParam record;
  ConvertProductLogParam(&log, record);
  mm::RequestParam param;
  mm::MakeProductLogBody(record, &param);
  return keep(front()->ReportProductLog(param, replyInto(ConvertRespondInfo)), std::move(back), false);
}

NSInteger MeetingFrontManager::reportJoinMeeting(const std::string& joinValue, Completion<TagRespondInfoObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeReportJoinMeetingBody(joinValue, &param);
  return keep(front()->ReportJoinMeeting(param, replyInto(ConvertRespondInfo)), std::move(back), false);
}

NSInteger MeetingFrontManager::queryJoinMeeting(int32_t count, Completion<TagJoinMeetingInfoObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeJoinHistoryQuery(count, &param);
  return keep(front()->QueryJoinMeeting(param, replyInto(ConvertJoinMeetingInfo)), std::move(back), false);
}

NSInteger MeetingFrontManager::deleteJoinMeeting(int32_t recordId, Completion<TagRespondInfoObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeJoinHistoryDeletePath(recordId, &param);
  return keep(front()->DeleteJoinMeeting(param, replyInto(ConvertRespondInfo)), std::move(back), false);
}

NSInteger MeetingFrontManager::deleteAllJoinMeeting(Completion<TagRespondInfoObj> back) {
  if (!front()) return 0;
  mm::RequestParam param;
  mm::MakeEmptyJsonBody(&param);
  return keep(front()->DeleteJoinMeeting(param, replyInto(ConvertRespondInfo)), std::move(back), false);
}

void MeetingFrontManager::initLoginAction() {
  const Id self = shared_from_this();
  if (m_loginServerAction) {
    m_loginServerAction->cancelLogin();
    m_loginServerAction->setUICallback(self);
  } else {
    m_loginServerAction = initWithUICallback<LoginExStateAdaptor>(self);
  }
}

bool MeetingFrontManager::OnNotNeedUpdate() {
  if (m_loginServerAction) m_loginServerAction->loginServer();
  return true;
}

void MeetingFrontManager::OnActionResult(NSInteger result) {
  PrivateAccessBlock listener;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    listener = std::exchange(m_privateAccessUserBlock, nullptr);
  }
  if (result == 0) {
    m_isPrivateLoginSuccess = true;
    if (listener) listener(1, true, 0);
    return;
  }
  if (listener) listener(1, false, result);
  if ((result == 6145 || result == 6146) && m_loginServerAction) m_loginServerAction->cancelLogin();
}

void MeetingFrontManager::setPrivateAccessUserBlock(PrivateAccessBlock block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_privateAccessUserBlock = std::move(block);
}

std::shared_ptr<TagRoomListObj> MeetingFrontManager::cachedRoomList() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cachedRoomList;
}

void MeetingFrontManager::privateQueryMeetingRoom(Completion<TagRoomListObj> callBack) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_privateRoomList = NSMutableArray::make();
    m_privateQueryMeetingRoomBlock = nullptr;
  }
  if (m_isPrivateLoginSuccess) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_privateQueryMeetingRoomBlock = std::move(callBack);
    }
    if (m_loginServerAction) m_loginServerAction->queryRoomList();
    std::weak_ptr<NSObject> weak = shared_from_this();
    DispatchTimerManager::sharedInstance().scheduledDispatchTimerWithName(kRoomListTimerName, 10.0, false, [weak] {
      if (auto self = std::static_pointer_cast<MeetingFrontManager>(weak.lock())) self->OnLoadRoomFailed(0);
    });
    return;
  }
  std::shared_ptr<TagRoomListObj> cached;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cachedRoomList->roomList->count() > 0) cached = m_cachedRoomList;
  }
  if (cached && callBack) callBack(0, cached);
}

void MeetingFrontManager::OnLoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) {
  Completion<TagRoomListObj> completion;
  std::shared_ptr<TagRoomListObj> reply;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_privateQueryMeetingRoomBlock) return;
    reply = std::make_shared<TagRoomListObj>();
    reply->rep->nCode = 1;
    if (rooms)
      for (const Id& item : rooms->items()) {
        auto room = ns_cast<RoomInfoObj>(item);
        if (!room) continue;
        auto info = std::make_shared<TagRoomInfoObj>();
        info->roomId = static_cast<int64_t>(room->dwRoomID);
        if (room->strRoomName) info->roomName->setString(*room->strRoomName);
        info->maxUserCount = static_cast<int64_t>(room->dwMaxUserCount);
        info->curUserCount = static_cast<int64_t>(room->dwCurUserCount);
        info->userID = static_cast<int64_t>(room->dwRoomUserID);
        if (room->strRoomNodeID) info->strRoomNodeID->setString(*room->strRoomNodeID);
        m_privateRoomList->addObject(info);
      }
    reply->roomList = m_privateRoomList;
    reply->totalCount = static_cast<int64_t>(m_privateRoomList->count());
    m_cachedRoomList = reply;
    completion = m_privateQueryMeetingRoomBlock;
  }
  completion(0, reply);
  DispatchTimerManager::sharedInstance().cancelTimerWithName(kRoomListTimerName);
}

void MeetingFrontManager::OnLoadRoomFailed(NSInteger) {
  Completion<TagRoomListObj> completion;
  std::shared_ptr<TagRoomListObj> answer;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_privateQueryMeetingRoomBlock) return;
    completion = std::exchange(m_privateQueryMeetingRoomBlock, nullptr);
    answer = m_cachedRoomList->roomList->count() > 0 ? m_cachedRoomList : nullptr;
  }
  DispatchTimerManager::sharedInstance().cancelTimerWithName(kRoomListTimerName);
  if (answer) completion(0, answer);
  else completion(-1, std::make_shared<TagRoomListObj>());
}
