#pragma once
// The local cache of list rows (BLDBModel classes), as the foundation asks it of the
// application, which installs the real one (UiServices::setModelStore). Rows are value
// objects whose stored columns are their non-transient properties. A criterion names a
// column, one of a fixed set of operators and a value that is always bound: no SQL text
// comes from a caller. Writes queued here run later, in order, one call as one
// transaction; reads complete on the main queue.
// Threads: any.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

class ValueObject;

enum class DBOperator { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kContains };

// kContains: the column holds the value as text, matched literally (no wildcard).
struct DBCriterion {
  std::string column;
  DBOperator op = DBOperator::kEqual;
  Id value;
};

// All criteria must hold (kAll) or any one (kAny).
enum class DBMatch { kAll, kAny };

using DBRow = std::shared_ptr<ValueObject>;
using DBRows = std::vector<DBRow>;
using DBRowMaker = DBRow (*)();
using DBRowsBlock = std::function<void(DBRows rows)>;

class IModelStore {
 public:
  virtual ~IModelStore() = default;
  virtual void clearAndSaveObjects(DBRows rows, const std::string& table) = 0;
  virtual void saveOrUpdateObjects(DBRows rows, const std::string& keyColumn, const std::string& table) = 0;
  virtual void updateObjects(DBRows rows, const std::string& keyColumn, std::vector<std::string> columns,
                             const std::string& table) = 0;
  // The rows of the table that match, made by the maker; an empty list when none match
  // or the read fails. The block runs on the main queue.
  virtual void findByCriteria(DBRowMaker maker, const std::string& table, std::vector<DBCriterion> criteria,
                              DBMatch match, DBRowsBlock completion) = 0;
};
