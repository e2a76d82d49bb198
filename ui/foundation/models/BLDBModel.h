#pragma once
// The base of the cached web-data models (rows of the per-user cache tables). The lists
// hold their row models as these and touch the plain properties below. A row class's
// stored columns are its own properties followed by isSelectedBkgd; the transients are
// never stored. The bulk operations hand the rows to the installed cache
// (UiServices::modelStore) and return at once; without one they do nothing.
// Objects: main thread. The class operations: any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/models/ValueObject.h"
#include "ui/foundation/support/ModelStore.h"

class BLDBModel : public ValueObject {
 public:
  KQ_VALUE_OBJECT(BLDBModel)
  static std::shared_ptr<BLDBModel> make() { return std::make_shared<BLDBModel>(); }

  int8_t isSelected = 0;      // picked in a list
  int8_t isSelectedBkgd = 0;  // the row is drawn with the selected background
  Id userInfo;                // the default cells show it as the row's text
  int64_t row = 0;

  // "isSelected", "row", "userInfo".
  static const std::vector<std::string>& transients();
  static bool isTransient(std::string_view name);
  // The properties stored as columns, in column order.
  std::vector<const ObjProperty*> storedProperties() const;
  // Columns the cache keeps an index on (a row class looks rows up by them).
  virtual std::vector<std::string> indexedColumns() const { return {}; }

  // "base_<signed-in user id>".
  static std::string dbTableName(const std::string& base);

  template <class Rows>
  static void clearAndSaveObjects(const Rows& rows, const std::string& table) {
    if (auto* store = installedStore()) store->clearAndSaveObjects(ToRows(rows), table);
  }
  // The table of the rows' class (its name).
  template <class Rows>
  static void saveOrUpdateObjects(const Rows& rows, const std::string& keyColumn) {
    if (rows.empty()) return;
    saveOrUpdateObjects(rows, keyColumn, rows.front()->className());
  }
  template <class Rows>
  static void saveOrUpdateObjects(const Rows& rows, const std::string& keyColumn, const std::string& table) {
    if (auto* store = installedStore()) store->saveOrUpdateObjects(ToRows(rows), keyColumn, table);
  }
  template <class Rows>
  static void updateObjects(const Rows& rows, const std::string& keyColumn, std::vector<std::string> columns,
                            const std::string& table) {
    if (auto* store = installedStore())
      store->updateObjects(ToRows(rows), keyColumn, std::move(columns), table);
  }
  // Rows of class T from the table (T's name when empty); the block gets an empty list
  // when there is no cache.
  template <class T>
  static void findByCriteria(const std::string& table, std::vector<DBCriterion> criteria, DBMatch match,
                             std::function<void(std::vector<std::shared_ptr<T>>)> completion) {
    auto* store = installedStore();
    if (!store) {
      if (completion) completion({});
      return;
    }
    DBRowMaker maker = [] {
      auto made = std::make_shared<T>();
      made->finishInit();
      return DBRow(made);
    };
    store->findByCriteria(maker, table.empty() ? std::string(T::kClassName) : table, std::move(criteria), match,
                          [completion = std::move(completion)](DBRows rows) {
                            std::vector<std::shared_ptr<T>> typed;
                            for (auto& row : rows)
                              if (auto object = std::dynamic_pointer_cast<T>(row)) typed.push_back(std::move(object));
                            if (completion) completion(std::move(typed));
                          });
  }

 private:
  static IModelStore* installedStore();
  template <class Rows>
  static DBRows ToRows(const Rows& rows) {
    DBRows out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(row);
    return out;
  }
};
