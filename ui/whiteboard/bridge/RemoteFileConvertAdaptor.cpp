/*
 * Shares one document converter and one notify among the facades of the process. A constructor
 * makes the notify if needed, points it at its own delegate and fetches a converter unless the
 * slot holds one not yet destroyed. convertWithParentGuid and cancel fetch one again through
 * boundConverter, so each works on what the source gives at that moment, while destory and the
 * last destructor use the slot alone. The slots are touched under the lock, but Convert and Cancel
 * run outside it.
 */
#include "ui/whiteboard/bridge/RemoteFileConvertAdaptor.h"

#include <mutex>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/whiteboard/bridge/CRemoteFileNotifyAdaptor.h"

namespace {

constexpr int64_t kNoConverter = -1;
constexpr const char* kDefaultParent = "36fc4d85,5ee6,4b86,8e,44,31,a8,96,fd,4c,de";
// What the room's converter makes of every document: pictures in this format and size.
constexpr const char* kOutputFormat = "jpg";
constexpr uint32_t kOutputValue = 320;
constexpr uint8_t kSaveInServer = 1;

// The process-wide slots, written while a facade is made or goes.
struct ConverterSlots {
  std::mutex lock;
  IRemoteFileConvert* component = nullptr;          // guarded by lock
  std::unique_ptr<CRemoteFileNotifyAdaptor> notify;  // guarded by lock
  int live = 0;                                      // guarded by lock
  bool destroyed = false;                            // guarded by lock
};

ConverterSlots& TheConverterSlots() {
  static ConverterSlots slots;
  return slots;
}

}  // namespace

RemoteFileConvertAdaptor::Sources RemoteFileConvertAdaptor::Sources::container() {
  Sources sources;
  sources.init = [] {
    auto* container = dynamic_cast<CConfDataContainer*>(IConfDataContainer::GetInstance());
    return container && container->InitRemoteFileConvertComponent();
  };
  sources.create = [](IRemoteFileConvertNotify* notify) -> IRemoteFileConvert* {
    auto* container = dynamic_cast<CConfDataContainer*>(IConfDataContainer::GetInstance());
    return container ? container->CreateRemoteFileConvert(notify) : nullptr;
  };
  return sources;
}

RemoteFileConvertAdaptor::RemoteFileConvertAdaptor(const std::shared_ptr<RemoteFileConvertDelegate>& delegate,
                                                   Sources sources)
    : m_sources(std::move(sources)) {
  ConverterSlots& slots = TheConverterSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  ++slots.live;
  if (!slots.notify) slots.notify = std::make_unique<CRemoteFileNotifyAdaptor>();
  slots.notify->setDelegate(delegate);
  // A converter ended by destory has let its file manager go: a facade made after it asks again.
  if (slots.component && !slots.destroyed) return;
  // init comes before create, and its answer is not used: create alone decides whether there is a
  // converter.
  if (m_sources.init) m_sources.init();
  slots.component = m_sources.create ? m_sources.create(slots.notify.get()) : nullptr;
  if (!slots.component) UiLogLine("RemoteFileConvertAdaptor: no document converter");
  slots.destroyed = false;
}

RemoteFileConvertAdaptor::~RemoteFileConvertAdaptor() {
  ConverterSlots& slots = TheConverterSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  if (--slots.live > 0) return;
  // Destroy comes before the notify is freed, as the converter was given its pointer in create.
  if (slots.component && !slots.destroyed) slots.component->Destroy();
  slots.component = nullptr;
  slots.destroyed = false;
  slots.notify.reset();
}

IRemoteFileConvertNotify* RemoteFileConvertAdaptor::sharedNotify() {
  ConverterSlots& slots = TheConverterSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  return slots.notify.get();
}

// Asks the source even when the slot is filled. A converter it returns replaces the slot's and
// clears destroyed, so the last destructor will end it, even after a destory; a null answer leaves
// the slot untouched.
IRemoteFileConvert* RemoteFileConvertAdaptor::boundConverter() {
  ConverterSlots& slots = TheConverterSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  if (!slots.notify || !m_sources.create) return nullptr;
  IRemoteFileConvert* converter = m_sources.create(slots.notify.get());
  if (converter) {
    slots.component = converter;
    slots.destroyed = false;
  }
  return converter;
}

int64_t RemoteFileConvertAdaptor::convertWithParentGuid(const NSString* parentGuid, const NSString* filePath) {
  IRemoteFileConvert* converter = boundConverter();
  if (!converter) return kNoConverter;
  GUID parent{};
  const auto fallback = NSString::from(kDefaultParent);
  // Only a null parent takes the default folder; a text that does not parse gives 0 and a log
  // line. The -1 above means no converter, so callers can tell the two apart.
  if (!NSStringToGuid(parentGuid ? parentGuid : fallback.get(), parent)) {
    UiLogLine("RemoteFileConvertAdaptor: parent folder \"%s\" is no GUID text", parentGuid ? parentGuid->utf8().c_str() : "");
    return 0;
  }
  if (!filePath) return 0;
  const std::string path = filePath->utf8();
  return converter->Convert(&parent, path.c_str(), kSaveInServer, kOutputFormat, kOutputValue);
}

int64_t RemoteFileConvertAdaptor::cancel(uint32_t convertId) {
  IRemoteFileConvert* converter = boundConverter();
  return converter ? int64_t(converter->Cancel(convertId)) : kNoConverter;
}

// Flags the session as ended but keeps the pointer, so the next constructor fetches anew and the
// last destructor skips its Destroy. The lock is held through Destroy, so nothing run inside it on
// this thread may make or drop a facade.
int64_t RemoteFileConvertAdaptor::destory() {
  ConverterSlots& slots = TheConverterSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  if (!slots.component) return kNoConverter;
  slots.destroyed = true;
  return slots.component->Destroy();
}
