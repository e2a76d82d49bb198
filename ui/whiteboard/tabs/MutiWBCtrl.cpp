/*
 * Keeps the room's whiteboard, picture and document tabs in step with the board core. Requests
 * from the window go out through mWBCtrl; core and converter notices that change a tab are posted
 * to the main queue, where a weak self and m_destroyed are checked before the tab is looked up by
 * board or conversion id. A document takes a longer path: upload, share right, waiting tab, saved
 * file, and then ShowBoard adopts that tab when the board with the same GUID arrives. init must
 * run before the first request, and destroy makes blocks still queued do nothing. m_lock covers
 * changes to the tab list, m_adaptorLock the adaptor pointer.
 */
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace fs = std::filesystem;

namespace {

// The maker lives inside the function, so it is built on first use and setMaker may run before
// other globals are ready. It starts empty, which is why make returns null until a maker is
// installed.
MutiWBCtrl::Maker& InstalledBoardMaker() {
  static MutiWBCtrl::Maker maker;
  return maker;
}

// The log upload's window owns "uploadFail" and its text about logs.
constexpr const char* kUploadFailKey = "docUploadFail";

// Falls back to the key itself, so a missing text shows up as its key in the label or title and
// not as a blank.
std::string BoardText(const std::string& key) {
  const auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::string BoardUtf8(const NSStringRef& text) { return text ? text->utf8() : std::string(); }

// Null when no main window exists. The callers treat that as nothing to do, which lets boards be
// handled while the window is absent.
std::shared_ptr<KQWndMainFrameCtrl> BoardFrame() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

std::shared_ptr<IMeetingDataAreaCtrl> BoardDataArea() {
  auto frame = BoardFrame();
  return frame ? frame->viewCtrl_MeetingDataArea : nullptr;
}

UserMgrAdaptor* BoardUsers() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data ? data->userMgr.get() : nullptr;
}

// The lengths are compared first, so both indexes stay in range and "jpgx" does not match "jpg".
// The casts matter because tolower is undefined for a negative char, which a non-ASCII byte can
// be.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A name the core gave that may be joined to a folder: one plain component.
bool IsPlainFileName(const std::string& name) {
  // The name is refused if it holds ".." anywhere, so "a..b.png" fails as well as "../b.png". A
  // zero byte is refused because a C path call would stop reading there and use a shorter name
  // than the one checked.
  return !name.empty() && name != "." && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// Creation ----------------------------------------------------------------------------------

MutiWBCtrl::Sources MutiWBCtrl::Sources::container() {
  return {MultiWBOperateAdaptor::containerSource(), RemoteFileConvertAdaptor::Sources::container()};
}

MutiWBCtrl::MutiWBCtrl() : MutiWBCtrl(Sources::container()) {}

MutiWBCtrl::MutiWBCtrl(Sources sources) : m_sources(std::move(sources)) {}

MutiWBCtrl::~MutiWBCtrl() = default;

std::shared_ptr<MutiWBCtrl> MutiWBCtrl::make() {
  const Maker& maker = InstalledBoardMaker();
  return maker ? maker() : nullptr;
}

void MutiWBCtrl::setMaker(Maker maker) { InstalledBoardMaker() = std::move(maker); }

void MutiWBCtrl::installMaker() {
  setMaker([] { return std::make_shared<MutiWBCtrl>(); });
}

// Separate from the constructor because shared_from_this works only once a shared_ptr owns the
// object; called on a bare object it throws. Both adaptors receive this object as their receiver.
void MutiWBCtrl::init() {
  auto board = std::make_shared<MultiWBOperateAdaptor>(shared_from_this(), m_sources.board);
  {
    // The lock is held just for the pointer's assignment, to match Adaptor(), which may read it
    // from another thread.
    std::lock_guard<std::mutex> held(m_adaptorLock);
    mWBCtrl = board;
  }
  fileConvertAdator = std::make_shared<RemoteFileConvertAdaptor>(shared_from_this(), m_sources.convert);
  mWBItems.clear();
  operateRights.clear();
  m_conversions.clear();
  m_waitingSaves.clear();
  mWBCtrl->SetWBFolder(NSString::from(GlobalMethods::wbFolderName()).get());
  isCreateNew = false;
  wbIndex = 1;
  // The object type the mark tool gets at its first opening. Later the type in use when the tool
  // closes is kept here and given back at the next opening.
  oldObjectType = 3;
  pictureType.clear();

  // The observer blocks hold the controller weakly. Their tokens sit in m_tokens, so a strong
  // pointer in a block would tie the controller to its own observers and keep it from being
  // released.
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  m_observer = std::make_shared<NSObject>();
  m_tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
      "userRightChangeNotification", nullptr, nullptr, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->updateWBAccessMode();
      }));
  m_tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
      kDocumentAddedNotification, nullptr, nullptr, [weak](const NSNotification& note) {
        auto self = weak.lock();
        if (self && !self->m_destroyed) self->documentAdded(std::dynamic_pointer_cast<FileListItemObj>(note.object()));
      }));
  // The access mode also reads the create (30) and save (33) rights: a role change of
  // either moves it too, not only those of the share tools.
  std::vector<Id> watched = SharePermissionHelper::shareToolNotifyName();
  for (long long type : {30, 33}) watched.push_back(NSNumber::numberWithInteger(type));
  for (const Id& token : kq_addObserverWithPermissions(m_observer, watched,
                                                       [weak](const Id&, const NSNotification&) {
                                                         if (auto self = weak.lock()) self->updateWBAccessMode();
                                                       }))
    m_tokens.push_back(token);
}

// The order counts. The flag goes up first, so main-queue blocks that run later return early and
// markTool binds no new block while the tool is being closed. The exchange empties m_tokens before
// the loop, so a second call removes no observer twice.
void MutiWBCtrl::destroy() {
  m_destroyed = true;
  for (const Id& token : std::exchange(m_tokens, {})) NSNotificationCenter::defaultCenter().removeObserver(token.get());
  if (m_observer) NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
  m_observer.reset();
  if (auto* tool = markTool()) tool->closeWindow();
  {
    std::lock_guard<std::mutex> held(m_lock);
    std::shared_ptr<MultiWBOperateAdaptor> board;
    {
      // The pointer is moved out under the inner lock, and from then on Adaptor() returns null.
      // Destroy is called after that lock is freed. m_lock is taken before m_adaptorLock here;
      // other code that needs both must keep this order or risk a deadlock.
      std::lock_guard<std::mutex> adaptor(m_adaptorLock);
      board = std::move(mWBCtrl);
    }
    if (board) board->Destroy();
    if (fileConvertAdator) fileConvertAdator->destory();
    fileConvertAdator.reset();
    mWBItems.clear();
    operateRights.clear();
  }
  m_conversions.clear();
  m_waitingSaves.clear();
  UiLogLine("************* dealloc MultiWBCtrl ****************");
}

void MutiWBCtrl::languageChanged() {
  auto frame = BoardFrame();
  auto window = frame ? frame->window() : nullptr;
  if (window && window->isVisible())
    if (auto* tool = markTool()) tool->languageChanged();
  // fileTipsString holds the text's key, not the text, so the label can be translated again from
  // it. A tab whose left label is empty shows no progress texts and is skipped, or it would
  // suddenly display some.
  for (auto it = mWBItems.rbegin(); it != mWBItems.rend(); ++it) {
    auto& item = **it;
    if (!item.leftTipsLab || item.leftTipsLab->stringValue().empty()) continue;
    item.leftTipsLab->setStringValue(BoardText(item.fileTipsString));
    if (item.rightTipsLab) item.rightTipsLab->setStringValue(BoardText("progess"));
  }
}

// Requests ----------------------------------------------------------------------------------

std::shared_ptr<NSError> MutiWBCtrl::newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) {
  // The result is null on each path of this method, so a caller can't tell a failure from it. The
  // number in the name rises with each attempt, opened or not: wbIndex 1 gives the board text plus
  // "1", the next attempt plus "2".
  if (!mWBCtrl || !granted) return nullptr;
  const std::string name = BoardText("meetingDataArea_TabBarItem_WhiteBoard") + std::to_string(wbIndex);
  ++wbIndex;
  const uint32_t board = mWBCtrl->openWithUserID(granted->user, granted->rights_index, NSString::from(name).get(), NSSize{0, 0}, 0);
  if (board == 0 || board == UINT32_MAX) UiLogLine("new whiteboard \"%s\": the core opened none (%u)", name.c_str(), board);
  isCreateNew = true;
  return nullptr;
}

std::shared_ptr<NSError> MutiWBCtrl::newPictureWithUserID(int32_t userId, int32_t rightsIndex, const std::string& filePath) {
  if (!mWBCtrl) return nullptr;
  // Kept until ShowBoard hands the new board to CopyPicture, which needs the path to place the
  // picture in the board's folder and clears it once the copy is made.
  pictureFilePath = filePath;
  // An unreadable picture opens with zero size and length.
  NSSize size{0, 0};
  uint32_t length = 0;
  if (auto image = NSImage::imageWithContentsOfFile(filePath)) {
    size = image->size();
    // The core takes a 32-bit length, so a larger file is reported as 4294967295 bytes instead of
    // wrapping round to a small number.
    length = static_cast<uint32_t>(std::min<int64_t>(GlobalMethods::fileSizeAtPath(filePath), UINT32_MAX));
  }
  mWBCtrl->openWithUserID(userId, rightsIndex, NSString::from(filePath).get(), size, length);
  SwitchToDataLayout();
  isCreateNew = true;
  return nullptr;
}

std::shared_ptr<NSError> MutiWBCtrl::newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& item,
                                                                bool /*isLocalDocConvert*/,
                                                                const std::shared_ptr<OperateRightsDataObj>& granted) {
  if (!mWBCtrl || !item) return nullptr;
  std::shared_ptr<OperateRightsDataObj> rights = granted;
  // Without a right passed in, the oldest one waiting in operateRights is used and taken off the
  // list, so one grant opens one document. With none waiting the document is not opened.
  if (!rights) {
    if (operateRights.empty()) {
      UiLogLine("open document: no share right granted for it");
      return nullptr;
    }
    rights = operateRights.front();
    operateRights.erase(operateRights.begin());
  }
  // ShowBoard reads this flag when the next board arrives, makes that board the active one and
  // clears the flag.
  isCreateNew = true;
  const uint32_t board = mWBCtrl->openWithUserID(rights->user, rights->rights_index, item.get());
  UiLogLine("open document %s: board %u", BoardUtf8(item->guidFile).c_str(), board);
  return nullptr;
}

// Document conversion -----------------------------------------------------------------------

std::shared_ptr<NSError> MutiWBCtrl::convertWithFilePath(const std::string& filePath,
                                                         const std::shared_ptr<OperateRightsDataObj>&) {
  // The upload starts at once and the share right is asked for meanwhile. The tab is created here
  // but stays out of the list and the tab bar until GrantConversion gets a yes; a refusal cancels
  // the upload.
  if (!fileConvertAdator) return nullptr;
  docFilePath = filePath;
  auto* data = ConfDataContainerAdaptor::getInstance();
  const auto root = data ? data->rootGuid() : nullptr;
  const auto id = static_cast<uint32_t>(fileConvertAdator->convertWithParentGuid(root.get(), NSString::from(filePath).get()));
  if (id == 0) {
    UiLogLine("convert %s: the converter started none", filePath.c_str());
    return nullptr;
  }
  auto conversion = std::make_shared<Conversion>();
  conversion->firstId = id;
  conversion->filePath = filePath;
  // Must be stored before the right is asked for: GrantConversion takes a conversion it can't find
  // in the map for a cancelled one and returns.
  m_conversions[id] = conversion;
  auto item = KQViewWhiteBoardItemCtrl::initWithFileId(id);
  if (!item) return nullptr;
  item->userID = static_cast<uint64_t>(LocalUserId());
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  // The block holds the conversion and the tab strongly, since the tab is in no list yet and would
  // otherwise be gone before the answer. The controller is held weakly, so a late answer doesn't
  // keep it alive.
  RolePermissionManager::shared().sharedWithLayoutRights(
      1, 6, static_cast<int32_t>(item->userID), 0,
      [weak, conversion, item](bool granted, const std::shared_ptr<OperateRightsDataObj>& rights) {
        auto self = weak.lock();
        if (self && !self->m_destroyed) self->GrantConversion(conversion, item, granted, rights);
      });
  return nullptr;
}

void MutiWBCtrl::GrantConversion(const std::shared_ptr<Conversion>& conversion,
                                 const std::shared_ptr<KQViewWhiteBoardItemCtrl>& item, bool granted,
                                 const std::shared_ptr<OperateRightsDataObj>& rights) {
  const uint32_t id = conversion->firstId;
  // Compares the record and not just the id, so an answer meant for a dropped conversion can't act
  // on another one stored under the same number. The first id stays in the map after a retry, so a
  // retried conversion is still found.
  if (FindConversion(id) != conversion) return;  // cancelled meanwhile
  if (!granted || !rights) {
    // Without the right nothing of the document may reach the room as a board.
    UiLogLine("convert id:%u: the share right was refused, upload cancelled", id);
    if (fileConvertAdator) fileConvertAdator->cancel(static_cast<uint32_t>(item->fileID));
    DropConversion(conversion);
    return;
  }
  // The right is kept with the conversion until the file is saved. SaveState and documentAdded
  // open the board with it, and clearing it is how a failed upload or conversion is kept from
  // opening one.
  conversion->rights = rights;
  item->rightsIndex = rights->rights_index;
  // The title is the last part of the path: "/docs/plan.pptx" shows as "plan.pptx". The tab bar
  // learns the tab under the conversion id, as the board id isn't known yet.
  if (addWBBlock) addWBBlock(item, id, fs::path(conversion->filePath).filename().string(), 1, static_cast<uint64_t>(rights->user));
  if (item->leftTipsLab) item->leftTipsLab->setStringValue(BoardText("uploading"));
  if (item->rightTipsLab) item->rightTipsLab->setStringValue(BoardText("progess"));
  if (item->progressLab) item->progressLab->setStringValue("0");
  item->fileTipsString = "uploading";
  item->startLoading();
  item->fileConverting = true;
  {
    std::lock_guard<std::mutex> held(m_lock);
    mWBItems.push_back(item);
  }
  // Until the board arrives the conversion id stands in for the board id, so findItem and the tab
  // bar reach the waiting tab by it. It is set before the activation that uses the same id.
  item->int_UserData = id;
  if (activeWBBlock) activeWBBlock(id);
  SwitchToDataLayout();
}

// Dropping the record also drops its right, so a save notice that was already on its way finds no
// conversion and opens nothing.
void MutiWBCtrl::cancelFileConvert(uint32_t fileId) {
  if (fileConvertAdator) fileConvertAdator->cancel(fileId);
  if (auto conversion = FindConversion(fileId)) DropConversion(conversion);
}

// Finds a tab by its conversion id, newest first. Ids are compared as 32 bits because the
// converter's ids are that wide. After a retry the tab answers to the retry's id, no longer to the
// first one.
std::shared_ptr<KQViewWhiteBoardItemCtrl> MutiWBCtrl::findWbItemById(uint64_t fileId) const {
  const auto id = static_cast<uint32_t>(fileId);
  for (auto it = mWBItems.rbegin(); it != mWBItems.rend(); ++it)
    if (static_cast<uint32_t>((*it)->fileID) == id) return *it;
  return nullptr;
}

std::shared_ptr<MutiWBCtrl::Conversion> MutiWBCtrl::FindConversion(uint32_t convertId) const {
  auto found = m_conversions.find(convertId);
  return found == m_conversions.end() ? nullptr : found->second;
}

// Removes by record and not by id, because a retried conversion sits in the map under two ids and
// may also wait under a GUID. The argument must be the caller's own pointer, not a reference to a
// map entry, which the erase would destroy while still comparing with it. A caller that still
// needs the right copies it first.
void MutiWBCtrl::DropConversion(const std::shared_ptr<Conversion>& conversion) {
  std::erase_if(m_conversions, [&](const auto& entry) { return entry.second == conversion; });
  std::erase_if(m_waitingSaves, [&](const auto& entry) { return entry.second == conversion; });
  conversion->rights.reset();
}

// Counts records, not ids: a granted conversion stored under ids 7 and 9 after a retry counts as
// one.
size_t MutiWBCtrl::grantedConversions() const {
  std::vector<const Conversion*> seen;
  for (const auto& [id, conversion] : m_conversions)
    if (conversion->rights && std::find(seen.begin(), seen.end(), conversion.get()) == seen.end()) seen.push_back(conversion.get());
  return seen.size();
}

void MutiWBCtrl::OnFileUploadState(uint32_t convertId, uint32_t totalBytes, uint32_t transferedBytes, int32_t state) {
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak, convertId, totalBytes, transferedBytes, state] {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->UploadState(convertId, totalBytes, transferedBytes, state);
  });
}

void MutiWBCtrl::OnFileConvertState(uint32_t convertId, const std::shared_ptr<FileConvertInfoObj>& info) {
  // Just the state crosses to the main queue. A missing info becomes -1, which ConvertState
  // ignores like other states it has no text for.
  const int32_t state = info ? info->state : -1;
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak, convertId, state] {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->ConvertState(convertId, state);
  });
}

void MutiWBCtrl::OnFileSaveState(uint32_t convertId, const NSStringRef& guid, int32_t result) {
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  // The GUID is turned into a std::string when the block is made, so the block doesn't depend on
  // the notice's NSString.
  dispatchMainAsync([weak, convertId, guid = BoardUtf8(guid), result] {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->SaveState(convertId, guid, result);
  });
}

// State 0 is a failure that is retried once; states 2 to 5 fail for good; the others are progress.
// The labels are first set to the uploading text and then overwritten on failure. A missing tab
// doesn't stop the work on the conversion, since the upload may run before its tab is shown.
void MutiWBCtrl::UploadState(uint32_t convertId, uint32_t total, uint32_t sent, int32_t state) {
  auto item = findWbItemById(convertId);
  auto label = [&](const char* key) {
    if (!item) return;
    item->fileTipsString = key;
    if (item->leftTipsLab) item->leftTipsLab->setStringValue(BoardText(key));
  };
  label("uploading");
  if (item && item->rightTipsLab) item->rightTipsLab->setStringValue(BoardText("progess"));
  auto conversion = FindConversion(convertId);
  if (state == 0) {
    label(kUploadFailKey);
    UiLogLine("OnFileUploadState: failed id:%d", static_cast<int>(convertId));
    if (!conversion) return;
    // The count belongs to the record shared by both ids, so a failure under the retry's id counts
    // as the second. The first failure starts the same file again, the second stops the overlay
    // and takes back the right.
    ++conversion->uploadFailures;
    if (conversion->uploadFailures == 1 && fileConvertAdator) {
      auto* data = ConfDataContainerAdaptor::getInstance();
      const auto root = data ? data->rootGuid() : nullptr;
      const auto retry = static_cast<uint32_t>(
          fileConvertAdator->convertWithParentGuid(root.get(), NSString::from(conversion->filePath).get()));
      if (retry == 0) {
        UiLogLine("convert id:%u: the retry started none", conversion->firstId);
        return;
      }
      // The new id leads to the same record while the old one stays, so a late notice under either
      // still finds the conversion.
      m_conversions[retry] = conversion;
      if (item) {
        // Notices of the retry carry its own id, so fileID must follow or findWbItemById would
        // miss the tab. int_UserData keeps the first id, the one the tab bar knows. With first id
        // 7 and retry 9, fileID is 9 and int_UserData stays 7.
        item->fileID = retry;
        item->int_UserData = conversion->firstId;
      }
      if (activeWBBlock) activeWBBlock(conversion->firstId);
    } else if (conversion->uploadFailures == 2) {
      if (item) item->stopLoading();
      conversion->rights.reset();
    }
    return;
  }
  if (state >= 2 && state <= 5) {
    label(kUploadFailKey);
    if (item) item->stopLoading();
    UiLogLine("OnFileUploadState: failed id:%d", static_cast<int>(convertId));
    // Without the right SaveState opens no board, even if a save notice still comes for this id.
    if (conversion) conversion->rights.reset();
  }
  // The zero check protects the division below. For 50,000,000 of 80,000,000 bytes the product is
  // 5,000,000,000, more than 32 bits hold, and the label shows "62%" because the division drops
  // the rest.
  if (total == 0 || !item) return;
  // 64 bits: transferred x 100 no longer wraps above 42 MB. A server claiming more sent
  // than the total shows the whole.
  const std::string progress = std::to_string(std::min<uint64_t>(static_cast<uint64_t>(sent) * 100 / total, 100)) + "%";
  if (item->progressLab) item->progressLab->setStringValue(progress);
  UiLogLine("fileUPloadProgress:%s id:%d", progress.c_str(), static_cast<int>(convertId));
}

// Moves the tab's texts through the conversion: waiting 0, converting 50, completed 100. States 4
// and 5 are failures; a state not listed leaves the labels as they are.
void MutiWBCtrl::ConvertState(uint32_t convertId, int32_t state) {
  UiLogLine("OnFileConvertState fileid:%d", static_cast<int>(convertId));
  auto item = findWbItemById(convertId);
  if (!item) return;
  const char* key = nullptr;
  const char* progress = nullptr;
  switch (state) {
    case 0: key = "waitForConvert", progress = "0"; break;
    case 1: key = "docConvert", progress = "50"; break;
    case 2: key = "convertCompleted", progress = "100"; break;
    case 4:
    case 5: key = "convertFail", progress = "50"; break;
    default: return;
  }
  item->fileTipsString = key;
  if (item->leftTipsLab) item->leftTipsLab->setStringValue(BoardText(key));
  if (item->progressLab) item->progressLab->setStringValue(progress);
  if (state == 4 || state == 5) {
    item->stopLoading();
    // Just the right is taken back. The record stays in the map until a save notice or a cancel
    // drops it.
    if (auto conversion = FindConversion(convertId)) conversion->rights.reset();
  }
}

// The step from a converted file to a board. A result other than 0 changes nothing. The board is
// opened only with the right granted to this very conversion, so a save notice for an unknown or
// failed one ends here.
void MutiWBCtrl::SaveState(uint32_t convertId, const std::string& guid, int32_t result) {
  UiLogLine("OnFileSaveState fileid:%d guid:%s", static_cast<int>(convertId), guid.c_str());
  if (result != 0) return;
  auto conversion = FindConversion(convertId);
  if (!conversion || !conversion->rights) {
    UiLogLine("OnFileSaveState fileid:%d: no share right granted for it, not opened", static_cast<int>(convertId));
    if (conversion) DropConversion(conversion);
    return;
  }
  if (auto item = findWbItemById(convertId)) {
    // The GUID links the waiting tab to its board: ShowBoard looks for a tab with this GUID and a
    // conversion id and takes it over instead of adding a second one.
    item->setFileGuid(guid);
    item->stopLoading();
  }
  auto frame = BoardFrame();
  auto panel = frame ? frame->viewCtrl_MeetingUser : nullptr;
  auto documents = panel ? panel->documentsVC() : nullptr;
  auto file = documents ? documents->findListItemWithGuid(guid) : nullptr;
  if (!file) {
    // The room file's add event comes later: open then, never with an empty item.
    m_waitingSaves[guid] = conversion;
    return;
  }
  // Copied before DropConversion, which clears the right in the record.
  auto rights = conversion->rights;
  DropConversion(conversion);
  newDocumentWithFileListObj(file, true, rights);
}

// Runs for each file added to the room, so most calls may find no save waiting for the GUID and
// return. The record is copied out of the entry first, because DropConversion erases that entry.
void MutiWBCtrl::documentAdded(const std::shared_ptr<FileListItemObj>& item) {
  if (!item) return;
  auto found = m_waitingSaves.find(BoardUtf8(item->guidFile));
  if (found == m_waitingSaves.end()) return;
  auto conversion = found->second;
  auto rights = conversion->rights;
  DropConversion(conversion);
  if (rights) newDocumentWithFileListObj(item, true, rights);
}

// Removes the tab at once without waiting for the core, so the close notice that follows finds no
// tab and does nothing. The access mode is worked out again only when the last tab has gone.
void MutiWBCtrl::closeWB(uint64_t wbId) {
  if (mWBCtrl) mWBCtrl->close(static_cast<uint32_t>(wbId));
  if (RemoveItem(wbId) && mWBItems.empty()) updateWBAccessMode();
}

// Leaves the tab in place; it goes when the core answers with OnCloseWB.
void MutiWBCtrl::onlyCloseWB(uint64_t wbId) {
  if (mWBCtrl) mWBCtrl->close(static_cast<uint32_t>(wbId));
}

void MutiWBCtrl::activeWB(uint64_t wbId) {
  if (mWBCtrl) mWBCtrl->setActive(static_cast<uint32_t>(wbId), true);
}

void MutiWBCtrl::setWBScale(uint64_t wbId, int32_t zoom) {
  if (mWBCtrl) mWBCtrl->setCurZoom(static_cast<uint32_t>(wbId), zoom);
}

void MutiWBCtrl::setWBColor(uint64_t wbId, int32_t colorIndex) {
  if (mWBCtrl) mWBCtrl->SetBkColorIndex(static_cast<uint32_t>(wbId), colorIndex);
}

void MutiWBCtrl::setWBCurPage(uint64_t wbId, int32_t page) {
  if (mWBCtrl) mWBCtrl->setCurPage(static_cast<uint32_t>(wbId), page);
}

void MutiWBCtrl::OnUserWBMarkState(uint64_t userId, bool markState) {
  UserMgrAdaptor* users = BoardUsers();
  // Mark states of other users are ignored: the access mode depends on the local user's rights
  // alone.
  if (!users || users->getLocalUserID() != userId) return;
  updateWBAccessMode();
  if (!markState) NSNotificationCenter::defaultCenter().postNotification("UserDataStateChange");
}

// Lookups -----------------------------------------------------------------------------------

std::vector<std::shared_ptr<KQViewWhiteBoardItemCtrl>> MutiWBCtrl::items() const { return mWBItems; }

// The id is a board id or, for a tab whose board hasn't arrived, the conversion's first id.
std::shared_ptr<KQViewWhiteBoardItemCtrl> MutiWBCtrl::findItem(uint64_t wbId) const {
  for (const auto& item : mWBItems)
    if (item->int_UserData == wbId) return item;
  return nullptr;
}

int32_t MutiWBCtrl::getWBHeight() const {
  if (mWBItems.empty() || !mWBItems.front()->view_BottomArea) return 0;
  return static_cast<int32_t>(mWBItems.front()->view_BottomArea->frame().size.height);
}

// Expects the extension without its dot and in either case: "PNG" is accepted, ".png" is not.
bool MutiWBCtrl::isSupportPictureType(const std::string& extension) {
  for (const char* known : {"jpg", "jpeg", "bmp", "png", "ico", "gif"})
    if (EqualsIgnoringCase(extension, known)) return true;
  return false;
}

int64_t MutiWBCtrl::LocalUserId() const {
  // A room entered without a front-service login has no signed-in user: the room's own id.
  if (ISignedInUser* user = UiServices::signedInUser(); user && user->userId() != 0) return user->userId();
  UserMgrAdaptor* users = BoardUsers();
  // -1 when there is neither a signed-in user nor room data to ask.
  return users ? static_cast<int64_t>(users->getLocalUserID()) : -1;
}

// Access mode and mark tool -----------------------------------------------------------------

uint32_t MutiWBCtrl::accessModeFor(bool layout, bool share, bool mark, bool save) {
  // The layout right outranks the others and gives full access, whatever the three flags say.
  if (layout) return kAccessAll;
  // Each right has its own bit: share 2, mark 1, save 4. Share and save without mark give 2 + 0 +
  // 4 = 6, and no right gives 0.
  return (share ? 2u : 0u) + (mark ? 1u : 0u) + (save ? 4u : 0u);
}

// Works out the local user's rights and applies them in three places: the buttons of the open
// tabs, the mark tool window and the core. Without a share helper the four rights count as
// refused, while the layout right still holds.
void MutiWBCtrl::updateWBAccessMode() {
  if (m_destroyed) return;
  RolePermissionManager& permissions = RolePermissionManager::shared();
  const auto helper = permissions.shareHelper();
  const bool share = helper && helper->whiteBoardShare();
  const bool mark = helper && helper->whiteBoardMark();
  const bool save = helper && helper->whiteBoardSave();
  const bool page = helper && helper->documentPage();
  const bool layout = permissions.isCanAutoLayout;
  const int64_t local = LocalUserId();
  {
    // m_lock is not recursive, so a caller must have released it. ShowBoard limits its own lock to
    // a block and RemoveItem frees it on return, both before this method is called.
    std::lock_guard<std::mutex> held(m_lock);
    for (auto it = mWBItems.rbegin(); it != mWBItems.rend(); ++it) {
      auto& item = **it;
      // With the layout right each board counts as the user's own. On an own board marking and
      // page turning are allowed even without the separate mark and page rights.
      const bool own = layout || static_cast<int64_t>(item.userID) == local;
      if (item.Btn_Mark) item.Btn_Mark->setEnabled(own || mark);
      item.changeToolBarPageAuthority(own || page);
    }
  }

  // Whether the mark tool may be open: there must be a tab, the data area must be visible with an
  // item of type 1 selected, and the selected tab must be the local user's unless the mark right
  // is given.
  bool belongs = false;
  if (!mWBItems.empty()) {
    auto area = BoardDataArea();
    auto view = area ? area->view() : nullptr;
    if (area && area->selectedItemType() == 1 && view && !view->isHidden()) {
      IMeetingDataTabBar* bar = area->viewCtrl_TabBar();
      belongs = (bar && bar->selectedItemUserId() == local) || mark;
    }
  }
  if (IMarkToolWhiteBoardCtrl* tool = markTool()) {
    // The tool is opened only if it is hidden and wants to be shown, and the type is set after
    // showing so that the last tool comes back. When it may not be open it is closed on each pass,
    // even if already hidden, which also sets its type to 0.
    if (belongs && !tool->isWindowVisible() && tool->bShowMarkTool()) {
      tool->showWindow();
      tool->setObjectType(oldObjectType);
    } else if (!belongs) {
      closeMarkTool();
    }
    if (!tool->runResetWBGraphicsBlock()) {
      auto frame = BoardFrame();
      if (auto window = frame ? frame->window() : nullptr) window->makeKeyAndOrderFront();
    }
  }
  m_lastAccessMode = accessModeFor(layout, share, mark, save);
  if (mWBCtrl) {
    mWBCtrl->setAccessMode(m_lastAccessMode);
    ++m_accessModesSent;
  }
}

IMarkToolWhiteBoardCtrl* MutiWBCtrl::markTool() {
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  // The toggle block is bound once per tool object and again if the service hands out another one.
  // After destroy nothing is bound, so closing the tool there doesn't tie it to a dying
  // controller.
  if (tool && tool != m_markToolBound && !m_destroyed) {
    m_markToolBound = tool;
    std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
    tool->setMarkToolWindowBlock([weak] {
      if (auto self = weak.lock()) self->markToolWindow();
    });
  }
  return tool;
}

// Returns a shared copy made under the lock, so the adaptor stays alive through the caller's use
// even if destroy runs meanwhile. Null after destroy.
std::shared_ptr<MultiWBOperateAdaptor> MutiWBCtrl::Adaptor() const {
  std::lock_guard<std::mutex> held(m_adaptorLock);
  return mWBCtrl;
}

// Toggles the tool. On closing, its type is remembered for the next opening.
void MutiWBCtrl::markToolWindow() {
  IMarkToolWhiteBoardCtrl* tool = markTool();
  if (!tool) return;
  if (tool->isWindowVisible()) {
    tool->closeWindow();
    oldObjectType = tool->objectType();
  } else {
    tool->showWindow();
    tool->setObjectType(oldObjectType);
  }
}

void MutiWBCtrl::closeMarkTool() {
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  if (!tool) return;
  // The type is saved only if the window was open. The last line sets the type to 0, so a second
  // call that saved without this check would replace the remembered tool with 0.
  if (tool->isWindowVisible()) {
    tool->closeWindow();
    oldObjectType = tool->objectType();
  }
  tool->setObjectType(0);
}

// The data layout ---------------------------------------------------------------------------

bool MutiWBCtrl::dataLayoutFrom(const RoomWndStateObj& current, RoomWndStateObj* next) {
  // The copy is made before the check, so next holds the current state even when false is
  // returned. Modes 1 and 2 need no switch and give false.
  next->copy(current);
  if (next->layoutMode == 1 || next->layoutMode == 2) return false;
  const auto& blocks = next->tabArea->dataBlockList;
  const int32_t selected = next->tabArea->userData;
  // The selected index may be negative or beyond the list, and then no block is changed. The sign
  // is tested first because a negative value cast to size_t would become huge.
  if (selected >= 0 && static_cast<size_t>(selected) < blocks->count())
    if (auto block = ns_cast<DataBlockObj>(blocks->objectAtIndex(static_cast<size_t>(selected)))) block->dataType = 1;
  next->layoutMode = 1;
  next->splitArea->userData = 0;
  // Only a full area that holds the single id 2 is changed, to the single id 1. A set such as {2,
  // 5} or {1} stays as it is.
  const auto& ids = next->fullArea->idSet;
  if (ids->count() == 1) {
    auto only = ns_cast<NSNumber>(ids->objectAtIndex(0));
    if (only && only->integerValue() == 2) {
      ids->removeAllObjects();
      ids->addObject(NSNumber::numberWithInteger(1));
    }
  }
  return true;
}

// Builds the new state in a separate object and passes it to the main window, and to the layout
// window if there is one. Nothing is sent when dataLayoutFrom finds no switch needed.
void MutiWBCtrl::SwitchToDataLayout() {
  auto frame = BoardFrame();
  if (!frame || !frame->MainframeWndState) return;
  auto state = std::make_shared<RoomWndStateObj>();
  if (!dataLayoutFrom(*frame->MainframeWndState, state.get())) return;
  frame->meetingRoomWndStateChanged(state);
  if (frame->wndCtrl_LayoutSet) frame->wndCtrl_LayoutSet->setWndState(state);
}

// Core notices ------------------------------------------------------------------------------

void MutiWBCtrl::OnItem(uint32_t board, std::function<void(MutiWBCtrl& self, KQViewWhiteBoardItemCtrl& item)> work) {
  // The tab is looked up when the block runs, not when the notice comes, so a board whose OnInitWB
  // was posted just before is already in the list. If the tab has closed by then the notice is
  // dropped. The local shared pointer keeps the tab alive while work runs.
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak, board, work = std::move(work)] {
    auto self = weak.lock();
    if (!self || self->m_destroyed) return;
    if (auto item = self->findItem(board)) work(*self, *item);
  });
}

// For changes a tab may refuse. A refused offer is posted again, so the tab gets another
// main-queue turn before the next try. Attempts count from 0: with a limit of 3 it is offered at
// attempts 0, 1 and 2, then logged and dropped. A tab closed in between ends the chain.
void MutiWBCtrl::Offer(uint32_t board, const char* what, std::function<bool(KQViewWhiteBoardItemCtrl& item)> offer,
                       int attempt) {
  OnItem(board, [board, what, offer = std::move(offer), attempt](MutiWBCtrl& self, KQViewWhiteBoardItemCtrl& item) {
    if (offer(item)) return;
    if (attempt + 1 >= kMaxOffers) {
      UiLogLine("whiteboard %u: %s refused %d times, dropped", board, what, kMaxOffers);
      return;
    }
    self.Offer(board, what, offer, attempt + 1);
  });
}

void MutiWBCtrl::OnInitWB(uint32_t board, const std::shared_ptr<WBData>& data) {
  // ShowBoard reads the status and the document without testing them, so a notice lacking either
  // must stop here.
  if (!data || !data->m_status || !data->m_document) return;
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak, board, data] {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->ShowBoard(board, data);
  });
}

// Gives a board its tab, by adoption or new, then wires the tab's edits to the core. The order
// matters: the tab is set up and its view built before it enters the tab bar, and it is in the
// list before the rights are applied.
void MutiWBCtrl::ShowBoard(uint32_t board, const std::shared_ptr<WBData>& data) {
  const WBStatusData& status = *data->m_status;
  const WBDocData& doc = *data->m_document;
  std::shared_ptr<KQViewWhiteBoardItemCtrl> item;
  // A tab is adopted when it has the board's GUID, set by SaveState, and a conversion id. The
  // search starts with the newest tab.
  for (auto it = mWBItems.rbegin(); it != mWBItems.rend() && !item; ++it)
    if ((*it)->fileGuid == doc.m_file_guid && (*it)->fileID != 0) item = *it;
  const bool adopted = item != nullptr;
  if (!adopted) {
    item = KQViewMeetingDataItemCtrl::initWithNibName<KQViewWhiteBoardItemCtrl>(KQViewWhiteBoardItemCtrl::kNibName, nullptr);
    if (!item) return;
    UiLogLine("Not Local Doc Tab");
  }
  // The conversion's tab carries its first conversion id, which a retry leaves in place
  // while fileID moves on; the board id replaces it below.
  const uint64_t tabUserData = adopted ? item->int_UserData : 0;
  item->view()->setNeedsDisplay();
  item->setItemWithWBID(board, doc.m_page_size, doc.m_page_count, status.m_page, status.m_zoom, status.m_name, 0, nullptr,
                        status.m_indicator_point);
  item->setFileGuid(doc.m_file_guid);
  item->userID = static_cast<uint64_t>(static_cast<int64_t>(status.m_userId));
  item->whiteBoardName = status.m_name;
  // An index of 0 from the core doesn't overwrite the one an adopted tab received with its share
  // right.
  if (status.m_rightsIndex != 0) item->rightsIndex = status.m_rightsIndex;
  item->initItemCtrlView();

  // The blocks look mWBCtrl up at each call instead of keeping the adaptor, so an edit made after
  // destroy is simply dropped, and the tab keeps neither the controller nor the adaptor alive.
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  item->addObjectBlock = [weak](uint32_t wb, uint32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    auto self = weak.lock();
    if (self && self->mWBCtrl && obj) self->mWBCtrl->addObject(wb, static_cast<int32_t>(page), obj.get());
  };
  item->modifyObjectBlock = [weak](uint32_t wb, uint32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    auto self = weak.lock();
    if (self && self->mWBCtrl && obj) self->mWBCtrl->modifyObject(wb, static_cast<int32_t>(page), obj.get());
  };
  item->delObjectBlock = [weak](uint32_t wb, uint32_t page, uint32_t objId) {
    auto self = weak.lock();
    if (self && self->mWBCtrl) self->mWBCtrl->delObject(wb, static_cast<int32_t>(page), objId);
  };
  item->setScrollBlock = [weak](uint32_t wb, double x, double y) {
    auto self = weak.lock();
    if (!self || !self->mWBCtrl) return;
    RoomUserInfoObj local;
    UserMgrAdaptor* users = BoardUsers();
    // The local user's scrolling goes to the room only while bDataState is 2; otherwise it stays
    // on this screen.
    if (users && users->getLocalUser(&local) && local.bDataState == 2) self->mWBCtrl->setScroll(wb, NSPoint{x, y});
  };
  item->markToolWindowBlock = [weak] {
    if (auto self = weak.lock()) self->markToolWindow();
  };
  // A board with a file behind it shows the overlay until a completion notice or CopyPicture stops
  // it.
  if (!doc.m_file_name.empty()) item->startLoading();

  // An adopted tab is already in the tab bar, so adding it here would give the document two tabs.
  // For a new one the title is owner and board name: "Ann" and "Board1" give "Ann-Board1", or
  // "Board1" alone if the owner isn't found or has no nickname.
  if (!adopted && addWBBlock) {
    RoomUserInfoObj owner;
    UserMgrAdaptor* users = BoardUsers();
    const bool found = users && users->getUser(static_cast<uint64_t>(static_cast<int64_t>(status.m_userId)), &owner);
    const std::string nick = found && owner.strNickName ? owner.strNickName->utf8() : std::string();
    const std::string title = nick.empty() ? status.m_name : nick + "-" + status.m_name;
    addWBBlock(item, board, title, doc.m_doc_type, found ? owner.dwUserID : 0);
    for (const auto& page : doc.m_page_vector) {
      if (!page) continue;
      for (const auto& obj : page->m_graphicsobj_list)
        if (obj) item->onDraw(obj, page->m_page_index);
    }
  }

  if (isCreateNew) {
    // Cleared at once, so one request activates one board and a board opened later by someone else
    // doesn't come to the front.
    isCreateNew = false;
    if (mWBCtrl) mWBCtrl->setActive(board, true);
    if (adopted) {
      auto area = BoardDataArea();
      IMeetingDataTabBar* bar = area ? area->viewCtrl_TabBar() : nullptr;
      // The tab bar still knows the adopted tab by the conversion id, so its entry is moved to the
      // board id. If an entry was changed, the window state is applied again.
      if (bar && bar->setItemUserData(tabUserData, board)) {
        auto frame = BoardFrame();
        if (frame && frame->MainframeWndState) frame->onWndStateChanged(frame->MainframeWndState);
      }
    }
    // An adopted tab is brought to the front under the board's id too: the waiting tab's
    // own activation looks for the conversion id, which a quick save has already replaced.
    dispatchMainAsync([weak, board] {
      auto self = weak.lock();
      if (self && !self->m_destroyed && self->activeWBBlock) self->activeWBBlock(board);
    });
  }

  if (!adopted) {
    std::lock_guard<std::mutex> held(m_lock);
    mWBItems.push_back(item);
  }
  // Comes after the tab is in the list, because the loop over the tabs sets its mark button and
  // page controls too.
  updateWBAccessMode();
  if (!pictureFilePath.empty()) CopyPicture(*item, doc);
}

// Builds folder/GUID/name, or returns an empty path if the name isn't a plain file name or the
// GUID can't be formatted. Callers must test for empty before writing.
std::string MutiWBCtrl::pictureCopyPath(const std::string& folder, const std::string& guidText, const std::string& name) {
  if (!IsPlainFileName(name)) return {};
  auto guid = GlobalMethods::formatGuidString(guidText);
  if (!guid || guid->utf8().empty()) return {};
  return (fs::path(folder) / guid->utf8() / name).string();
}

void MutiWBCtrl::CopyPicture(KQViewWhiteBoardItemCtrl& item, const WBDocData& doc) {
  // Done before the checks, so the overlay is gone on whichever path the method leaves.
  item.stopLoading();
  if (!IsPlainFileName(doc.m_file_name)) {
    UiLogLine("picture board: refused file name \"%s\"", doc.m_file_name.c_str());
    return;
  }
  const fs::path picture(pictureFilePath);
  std::error_code error;
  // The board's file must exist beside the chosen picture. If it doesn't, the method leaves
  // quietly and pictureFilePath stays set, so the next board is tried against it.
  if (!fs::exists(picture.parent_path() / doc.m_file_name, error)) return;
  const std::string target = pictureCopyPath(GlobalMethods::wbFolderName(), doc.m_file_guid, doc.m_file_name);
  if (target.empty()) {
    UiLogLine("picture board: no folder for GUID \"%s\"", doc.m_file_guid.c_str());
    return;
  }
  fs::create_directories(fs::path(target).parent_path(), error);
  if (error) {
    UiLogLine("picture board: folder not made: %s", error.message().c_str());
    return;
  }
  // An existing copy is replaced; without that option the copy would fail when the target is
  // already there. The folder is made first, as copy_file creates none.
  fs::copy_file(picture, target, fs::copy_options::overwrite_existing, error);
  if (error) {
    UiLogLine("picture board: copy failed: %s", error.message().c_str());
    return;
  }
  // The picture goes onto page 1, drawn from the copy in the board folder and not from the user's
  // own file.
  if (auto graphics = item.pictureGraphicsWithFilePath(target, doc.m_file_guid)) item.onDraw(graphics, 1);
  pictureFilePath.clear();
}

// Returns false for an unknown id, which lets closeWB and OnCloseWB both run for one board without
// harm. The close callback is posted, so it runs after the tab has left the list.
bool MutiWBCtrl::RemoveItem(uint64_t wbId) {
  auto item = findItem(wbId);
  if (!item) return false;
  if (closeWBBlock) {
    std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
    dispatchMainAsync([weak, wbId] {
      auto self = weak.lock();
      if (self && !self->m_destroyed && self->closeWBBlock) self->closeWBBlock(wbId);
    });
  }
  std::lock_guard<std::mutex> held(m_lock);
  item->view()->removeFromSuperview();
  // find can't return end here, since findItem has just returned this same tab. item is declared
  // before the lock and so released after it; if it is the last owner, the tab is destroyed with
  // m_lock already free.
  mWBItems.erase(std::find(mWBItems.begin(), mWBItems.end(), item));
  return true;
}

void MutiWBCtrl::OnCloseAllWB() {
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak] {
    auto self = weak.lock();
    if (!self || self->m_destroyed) return;
    // Walks a copy of the list, so the loop stays valid even if a close callback changes mWBItems.
    for (const auto& item : std::vector<std::shared_ptr<KQViewWhiteBoardItemCtrl>>(self->mWBItems))
      if (self->closeWBBlock) self->closeWBBlock(item->int_UserData);
    {
      std::lock_guard<std::mutex> held(self->m_lock);
      self->mWBItems.clear();
    }
    if (auto* tool = self->markTool()) tool->closeWindow();
  });
}

void MutiWBCtrl::OnActiveWB(uint32_t board) {
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak, board] {
    auto self = weak.lock();
    if (self && !self->m_destroyed && self->activeWBBlock) self->activeWBBlock(board);
  });
}

void MutiWBCtrl::OnCloseWB(uint32_t board) {
  std::weak_ptr<MutiWBCtrl> weak = weak_from_this();
  dispatchMainAsync([weak, board] {
    auto self = weak.lock();
    if (self && !self->m_destroyed && self->RemoveItem(board)) self->updateWBAccessMode();
  });
}

void MutiWBCtrl::OnSetScrollPosition(uint32_t board, NSPoint point) {
  OnItem(board, [board, point](MutiWBCtrl&, KQViewWhiteBoardItemCtrl& item) {
    item.SetScrollPosition(board, point.x, point.y);
  });
}

void MutiWBCtrl::OnSetWBBkColor(uint32_t board, const NSColorRef& indexColor, const NSColorRef&) {
  Offer(board, "background colour", [indexColor](KQViewWhiteBoardItemCtrl& item) { return item.setBackGroundColor(indexColor); }, 0);
}

void MutiWBCtrl::OnSetCurZoom(uint32_t board, int32_t zoom) {
  // Zoom comes as a percentage and the tab takes a factor: 75 becomes 0.75. Dividing by 100.0
  // keeps the fraction, where whole numbers would give 0.
  const double scale = zoom / 100.0;
  Offer(board, "zoom", [scale](KQViewWhiteBoardItemCtrl& item) { return item.setScale(scale); }, 0);
}

void MutiWBCtrl::OnSetRotateAngle(uint32_t board, int32_t angle) {
  OnItem(board, [angle](MutiWBCtrl&, KQViewWhiteBoardItemCtrl& item) { item.RotateWithAngle(angle); });
}

void MutiWBCtrl::OnSetCurPage(uint32_t board, int32_t page) {
  OnItem(board, [page](MutiWBCtrl&, KQViewWhiteBoardItemCtrl& item) { item.SetCurPage(page); });
}

void MutiWBCtrl::OnSetIndicator(uint32_t board, NSPoint point) {
  Offer(board, "pointer", [point](KQViewWhiteBoardItemCtrl& item) { return item.setIndicator(point); }, 0);
}

void MutiWBCtrl::DownloadTexts(KQViewWhiteBoardItemCtrl& item, int32_t progress, bool done) {
  // done wins over the progress value. A progress of -1 means an error: the text changes, but the
  // last number stays on the label.
  const char* key = done ? "downloadDone" : progress == -1 ? "downloadError" : "downloadFile";
  item.fileTipsString = key;
  if (item.leftTipsLab) item.leftTipsLab->setStringValue(BoardText(key));
  if (item.rightTipsLab) item.rightTipsLab->setStringValue(BoardText("progess"));
  if (done) {
    if (item.progressLab) item.progressLab->setStringValue("100");
    item.stopLoading();
  } else if (progress != -1 && item.progressLab) {
    item.progressLab->setStringValue(std::to_string(progress));
  }
}

void MutiWBCtrl::OnRecvFileProgress(uint32_t board, const NSStringRef&, int32_t progress) {
  OnItem(board, [progress](MutiWBCtrl& self, KQViewWhiteBoardItemCtrl& item) { self.DownloadTexts(item, progress, false); });
}

void MutiWBCtrl::OnRecvSubFileComplete(uint32_t board, const NSStringRef&, int32_t fileIndex,
                                       const std::shared_ptr<WBPictureGraphics>& picture) {
  // The type is taken from the first file of each board and kept, so the notification about an
  // unsupported picture is posted at most once per board. A missing picture or a name without
  // extension counts as unsupported.
  if (pictureType.find(board) == pictureType.end()) {
    const std::string name = picture ? BoardUtf8(picture->m_file_name) : std::string();
    const std::string extension = fs::path(name).extension().string();
    // extension() keeps the dot, so "scan.PNG" gives ".PNG" and is stored as "PNG". The empty case
    // is split off because substr(1) on an empty string throws.
    pictureType[board] = extension.empty() ? extension : extension.substr(1);
    if (!isSupportPictureType(pictureType[board])) {
      NSNotificationCenter::defaultCenter().postNotification("DontSupportPictureType");
      UiLogLine("不支持的图片类型");
    }
  }
  OnItem(board, [picture, fileIndex](MutiWBCtrl& self, KQViewWhiteBoardItemCtrl& item) {
    if (picture) {
      picture->m_zIndex = 0;
      // File indexes start at 0 and pages at 1, so file 0 is drawn on page 1.
      item.onDraw(picture, fileIndex + 1);
    }
    self.DownloadTexts(item, 100, true);
  });
}

void MutiWBCtrl::OnRecvFileComplete(uint32_t board, const NSStringRef&) {
  OnItem(board, [](MutiWBCtrl& self, KQViewWhiteBoardItemCtrl& item) {
    item.onDraw(nullptr, -1);
    self.DownloadTexts(item, 100, true);
  });
}

void MutiWBCtrl::OnCanSendFile(uint32_t board, const NSStringRef&) {
  // Runs directly on the thread that brings the notice, without the main queue. That is why it
  // takes the guarded copy from Adaptor() and not mWBCtrl, which destroy may clear at the same
  // time.
  if (auto adaptor = Adaptor()) adaptor->uploadDocument(board, false);
}

void MutiWBCtrl::OnAddWBObject(uint32_t board, int32_t page, const std::shared_ptr<WBGraphicsObj>& object) {
  OnItem(board, [object, page](MutiWBCtrl&, KQViewWhiteBoardItemCtrl& item) { item.onDraw(object, page); });
}

void MutiWBCtrl::OnModifyWBObject(uint32_t board, int32_t page, const std::shared_ptr<WBGraphicsObj>& object) {
  // A changed object takes the same way as a new one. The block holds a shared pointer to it, so
  // it lives until the main queue gets there.
  OnItem(board, [object, page](MutiWBCtrl&, KQViewWhiteBoardItemCtrl& item) { item.onDraw(object, page); });
}

void MutiWBCtrl::OnRemoveWBObject(uint32_t board, int32_t page, uint32_t objectId) {
  OnItem(board, [objectId, page](MutiWBCtrl&, KQViewWhiteBoardItemCtrl& item) { item.onDelete(objectId, page); });
}
