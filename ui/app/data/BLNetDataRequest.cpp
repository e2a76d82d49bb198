/*
 * Runs every home-window web request through a gate before it is sent and through a handler when
 * its reply comes back. netBeforeHandle finds the attribute stored under the operation's key,
 * applies the caller's maker and either refuses or issues a ticket in a BLNetCall, which the
 * operation later hands to netCallBackHandle. Reply and time-out both mark that ticket finished,
 * so whichever comes first is the one reported. Cached rows travel apart from this, posted to the
 * run loop with isCache true. The attributes, in-memory lists and presence source all sit in one
 * shared instance.
 */
#include "ui/app/data/BLNetDataRequest.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/data/BLNetDataSteps.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/app/net/BLNetManager.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

// The header's extern declarations give these const arrays external linkage; without that include
// they would be private to this translation unit.
const char kBLNetContactsChangeNotifi[] = "BLNetContactsChangeNotifi";
const char kBLNetCollectionChangeNotifi[] = "BLNetCollectionChangeNotifi";
const char kBLNetGroupListChangeNotifi[] = "BLNetGroupListChangeNotifi";
const char kBLNetGroupChangeNotifi[] = "BLNetGroupChangeNotifi";
const char kBLNetMyUserInfoChangeNotifi[] = "BLNetMyUserInfoChangeNotifi";
const char kBLNetFileListChangeNotifi[] = "BLNetFileListChangeNotifi";
const char kBLNetShareFileListChangeNotifi[] = "BLNetShareFileListChangeNotifi";

namespace {
// The one reply code whose alert text comes from the app's own strings instead of the reply's
// message.
constexpr int kOwnTextFailure = 20820;
}  // namespace

// The shared steps.

UserOnlineAdaptor* BLNetDataRequestSteps::presence() {
  // Read on each call, so a source set later takes effect at once. A source that returns null
  // means no presence service; there is no fallback to the process's own.
  auto& source = self().m_presenceSource;
  return source ? source() : PaasOnlineManager::instance().userOnlineAdaptor();
}

bool BLNetDataRequestSteps::isNetworkReachable() { return BLNetManager::isEnableNetwork(); }

void BLNetDataRequestSteps::post(const char* name, const Id& object) {
  NSNotificationCenter::defaultCenter().postNotification(name, object);
}

ObjectTableStore& BLNetDataRequestSteps::store() { return KQDBManager::store(); }

std::string BLNetDataRequestSteps::table(const char* base) { return BLDBModel::dbTableName(base); }

void BLNetDataRequestSteps::createTable(const std::string& table, const ValueObject& sample) {
  store().createTable(table, sample);
}

// An empty table gives an empty array, not null, and returnCache then drops it.
std::shared_ptr<NSMutableArray> BLNetDataRequestSteps::readAll(DBRowMaker maker, const std::string& table) {
  auto rows = NSMutableArray::make();
  for (DBRow& row : store().readRows(maker, table)) rows->addObject(std::move(row));
  return rows;
}

// The table has to exist before it is read, and the cache is handed over before the gate decides.
// A call refused for lack of network therefore still gets its cached rows, though no failure.
BLNetCall BLNetDataRequestSteps::cacheThenGate(const std::string& table, const ValueObject& sample, DBRowMaker maker,
                                                const BLAttributeMaker& attributeMaker, const char* key,
                                                const BLNetSuccessBlock& success, const BLNetFailedBlock& failed) {
  createTable(table, sample);
  BLNetDataRequest::returnCache(readAll(maker, table), success);
  return BLNetDataRequest::netBeforeHandle(attributeMaker, key, success, failed);
}

// With a total of 250 and pages of 100, lastPage is 250 / 100 + 2 = 4. After page 2 with 200
// received, paging goes on; it ends as soon as 250 have arrived, or at page 4 whatever has
// arrived. A total of zero or less ends it at once.
bool BLNetDataRequestSteps::shouldAskNextPage(const char* list, int page, int64_t pageSize, size_t received,
                                              int64_t total, size_t pageItems) {
  if (total <= 0 || static_cast<int64_t>(received) >= total) return false;
  if (pageItems == 0) {
    UiLogLine("BLNetDataRequest: %s page %d came back empty with %zu of %lld; the list ends with what arrived", list,
              page, received, static_cast<long long>(total));
    return false;
  }
  // The max keeps a page size of zero from dividing by zero.
  const int64_t lastPage = total / std::max<int64_t>(pageSize, 1) + 2;
  if (page >= lastPage) {
    UiLogLine("BLNetDataRequest: %s page %d is past the %lld pages of %lld; the list ends with %zu", list, page,
              static_cast<long long>(lastPage), static_cast<long long>(total), received);
    return false;
  }
  return true;
}

// The instance.

BLNetDataRequest& BLNetDataRequest::shared() {
  // Construction and registration are separate steps because registerObservers calls
  // shared_from_this, which needs a shared_ptr that already owns the object. Nothing run inside
  // this initializer may call shared(), since re-entering a static's initialization is undefined.
  static const std::shared_ptr<BLNetDataRequest> instance = [] {
    std::shared_ptr<BLNetDataRequest> made(new BLNetDataRequest());
    made->registerObservers();
    return made;
  }();
  return *instance;
}

UserOnlineAdaptor* BLNetDataRequest::presenceAdaptor() { return BLNetDataRequestSteps::presence(); }

// Passing an empty function brings back the process's own presence service.
void BLNetDataRequest::setPresenceSource(std::function<UserOnlineAdaptor*()> source) {
  shared().m_presenceSource = std::move(source);
}

void BLNetDataRequest::registerObservers() {
  Id self = shared_from_this();
  bl_addNotificationWithName(self, kNotificationLogout, nullptr, [](const NSNotification&) { clearData(); });
  // The raw this stays valid because the static in shared() holds the instance.
  bl_addNotificationWithName(self, kNotificationPassUserStatusChange, nullptr,
                             [this](const NSNotification& note) { onUserStatusChange(note); });
  BLNetManager::monitorWithTarget(self, [](bool reachable, BLReachability&) {
    if (reachable) loadAllContactsWithAttributeMaker(nullptr, nullptr, nullptr);
  });
}

// The gate.

std::shared_ptr<BLNetAttribute> BLNetDataRequest::netAttributeWithFunAdrr(const std::string& key) {
  // Calls with the same key share one attribute, which is how the gate notices an earlier call
  // still running. setUp runs before the caller's maker, so the maker's settings have the last
  // word.
  auto& attributes = shared().m_netAttributeDic;
  auto found = attributes.find(key);
  if (found != attributes.end()) {
    found->second->setUp();
    return found->second;
  }
  auto attribute = BLNetAttribute::make();
  attributes[key] = attribute;
  return attribute;
}

// A refused call returns the attribute without a ticket, so isContinue() is false and the
// operation must not send. Neither callback is called for a refusal. The checks follow the maker
// because they read settings it may change, such as isShowErrTips and isCancelAgainReq.
BLNetCall BLNetDataRequest::netBeforeHandle(const BLAttributeMaker& maker, const std::string& key,
                                            BLNetSuccessBlock, BLNetFailedBlock failed) {
  BLNetCall call;
  call.attribute = netAttributeWithFunAdrr(key);
  BLNetAttribute& attribute = *call.attribute;
  if (maker) maker(attribute);
  auto refuse = [&attribute] {
    attribute.isContinue = false;
    // The previous call's time-out must not fire for a call that was never sent: it
    // stays only while that call still runs.
    const auto& running = attribute.currentCall();
    if (!running || running->finished) {
      attribute.netTimeOutBlock = nullptr;
      attribute.cancelTimeOut();
    }
  };
  if (attribute.isOwnerDisposed()) {
    refuse();
    return call;
  }
  if (!BLNetManager::isEnableNetwork()) {
    if (attribute.isShowErrTips) KQTools::disconnectNetAlert(false);
    attribute.isNet = false;
    refuse();
    UiLogLine("无网络，取消当前取消");
    return call;
  }
  // State 1 means a call is running and 2 that it has ended. Without isCancelAgainReq a second
  // call passes and gets a ticket of its own, while the first keeps its ticket.
  if (attribute.isCancelAgainReq && attribute.netReqState() == 1) {
    UiLogLine("取消重复的请求：%s", key.c_str());
    refuse();
    return call;
  }
  if (attribute.isCancelAgainReq && attribute.netReqState() == 2) attribute.setNetReqState(0);
  attribute.setNetReqState(1);
  call.call = attribute.beginCall();
  if (attribute.showLoadingString) {
    std::weak_ptr<NSObject> weakAttribute = call.attribute;
    // The state is checked again when the overlay is due: with a delay of 2 the check comes after
    // 2000 ms, so a reply after one second has already set state 2 and nothing flashes up. The
    // weak pointer keeps a pending overlay from prolonging the attribute's life.
    auto show = [weakAttribute] {
      auto alive = std::static_pointer_cast<BLNetAttribute>(weakAttribute.lock());
      if (alive && alive->netReqState() == 1) BLLoadingView::showLoading();
    };
    const int32_t delay = attribute.delayShowLoadingSec;
    // Only a positive delay is cast to unsigned; zero or a negative one shows the overlay on the
    // next pass of the run loop.
    if (delay > 0) NSRunLoop::postAfter(static_cast<uint32_t>(delay) * 1000u, show);
    else NSRunLoop::post(show);
  }
  std::weak_ptr<BLNetAttribute::Call> ticket = call.call;
  attribute.netTimeOutBlock = [ticket, failed = std::move(failed)](BLNetAttribute& timedOut) {
    auto running = ticket.lock();
    if (!running || running->finished) return;
    // Set before failed runs, so that a late reply finds the ticket finished and calls nothing.
    running->finished = true;
    BLLoadingView::remove();
    timedOut.setNetReqState(2);
    if (failed) failed(nullptr, kTimeOutCode, nullptr);
  };
  return call;
}

// The handler.

bool BLNetDataRequest::netCallBackHandle(const BLNetCall& call, const Id& result, const RespondRef& respond,
                                         int64_t code, const BLNetSuccessBlock& success,
                                         const BLNetFailedBlock& failed) {
  // An ungated operation passes an empty call: the ticket check is skipped, and so are alerts,
  // window closing and overlay removal.
  BLNetAttribute* attribute = call.attribute.get();
  if (attribute) {
    if (attribute->isOwnerDisposed()) return false;
    // A call that has reported (by its time-out) reports nothing more.
    if (!call.call || call.call->finished) {
      UiLogLine("BLNetDataRequest: a reply after its call had ended (code %lld); nothing is called",
                static_cast<long long>(respond ? respond->nCode : code));
      return false;
    }
    call.call->finished = true;
    // A later call of the operation keeps running, with its own time-out.
    if (attribute->currentCall() == call.call) attribute->setNetReqState(2);
  }
  bool succeeded = false;
  if (respond) {
    if (respond->nCode != BLNetDataRequestSteps::kReplySuccess) {
      if (failed) failed(nullptr, code, respond);
      if (attribute && attribute->isShowErrTips) showErrTipsWithRespondInfo(*respond);
    } else {
      if (success) success(result, false, respond);
      if (attribute && attribute->isCloseWindow)
        if (auto owner = attribute->viewController.lock()) owner->cancelBtnAction(nullptr);
      succeeded = true;
    }
  } else if (success) {
    success(result, false, nullptr);
    succeeded = true;
  } else if (failed) {
    failed(nullptr, code, nullptr);
  }
  // Both flags are needed; with cancleLoading off, the overlay stays up after the reply.
  if (attribute && attribute->showLoadingString && attribute->cancleLoading) BLLoadingView::remove();
  return succeeded;
}

// Code 1 shows nothing, -1 the disconnect alert, 20820 the app's own text or, if that is missing,
// its key. Other codes show the reply's message, and an empty message shows no alert.
void BLNetDataRequest::showErrTipsWithRespondInfo(const TagRespondInfoObj& respond) {
  std::string text;
  switch (respond.nCode) {
    case BLNetDataRequestSteps::kReplySuccess: return;
    case BLNetDataRequestSteps::kReplyNetworkFailure: KQTools::disconnectNetAlert(false); return;
    case kOwnTextFailure: {
      auto own = KQCommonString::getCommonStringByKey("Protocol_Error_8466");
      text = own ? own->utf8() : "Protocol_Error_8466";
      break;
    }
    default: text = respond.strMessage ? respond.strMessage->utf8() : std::string(); break;
  }
  if (!text.empty()) NSAlertBLAdd::showAlertWithMessage(text);
}

// Posted, not called directly, so success runs after the caller has returned. Empty arrays are
// dropped; an object that is not an array is passed on as it is.
void BLNetDataRequest::returnCache(const Id& cache, const BLNetSuccessBlock& success) {
  if (!cache || !success) return;
  if (auto list = ns_cast<NSArray>(cache); list && list->count() == 0) return;
  NSRunLoop::post([cache, success] { success(cache, true, nullptr); });
}

// Items of another class are left out. If the sort yields no list, success gets nil, which differs
// from the empty list that empty input can give.
void BLNetDataRequest::sortUsers(const std::shared_ptr<NSArray>& users, bool isCache, BLNetSuccessBlock success) {
  KQContactList contacts;
  if (users)
    for (const Id& item : users->items())
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) contacts.push_back(contact);
  KQTools::sortContacts(contacts, [isCache, success = std::move(success)](std::optional<KQContactList> sorted) {
    if (!success) return;
    auto list = NSMutableArray::make();
    if (sorted)
      for (const KQContactRef& contact : *sorted)
        if (auto object = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(contact)) list->addObject(object);
    success(sorted ? list : nullptr, isCache, nullptr);
  });
}

// Emptied in place, so holders of the arrays from allContacts() and allRooms() see them emptied
// too.
void BLNetDataRequest::clearData() {
  shared().m_allContacts->removeAllObjects();
  shared().m_allRooms->removeAllObjects();
}

// The user id is part of the key, for example "ContactsCount42" for user 42, so accounts on one
// machine keep separate totals. The setter must build the same key.
int64_t BLNetDataRequest::contactsCount() {
  return NSUserDefaults::standardUserDefaults().integerForKey("ContactsCount" + std::to_string(KQTools::myUserID()));
}

void BLNetDataRequest::setContactsCount(int64_t count) {
  NSUserDefaults::standardUserDefaults().setInteger(count, "ContactsCount" + std::to_string(KQTools::myUserID()));
}

std::string BLNetDataRequest::deptArchivePath() {
  // No separator is added here, so DataDir() has to end with one.
  return platform::DataDir() + "loadDeptInfoKey" + std::to_string(KQTools::myUserID());
}
