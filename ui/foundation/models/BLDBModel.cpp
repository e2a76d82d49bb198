#include "ui/foundation/models/BLDBModel.h"

#include <algorithm>

#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiServices.h"

KQ_PROPERTIES(BLDBModel, KQ_PROPERTY(BLDBModel, isSelected), KQ_PROPERTY(BLDBModel, isSelectedBkgd),
              KQ_PROPERTY(BLDBModel, userInfo), KQ_PROPERTY(BLDBModel, row))

const std::vector<std::string>& BLDBModel::transients() {
  static const std::vector<std::string> names = {"isSelected", "row", "userInfo"};
  return names;
}

bool BLDBModel::isTransient(std::string_view name) {
  const auto& names = transients();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<const ObjProperty*> BLDBModel::storedProperties() const {
  std::vector<const ObjProperty*> stored;
  auto add = [&](ObjPropertyTable table) {
    for (const ObjProperty& property : table)
      if (!isTransient(property.name)) stored.push_back(&property);
  };
  if (propertyTable().data() != properties().data()) add(propertyTable());
  add(properties());
  return stored;
}

std::string BLDBModel::dbTableName(const std::string& base) {
  return base + "_" + std::to_string(KQTools::myUserID());
}

IModelStore* BLDBModel::installedStore() { return UiServices::modelStore(); }
