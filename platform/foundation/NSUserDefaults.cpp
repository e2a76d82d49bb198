/*
 * Keeps two JSON objects in memory, the stored values and the registered fallbacks, and converts
 * between them and platform objects through jsonvalues on each access. A change marks the state
 * dirty and posts one main-loop task that writes the stored object to disk; synchronize and the
 * destructor reach the same write directly. The state is held by a shared pointer and the task by
 * a weak one, so a task may run after its store is gone. Where both are needed, writeLock is taken
 * before lock, and lock is released before any file work.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "platform/main_loop.h"
#include "platform/paths.h"

namespace {

using Json = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// The folder part without its slash: "a/b.json" gives "a", and a bare file name gives the current
// folder.
std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::mutex g_standardLock;
std::unique_ptr<NSUserDefaults> g_standard;  // guarded by g_standardLock

}  // namespace

struct NSUserDefaults::State {
  std::string path;
  std::mutex lock;
  // Names and values added here must be built with this document's own allocator, which owns their
  // memory.
  rapidjson::Document values;  // an object; guarded by lock, as the two flags below
  rapidjson::Document registered;  // an object, never written; guarded by lock
  bool dirty = false;
  // True from the posting of a flush until its task starts, even if synchronize writes in between.
  bool flushPosted = false;
  // Held across taking a snapshot and writing it, so files are written in the order of
  // their snapshots.
  std::mutex writeLock;

  // Turns the values into text under lock, then writes the file with only writeLock held, so
  // readers and setters do not wait for the disk.
  bool Write() {
    std::lock_guard<std::mutex> writing(writeLock);
    std::string text;
    {
      std::lock_guard<std::mutex> hold(lock);
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      values.Accept(writer);
      text.assign(buffer.GetString(), buffer.GetSize());
      // Cleared together with the snapshot: a change made during the file write sets it again and
      // is not lost.
      dirty = false;
    }
    if (!platform::EnsureDir(DirOf(path))) return false;
    std::string reason;
    const bool ok = platform::WriteFileAtomic(
        path, [&](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); }, &reason);
    if (!ok) {
      std::lock_guard<std::mutex> hold(lock);
      // The snapshot did not reach the file, so it counts as pending again. No retry is posted
      // here; the next change, synchronize or the destructor writes it.
      dirty = true;
    }
    return ok;
  }
};

NSUserDefaults::NSUserDefaults(std::string path) : m_state(std::make_shared<State>()) {
  m_state->path = std::move(path);
  m_state->values.SetObject();
  m_state->registered.SetObject();
  std::ifstream in(m_state->path, std::ios::binary);
  // A file that cannot be opened leaves an empty store with nothing pending.
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  rapidjson::Document parsed;
  // Iterative: a deeply nested file must not exhaust the stack before it is refused.
  parsed.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  // An empty file is a parse error, so it is set aside below just like one whose root is not an
  // object.
  if (!parsed.HasParseError() && parsed.IsObject() && jsonvalues::WithinDepth(parsed, 0)) {
    // Swapping two documents exchanges their allocators too, so the parsed strings outlive the
    // local document.
    m_state->values.Swap(parsed);
    return;
  }
  // Kept for whoever wants to look at it; the store starts over.
  const std::string bad = m_state->path + ".bad";
  std::rename(m_state->path.c_str(), bad.c_str());
}

// The lock is released before Write, which takes it again: a std::mutex is not recursive.
NSUserDefaults::~NSUserDefaults() {
  bool dirty;
  {
    std::lock_guard<std::mutex> hold(m_state->lock);
    dirty = m_state->dirty;
  }
  if (dirty) m_state->Write();
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  std::lock_guard<std::mutex> hold(g_standardLock);
  if (!g_standard) g_standard = std::make_unique<NSUserDefaults>(platform::DataDir() + "defaults.json");
  return *g_standard;
}

// Dropping the store runs its destructor, so references obtained earlier from standardUserDefaults
// are no longer valid. The lock stays held through that final write, so the next opener reads the
// file after it.
void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard<std::mutex> hold(g_standardLock);
  g_standard.reset();
}

void NSUserDefaults::ScheduleFlush(const std::shared_ptr<State>& state) {
  // Called with state->lock held: one flush per turn however many values change.
  state->dirty = true;
  if (state->flushPosted) return;
  state->flushPosted = true;
  std::weak_ptr<State> weak = state;
  platform::ProcessMainLoop().Post([weak] {
    auto held = weak.lock();
    if (!held) return;
    bool dirty;
    {
      std::lock_guard<std::mutex> hold(held->lock);
      // Reset before the write, so that a change arriving while the file is written posts a flush
      // of its own.
      held->flushPosted = false;
      dirty = held->dirty;
    }
    // A synchronize since the posting may already have written everything.
    if (dirty) held->Write();
  });
}

// A stored value hides a registered one even when it is zero or false: with 5 registered and 0
// stored the answer is 0, and 5 again once the stored value is removed. The lookup name only
// borrows the key's characters, which is enough for a search.
Id NSUserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  const Json name(rapidjson::StringRef(key.data(), rapidjson::SizeType(key.size())));
  auto found = m_state->values.FindMember(name);
  if (found != m_state->values.MemberEnd()) return jsonvalues::Decode(found->value);
  auto registered = m_state->registered.FindMember(name);
  if (registered == m_state->registered.MemberEnd()) return nullptr;
  return jsonvalues::Decode(registered->value);
}

// Schedules no flush, as these values stay out of the file.
void NSUserDefaults::registerDefaults(const NSDictionary& values) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  auto& allocator = m_state->registered.GetAllocator();
  for (const auto& [key, value] : values.entries()) {
    auto text = ns_cast<NSString>(key);
    Json encoded;
    if (!text || !jsonvalues::Encode(value.get(), encoded, allocator)) continue;
    const std::string utf8 = text->utf8();
    // Copied into the allocator, because utf8 ends with this pass while the member stays.
    Json name(utf8.data(), rapidjson::SizeType(utf8.size()), allocator);
    auto found = m_state->registered.FindMember(name);
    if (found != m_state->registered.MemberEnd())
      found->value = encoded;
    else
      m_state->registered.AddMember(name, encoded, allocator);
  }
}

std::shared_ptr<NSDictionary> NSUserDefaults::registeredDefaults() const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  return ns_cast<NSDictionary>(jsonvalues::Decode(m_state->registered));
}

void NSUserDefaults::setObject(const Id& value, const std::string& key) {
  // Handled before locking, since removeObjectForKey takes the same lock.
  if (!value) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard<std::mutex> hold(m_state->lock);
  auto& allocator = m_state->values.GetAllocator();
  Json encoded;
  // A value that cannot be encoded leaves the key's earlier value in place and causes no write.
  if (!jsonvalues::Encode(value.get(), encoded, allocator)) return;
  Json name(key.data(), rapidjson::SizeType(key.size()), allocator);
  auto found = m_state->values.FindMember(name);
  // RapidJSON moves on assignment and in AddMember: encoded is null afterwards and must not be
  // read again.
  if (found != m_state->values.MemberEnd())
    found->value = encoded;
  else
    m_state->values.AddMember(name, encoded, allocator);
  ScheduleFlush(m_state);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  auto found = m_state->values.FindMember(Json(rapidjson::StringRef(key.data(), rapidjson::SizeType(key.size()))));
  if (found == m_state->values.MemberEnd()) return;
  // RapidJSON fills the gap with the last member, so the order of keys in the file can change.
  m_state->values.RemoveMember(found);
  ScheduleFlush(m_state);
}

// Text is true when it is exactly "YES" or "true" or starts with a nonzero integer: "12abc" is
// true, "yes" and "0" are false. Other kinds and absent keys give false.
bool NSUserDefaults::boolForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->boolValue();
  if (auto text = ns_cast<NSString>(value)) {
    const std::string word = text->utf8();
    return word == "YES" || word == "true" || std::atoll(word.c_str()) != 0;
  }
  return false;
}

// Text is read up to its first unsuitable character: "42px" gives 42, "abc" gives 0.
long long NSUserDefaults::integerForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->integerValue();
  if (auto text = ns_cast<NSString>(value)) return std::atoll(text->utf8().c_str());
  return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->doubleValue();
  if (auto text = ns_cast<NSString>(value)) return std::atof(text->utf8().c_str());
  return 0;
}

std::shared_ptr<NSString> NSUserDefaults::stringForKey(const std::string& key) const {
  return ns_cast<NSString>(objectForKey(key));
}

std::shared_ptr<NSData> NSUserDefaults::dataForKey(const std::string& key) const {
  return ns_cast<NSData>(objectForKey(key));
}

std::shared_ptr<NSArray> NSUserDefaults::arrayForKey(const std::string& key) const {
  return ns_cast<NSArray>(objectForKey(key));
}

std::shared_ptr<NSDictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const {
  return ns_cast<NSDictionary>(objectForKey(key));
}

void NSUserDefaults::setBool(bool value, const std::string& key) { setObject(NSNumber::numberWithBool(value), key); }

void NSUserDefaults::setInteger(long long value, const std::string& key) {
  setObject(NSNumber::numberWithInteger(value), key);
}

void NSUserDefaults::setDouble(double value, const std::string& key) {
  setObject(NSNumber::numberWithDouble(value), key);
}

// Writes even when nothing is pending. A flush already posted still runs, but writes only if
// something is dirty by then.
bool NSUserDefaults::synchronize() { return m_state->Write(); }

const std::string& NSUserDefaults::path() const { return m_state->path; }
