#include "ui/app/models/TagRespondInfoObj.h"

KQ_PROPERTIES(TagRespondInfoObj, KQ_PROPERTY(TagRespondInfoObj, nCode), KQ_PROPERTY(TagRespondInfoObj, strMessage))
KQ_PROPERTIES(TagRespondErrorInfoObj, KQ_PROPERTY(TagRespondErrorInfoObj, curlCode),
              KQ_PROPERTY(TagRespondErrorInfoObj, errInfo))
