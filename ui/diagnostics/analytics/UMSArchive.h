#pragma once
// The analytics agent's store: the lists "eventArray", "clientDataArray" and "errorLog"
// are tables of an object-to-table store over a file of the agent's own (mode 0600),
// one row per record, oldest first; the text and dictionary keys ("JWUMS_LastCrash",
// "JWUMS_LastCrashException", "umslastCrashDownloadURL") are rows of the table
// "umsValues". An append is one transaction; the two lists nothing reads back keep their
// newest `keep` rows, and what an append drops is counted in the log.
//
// Threads: any thread; the store serialises every operation on its worker.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/cache/ObjectTableStore.h"
#include "ui/diagnostics/analytics/AnalyticsRecords.h"

namespace ums {

inline constexpr char kEventArray[] = "eventArray";
inline constexpr char kClientDataArray[] = "clientDataArray";
inline constexpr char kErrorLog[] = "errorLog";
inline constexpr char kLastCrash[] = "JWUMS_LastCrash";
inline constexpr char kLastCrashException[] = "JWUMS_LastCrashException";
inline constexpr char kLastCrashDownloadUrl[] = "umslastCrashDownloadURL";
inline constexpr char kValuesTable[] = "umsValues";

class UMSArchive {
 public:
  UMSArchive(std::string path, size_t keep);
  // "<data folder>/umsagent.db".
  static std::string defaultPath();

  // False when the store could not take it (logged).
  bool appendEvent(const std::shared_ptr<Event>& event);
  bool appendClientData(const std::shared_ptr<ClientData>& data);
  bool appendErrorLog(const std::shared_ptr<ErrorLog>& log);
  std::vector<std::shared_ptr<Event>> events();
  std::vector<std::shared_ptr<ClientData>> clientData();
  std::vector<std::shared_ptr<ErrorLog>> errorLogs();

  std::optional<std::string> text(const std::string& key);
  std::optional<std::map<std::string, std::string>> dictionary(const std::string& key);
  bool setText(const std::string& key, const std::string& value);
  bool setDictionary(const std::string& key, const std::map<std::string, std::string>& value);
  // Removes the key's entry, or the whole list of a list key.
  bool remove(const std::string& key);

  const std::string& path() const { return m_store.path(); }

 private:
  bool appendCapped(const std::shared_ptr<ValueObject>& row, const char* table);
  std::shared_ptr<StoredValue> entry(const std::string& key);

  ObjectTableStore m_store;
  const size_t m_keep;
};

}  // namespace ums
