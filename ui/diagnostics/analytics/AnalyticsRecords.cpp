/*
 * Lists, for each of the four analytics record types, the properties the value-object base handles
 * it by, which are also its archive keys. A member declared in the header but left out of its list
 * here is no archive key.
 */
#include "ui/diagnostics/analytics/AnalyticsRecords.h"

namespace ums {

// The entries stand in encoding order and their names are the keys, so renaming or moving one
// changes the encoded record.
KQ_PROPERTIES(Event, KQ_PROPERTY(Event, event_id), KQ_PROPERTY(Event, label), KQ_PROPERTY(Event, time),
              KQ_PROPERTY(Event, activity), KQ_PROPERTY(Event, version), KQ_PROPERTY(Event, acc),
              KQ_PROPERTY(Event, deviceId))

KQ_PROPERTIES(ClientData, KQ_PROPERTY(ClientData, deviceId), KQ_PROPERTY(ClientData, devicename),
              KQ_PROPERTY(ClientData, language), KQ_PROPERTY(ClientData, mccmnc), KQ_PROPERTY(ClientData, modulename),
              KQ_PROPERTY(ClientData, network), KQ_PROPERTY(ClientData, os_version), KQ_PROPERTY(ClientData, platform),
              KQ_PROPERTY(ClientData, resolution), KQ_PROPERTY(ClientData, time), KQ_PROPERTY(ClientData, version),
              KQ_PROPERTY(ClientData, userid), KQ_PROPERTY(ClientData, longitude), KQ_PROPERTY(ClientData, latitude))

KQ_PROPERTIES(ErrorLog, KQ_PROPERTY(ErrorLog, activity), KQ_PROPERTY(ErrorLog, time), KQ_PROPERTY(ErrorLog, stackTrace),
              KQ_PROPERTY(ErrorLog, appkey), KQ_PROPERTY(ErrorLog, version), KQ_PROPERTY(ErrorLog, osVersion),
              KQ_PROPERTY(ErrorLog, deviceId))

KQ_PROPERTIES(StoredValue, KQ_PROPERTY(StoredValue, key), KQ_PROPERTY(StoredValue, text),
              KQ_PROPERTY(StoredValue, dictionary))

}  // namespace ums
