#pragma once
// The stored presence login record to the online service's login record: texts as
// UTF-8, numbers narrowed to the service's 32 bits. Any thread, each caller owning what
// it passes.
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "ui/app/front/LoginRecords.h"

// NO for a nil object (the record is then left as it was), YES otherwise.
bool PaasLoginParamObjToPaasLoginParam(const PaasLoginParamObj* object, onlinemanager::PaasLoginParam& param);
