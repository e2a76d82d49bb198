/*
 * Brings up the process-wide meeting core, points the configuration channel, front manager and
 * front service at it, then plays login steps on the result. The constructor sets m_ok only after
 * the last step, so a caller checks ok() before using the rest. The login methods write to two
 * places that have to agree: the service's loginInfo and the parameters cached in the core.
 * TypeServer gives the server, SaveAccountParams or SaveRoomParams the identity, and
 * FetchAddresses asks for the centres. The destructor takes back the channel, feature model and
 * agent registrations before it frees the objects behind them.
 */
#include "tests/support/FrontClient.h"

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/paths.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/adaptors/DeviceParams.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/features/DeviceDescription.h"
#include "ui/diagnostics/features/FeatureModel.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/DiagnosticsServices.h"

namespace testsupport {

namespace {

// What the application starts the framework with, the room's engines among them.
constexpr ModuleFillEntry kClientModules[] = {
    &webrequest::WebRequestFillModuleTable, &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,    &vnchost::VncMPFillModuleTable,
};

}  // namespace

FrontClient::FrontClient() {
  // The cast yields null both when no agent is installed and when the installed one is of another
  // type; in either case an own agent takes the place.
  auto* agent = dynamic_cast<ums::UMSAgent*>(DiagnosticsServices::analyticsAgent());
  if (!agent) {
    ums::UMSAgentSettings settings;
    settings.storePath = m_home.path() + "/umsagent.db";
    m_agent = std::make_unique<ums::UMSAgent>(settings);
    agent = m_agent.get();
    DiagnosticsServices::setAnalyticsAgent(agent);
  }
  // Checked apart from the agent, so the model may be owned here while the agent is borrowed. A
  // set m_agent or m_features also tells the destructor what it has to unregister.
  if (!DiagnosticsServices::featureModel()) {
    FeatureModelSettings settings;
    settings.agent = agent;
    m_features = std::make_unique<FeatureModel>(settings);
    DiagnosticsServices::setFeatureModel(m_features.get());
  }
  // The lambda keeps a bare pointer to the agent, so the maker has to be cleared before m_agent is
  // freed.
  SetDeviceParamsMaker([agent] { return std::make_unique<DeviceDescription>(agent); });
  m_kit.microphones = {L"Microphone 0"};
  m_kit.cameras = {L"Camera 0"};
  FrameSetStartupModules(kClientModules);
  platform::EnsureDir(platform::DocumentsDir());
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  adaptor->str_localDirPath = platform::DocumentsDir();
  // Each early return from here on leaves m_ok false and m_service null, so Service() would have
  // nothing to dereference.
  if (!adaptor->initDataContainer()) return;
  CConfDataContainer* container = adaptor->container();
  if (!container->GetConfigChannel()->Init(container)) return;
  m_channel = std::make_unique<ConfigChannelAdapter>(container->GetConfigChannel(), nullptr);
  if (!m_channel->SetPropInquiryInterface()) return;
  // Registered as a bare pointer: m_channel keeps the ownership and must stay alive until
  // useChannel(nullptr).
  FeatureManager::useChannel(m_channel.get());
  MeetingFrontManager::setComponentFactory(container->GetComponentFactory());
  MeetingFrontManager::instance()->initMeetingManager();
  m_service = std::make_shared<MeetingFrontService>();
  m_service->install();
  m_ok = true;
}

FrontClient::~FrontClient() {
  // m_service is null when the constructor returned early. Otherwise startup and login are ended
  // first, while the core and the channel they work with still exist.
  if (m_service) {
    m_service->kq_cancelStartup();
    m_service->kq_logout();
  }
  // Needs the core's container, so it comes before releaseDataContainer.
  LeaveRoom();
  auto manager = MeetingFrontManager::instance();
  manager->setTimeOutBlock(nullptr);
  manager->releaseMeetingFrontManager();
  MeetingFrontManager::setSupportOnlineSource(nullptr);
  // Answers still on their way land before the service goes.
  NSRunLoop::runUntil([] { return false; }, 100);
  m_service.reset();
  // The registration goes before the adapter, and the adapter before the container whose config
  // channel it wraps.
  FeatureManager::useChannel(nullptr);
  m_channel.reset();
  ConfDataContainerAdaptor::getInstance()->releaseDataContainer();
  // The condition is never true, so the loop turns for the whole 50 ms and work queued by the
  // release can run before the agent and the model go.
  NSRunLoop::runUntil([] { return false; }, 50);
  SetDeviceParamsMaker(nullptr);
  // Only what this object installed is taken back; a fleet's own model and agent stay registered.
  // The model goes first because its settings point to the agent.
  if (m_features) DiagnosticsServices::setFeatureModel(nullptr);
  m_features.reset();
  if (m_agent) DiagnosticsServices::setAnalyticsAgent(nullptr);
  m_agent.reset();
}

void FrontClient::ReportDevice() {
  IFeatureModel* features = DiagnosticsServices::featureModel();
  if (!features) return;
  RoomInfoObj room;
  ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&room);
  LocalFeatureJSONModel model;
  // A missing key or version is reported as empty text.
  model.appKey = GlobalMethods::appKey(true) ? GlobalMethods::appKey(true)->utf8() : std::string();
  model.version = GlobalMethods::productVersion() ? GlobalMethods::productVersion()->utf8() : std::string();
  model.meetingObj.meetingStatus = "in";
  // Taken from the core's current room, so the report carries the right company only once that
  // room is known.
  model.meetingObj.bpartnerId = int64_t(room.dwCompanyID);
  features->uploadDeviceInfosWithModel(model);
}

int FrontClient::CoreState() const {
  CConfDataContainer* container = ConfDataContainerAdaptor::getInstance()->container();
  // -1 stands for a core without a state controller and is not one of its states.
  return container->GetConfStateController() ? int(container->GetConfStateController()->GetCurStateType()) : -1;
}

void FrontClient::OpenMeetingRoom() {
  // Made on the first call and kept until LeaveRoom, so a second call starts the same adaptor
  // again.
  if (!m_meetingRoom) m_meetingRoom = initWithUICallback<MeetingRoomStateAdaptor>(nullptr);
  m_meetingRoom->startMeetingRoom();
}

void FrontClient::LeaveRoom() {
  // The meeting-room adaptor exits before the core leaves the room under it.
  if (m_meetingRoom) {
    m_meetingRoom->exitMeetingRoom();
    m_meetingRoom.reset();
  }
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  if (!adaptor->container()->GetComponentFactory()) return;
  adaptor->exitRoom();
  // Sets the state back by hand, so the next entry begins from no state whatever exitRoom left
  // behind.
  if (ConfStateController* controller = adaptor->container()->GetConfStateController())
    controller->SetCurState(CONF_STATE_NONE);
}

void FrontClient::TypeServer(const std::string& host, uint16_t port) {
  m_service->loginInfo->setAddress(NSString::from(host));
  // The port is kept as text: 8443 is stored as "8443".
  m_service->loginInfo->port = NSString::from(std::to_string(port));
  m_service->loginInfo->customService = 1;
  m_service->setLoginType(1);
}

void FrontClient::SaveAccountParams(const std::string& user, const std::string& password, bool phone) {
  LoginParamObj param;
  // Starts from the stored parameters, so fields not assigned below keep their saved values;
  // without a config they keep their defaults.
  if (auto* adaptor = ConfDataContainerAdaptor::getInstance(); adaptor->config) adaptor->config->ReadLoginParam(&param);
  param.nUserLoginType = 1;
  param.bLoginWithUnRegister = 0;
  param.bRunFromCmdLine = 0;
  param.strLastUserName = NSMutableString::make(user);
  param.strUserPassword = NSMutableString::make(password);
  // A phone number changes only this field; the login type is 1 for both kinds of account.
  m_service->accountLoginType = phone ? 1 : 0;
  m_service->loginInfo->userName = NSString::from(user);
  m_service->loginInfo->password = NSString::from(password);
  // The password is handed over as typed, so the MD5 mark is off.
  m_service->loginInfo->isMD5Pwd = 0;
  m_service->loginInfo->userLoginType = 1;
  m_service->saveLoginParam2Cache(param);
}

void FrontClient::SaveRoomParams(uint32_t room, const std::string& nick, const std::string& roomPassword) {
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  LoginParamObj param;
  if (adaptor->config) adaptor->config->ReadLoginParam(&param);
  // Type 2 with the unregistered mark set is the room-number login; SaveAccountParams uses 1 and
  // 0.
  param.nUserLoginType = 2;
  param.bLoginWithUnRegister = 1;
  param.bRunFromCmdLine = 0;
  param.nJoinType = 0;
  param.dwLoginRoomID = room;
  param.strLastNickName = NSMutableString::make(nick);
  param.strRoomPassword = NSMutableString::make(roomPassword);
  m_service->loginInfo->roomID = room;
  m_service->loginInfo->nickName = NSString::from(nick);
  // A typed server: the room's node id is left empty.
  RoomInfoObj current;
  current.dwRoomID = room;
  adaptor->setCurrentRoomInfo(&current);
  // Has to match param.nUserLoginType above.
  m_service->loginInfo->userLoginType = 2;
  m_service->saveLoginParam2Cache(param);
}

void FrontClient::FetchAddresses(std::function<void(const AddressAnswer&)> done) {
  // Held weakly, so a pending entrance request does not keep the service alive past the
  // destructor's reset.
  std::weak_ptr<MeetingFrontService> weak = m_service;
  m_service->kq_requestEntranceConfig([weak, done](NSInteger result, NSInteger, const std::shared_ptr<NSString>&) {
    AddressAnswer answer;
    answer.entrance = result;
    auto service = weak.lock();
    // Without a service or with a result other than 1 there is no walk: `done` gets the entrance
    // result with type 0 and access false.
    if (!service || result != 1) return done(answer);
    // `answer` is copied into the callback, so the entrance result travels with the walk's: result
    // 1, then type 2 with access, gives {1, 2, true}.
    service->kq_fetchServerAddresses([done, answer](NSInteger type, bool access) mutable {
      answer.type = type;
      answer.access = access;
      done(answer);
    });
  });
}

}  // namespace testsupport
