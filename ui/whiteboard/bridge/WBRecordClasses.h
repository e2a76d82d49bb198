#pragma once
// Which class an object takes when it crosses alone (an object added or changed on a
// page), and the conversion that fills it. Threads: any.
#include <memory>

#include "multiwhiteboard/WBGraphicsObj.h"
#include "ui/whiteboard/objects/WBGraphics.h"

// The interface object of a core record: a hand (9) arrives as a plain point-list
// object; null for a type outside 1..13 or a record whose class is not its type's.
std::shared_ptr<WBGraphicsObj> WBObjectFromRecord(const multiwhiteboard::WBGraphicsObj& record);
// A fresh core record of the object's kind (lines 1-4, planes 5-7, text 8, picture 10)
// filled from it; null for any other kind, which is not sent.
std::unique_ptr<multiwhiteboard::WBGraphicsObj> WBRecordFromObject(const WBGraphicsObj& object);
