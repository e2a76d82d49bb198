#include "ui/foundation/models/UpdateVersionModel.h"

#define P(member) KQ_PROPERTY(UpdateVersionModel, member)
KQ_PROPERTIES(UpdateVersionModel, P(optionalUpdate), P(title), P(version), P(desc), P(updateUrl))
#undef P
