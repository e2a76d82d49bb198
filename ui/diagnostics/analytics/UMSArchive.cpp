/*
 * Keeps the agent's records in a local store: events, client data and error logs each in a table
 * of their own, single texts and dictionaries as keyed rows of one values table. Writes build
 * value objects, hand them to m_store and log a failure; reads create rows through Make and narrow
 * them through Typed. Events and client data are capped at the newest m_keep rows, error logs are
 * not.
 */
#include "ui/diagnostics/analytics/UMSArchive.h"

#include "platform/paths.h"
#include "ui/foundation/support/UiLog.h"

namespace ums {
namespace {

template <class T>
DBRow Make() {
  return std::make_shared<T>();
}

// Keeps the order of the rows and skips any that is null or of another type, so callers may
// dereference every element.
template <class T>
std::vector<std::shared_ptr<T>> Typed(const DBRows& rows) {
  std::vector<std::shared_ptr<T>> out;
  for (const DBRow& row : rows)
    if (auto typed = std::dynamic_pointer_cast<T>(row)) out.push_back(std::move(typed));
  return out;
}

}  // namespace

UMSArchive::UMSArchive(std::string path, size_t keep) : m_store(std::move(path)), m_keep(keep) {}

std::string UMSArchive::defaultPath() { return platform::DataDir() + "umsagent.db"; }

bool UMSArchive::appendCapped(const std::shared_ptr<ValueObject>& row, const char* table) {
  // A negative result is a failure; otherwise it is the number of old rows removed to stay within
  // m_keep.
  const int dropped = m_store.saveObjectsKeepingNewest({row}, table, m_keep);
  if (dropped < 0) {
    UiLogLine("UMS: cannot append to %s", table);
    return false;
  }
  if (dropped > 0) UiLogLine("UMS: %s keeps its newest %zu records, %d dropped", table, m_keep, dropped);
  return true;
}

bool UMSArchive::appendEvent(const std::shared_ptr<Event>& event) { return appendCapped(event, kEventArray); }

bool UMSArchive::appendClientData(const std::shared_ptr<ClientData>& data) {
  return appendCapped(data, kClientDataArray);
}

bool UMSArchive::appendErrorLog(const std::shared_ptr<ErrorLog>& log) {
  if (m_store.saveObjects({log}, kErrorLog)) return true;
  UiLogLine("UMS: cannot append to %s", kErrorLog);
  return false;
}

std::vector<std::shared_ptr<Event>> UMSArchive::events() {
  return Typed<Event>(m_store.readRows(&Make<Event>, kEventArray));
}

std::vector<std::shared_ptr<ClientData>> UMSArchive::clientData() {
  return Typed<ClientData>(m_store.readRows(&Make<ClientData>, kClientDataArray));
}

std::vector<std::shared_ptr<ErrorLog>> UMSArchive::errorLogs() {
  return Typed<ErrorLog>(m_store.readRows(&Make<ErrorLog>, kErrorLog));
}

std::shared_ptr<StoredValue> UMSArchive::entry(const std::string& key) {
  auto rows = Typed<StoredValue>(
      m_store.readRows(&Make<StoredValue>, kValuesTable, {{"key", DBOperator::kEqual, NSString::from(key)}}));
  if (rows.empty()) return nullptr;
  // Should a key have several rows, the last one read counts.
  return rows.back();
}

std::optional<std::string> UMSArchive::text(const std::string& key) {
  auto found = entry(key);
  if (!found) return std::nullopt;
  // A row stored by setDictionary has no text and reads as an empty string here, not as none.
  return Utf8(found->text);
}

std::optional<std::map<std::string, std::string>> UMSArchive::dictionary(const std::string& key) {
  auto found = entry(key);
  if (!found || !found->dictionary) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : found->dictionary->entries()) {
    auto text = ns_cast<NSString>(name);
    auto valueText = ns_cast<NSString>(value);
    // An entry whose name is not a string is left out; a value that is not a string becomes an
    // empty one.
    if (text) out[text->utf8()] = valueText ? valueText->utf8() : std::string();
  }
  return out;
}

bool UMSArchive::setText(const std::string& key, const std::string& value) {
  auto row = std::make_shared<StoredValue>();
  row->key = NewText(key);
  row->text = NewText(value);
  // A new StoredValue starts with an empty dictionary; it is cleared so that the row carries only
  // its text.
  row->dictionary = nullptr;
  if (m_store.saveOrUpdate({row}, "key", kValuesTable)) return true;
  UiLogLine("UMS: cannot store %s", key.c_str());
  return false;
}

bool UMSArchive::setDictionary(const std::string& key, const std::map<std::string, std::string>& value) {
  auto row = std::make_shared<StoredValue>();
  row->key = NewText(key);
  row->text = nullptr;
  // Fills the dictionary that StoredValue creates by default, so that default must not become
  // null.
  for (const auto& [name, text] : value) row->dictionary->setObject(NSString::from(text), NSString::from(name));
  if (m_store.saveOrUpdate({row}, "key", kValuesTable)) return true;
  UiLogLine("UMS: cannot store %s", key.c_str());
  return false;
}

bool UMSArchive::remove(const std::string& key) {
  // The three record lists are tables, emptied whole; any other name is a key in the values table.
  // Deleting nothing still counts as success, as only a negative result is a failure.
  if (key == kEventArray || key == kClientDataArray || key == kErrorLog) return m_store.deleteWhere(key, {}) >= 0;
  return m_store.deleteWhere(kValuesTable, {{"key", DBOperator::kEqual, NSString::from(key)}}) >= 0;
}

}  // namespace ums
