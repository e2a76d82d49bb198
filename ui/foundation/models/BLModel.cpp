#include "ui/foundation/models/BLModel.h"

#include "ui/foundation/models/KQObjectModelAdditions.h"

KQ_PROPERTIES(BLModel, KQ_PROPERTY(BLModel, isSelected), KQ_PROPERTY(BLModel, userInfo), KQ_PROPERTY(BLModel, row))

void BLModel::finishInit() { initNilPropertyData(*this); }
