/*
 * Lists the entry's fields in the property table that the base class walks to describe it.
 */
#include "ui/foundation/models/WFILELISTITEMObj.h"

#define P(member) KQ_PROPERTY(WFILELISTITEMObj, member)
KQ_PROPERTIES(WFILELISTITEMObj, P(guidFile), P(guidParent), P(fileDisplayName), P(fileName), P(fileExName),
              P(fileSize), P(checkCode), P(creatorID), P(fileType), P(fileWidth), P(fileHeight), P(subFileCount),
              P(fileUrl), P(fileServerAppID), P(fileServerAddrLink))
#undef P
