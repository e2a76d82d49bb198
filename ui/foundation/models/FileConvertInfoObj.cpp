#include "ui/foundation/models/FileConvertInfoObj.h"

#define P(member) KQ_PROPERTY(FileConvertInfoObj, member)
KQ_PROPERTIES(FileConvertInfoObj, P(guid), P(state), P(remainTime), P(fileSize), P(subFileCount), P(width),
              P(height), P(fileExtension), P(checkCode), P(queueFiles), P(fileServerAppid), P(fileUrl),
              P(serverAddr))
#undef P
