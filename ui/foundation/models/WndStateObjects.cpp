/*
 * Copies and compares the state of the room's windows, from single data blocks up to the whole
 * layout. Copying a whole state writes into the target's existing sub-objects instead of replacing
 * them, while lists are replaced by new arrays that share their elements. Comparison follows the
 * same structure, but the classes differ in how they treat missing sub-objects and whether list
 * elements match by value or by identity.
 */
#include "ui/foundation/models/WndStateObjects.h"

namespace {

// The same number of elements, each pair equal (by value, or by identity).
bool SameItems(const NSMutableArray* a, const NSMutableArray* b, bool byIdentity) {
  // Two null lists are equal, but a null list and an empty one are not.
  if (!a || !b) return a == b;
  if (a->count() != b->count()) return false;
  for (size_t i = 0; i < a->count(); ++i) {
    const Id& x = a->objectAtIndex(i);
    const Id& y = b->objectAtIndex(i);
    // By identity, two null elements match; by value, a null element matches nothing, not even
    // another null.
    if (byIdentity ? x != y : !(x && x->isEqual(y.get()))) return false;
  }
  return true;
}

// A shallow copy: adding to or removing from one array leaves the other alone, but the elements
// are shared. A null source gives an empty array, not null.
std::shared_ptr<NSMutableArray> ArrayCopy(const std::shared_ptr<NSMutableArray>& from) {
  return std::make_shared<NSMutableArray>(from ? from->items() : std::vector<Id>{});
}

}  // namespace

// pollStateID is not carried over; the target keeps its own.
void DataBlockObj::copy(const DataBlockObj& from) {
  pos = from.pos;
  dataType = from.dataType;
  dataID = from.dataID;
  userData = from.userData;
}

// Compares exactly the fields that copy carries, so blocks that differ only in pollStateID count
// as equal.
bool DataBlockObj::isEqualTo(const DataBlockObj& other) const {
  return pos == other.pos && dataType == other.dataType && dataID == other.dataID && userData == other.userData;
}

void FullAreaObj::copy(const FullAreaObj& from) {
  style = from.style;
  userData = from.userData;
  idSet = ArrayCopy(from.idSet);
}

// The set is compared in order, element by element, so the same values in another order are
// unequal.
bool FullAreaObj::isEqualTo(const FullAreaObj& other) const {
  return style == other.style && userData == other.userData && SameItems(idSet.get(), other.idSet.get(), false);
}

// The new list holds the same block objects as the source, so changing a block through one area
// shows in the other.
void AreaDataObj::copy(const AreaDataObj& from) {
  id = from.id;
  screenID = from.screenID;
  style = from.style;
  userData = from.userData;
  dataBlockList = ArrayCopy(from.dataBlockList);
}

// Blocks match by identity, which a copied list satisfies because it shares them. Separately made
// blocks with the same contents make the areas unequal.
bool AreaDataObj::isEqualTo(const AreaDataObj& other) const {
  return id == other.id && screenID == other.screenID && style == other.style && userData == other.userData &&
         SameItems(dataBlockList.get(), other.dataBlockList.get(), true);
}

std::shared_ptr<AreaDataObj> AreaDataObj::newCopy(const AreaDataObj& from) {
  auto out = std::make_shared<AreaDataObj>();
  out->copy(from);
  return out;
}

// The sub-objects must already exist when this body runs, since it dereferences them unchecked. It
// gives the tab and split areas distinct ids, 1 and 2.
RoomWndStateObj::RoomWndStateObj() {
  tabArea->id = 1;
  tabArea->style = 1;
  splitArea->id = 2;
  splitArea->style = 2;
  fullDataBlock->dataType = 6;
}

// The sub-objects are filled in place, so pointers held to the target's areas stay valid and see
// the new values.
void RoomWndStateObj::copy(const RoomWndStateObj& from) {
  screenID = from.screenID;
  layoutMode = from.layoutMode;
  // A missing sub-object on either side copies nothing, as a message to nil does.
  if (fullArea && from.fullArea) fullArea->copy(*from.fullArea);
  if (tabArea && from.tabArea) tabArea->copy(*from.tabArea);
  if (splitArea && from.splitArea) splitArea->copy(*from.splitArea);
  if (fullDataBlock && from.fullDataBlock) fullDataBlock->copy(*from.fullDataBlock);
}

namespace {
template <class T>
bool SubEqual(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  // A sub-object missing on either side, or on both, makes the states unequal; a state lacking one
  // is not equal even to itself.
  return a && b && a->isEqualTo(*b);
}
}  // namespace

bool RoomWndStateObj::isEqualTo(const RoomWndStateObj& other) const {
  return screenID == other.screenID && layoutMode == other.layoutMode && SubEqual(fullArea, other.fullArea) &&
         SubEqual(tabArea, other.tabArea) && SubEqual(splitArea, other.splitArea) &&
         SubEqual(fullDataBlock, other.fullDataBlock);
}

// Only the set's contents decide; the area's style is not consulted, and a missing area or set
// counts as none.
bool RoomWndStateObj::IsHaveFullArea() const { return fullArea && fullArea->idSet && fullArea->idSet->count() > 0; }

void RoomWndStateObj::GetFullType(int32_t&, int32_t&) const {}

void RoomWndStateObj::FormatFullType(int32_t, int32_t) {}

// Here the argument is the target, the reverse of the copy methods above. If either side lacks
// fullVideoMedia, the target's media is left as it was.
void RoomWndStateObj1::copyTo(RoomWndStateObj1& to) const {
  to.bMode = bMode;
  to.bFull = bFull;
  to.bDataActive = bDataActive;
  to.bVideoRelayID = bVideoRelayID;
  if (fullVideoMedia && to.fullVideoMedia) {
    to.fullVideoMedia->bMediaID = fullVideoMedia->bMediaID;
    to.fullVideoMedia->dwUserID = fullVideoMedia->dwUserID;
  }
}

bool RoomWndStateObj1::isEqualTo(const RoomWndStateObj1& other) const {
  if (bMode != other.bMode || bFull != other.bFull || bDataActive != other.bDataActive ||
      bVideoRelayID != other.bVideoRelayID)
    return false;
  // At least one pointer is null here, so the comparison is true only when both are. Unlike in
  // RoomWndStateObj, two missing sub-objects count as equal.
  if (!fullVideoMedia || !other.fullVideoMedia) return fullVideoMedia == other.fullVideoMedia;
  return fullVideoMedia->bMediaID == other.fullVideoMedia->bMediaID &&
         fullVideoMedia->dwUserID == other.fullVideoMedia->dwUserID;
}

#define P(member) KQ_PROPERTY(DataBlockObj, member)
// pollStateID is listed here although copy and isEqualTo pass over it, so it still appears in
// descriptions.
KQ_PROPERTIES(DataBlockObj, P(pos), P(dataType), P(dataID), P(userData), P(pollStateID))
#undef P

#define P(member) KQ_PROPERTY(FullAreaObj, member)
KQ_PROPERTIES(FullAreaObj, P(style), P(userData), P(idSet))
#undef P

#define P(member) KQ_PROPERTY(AreaDataObj, member)
KQ_PROPERTIES(AreaDataObj, P(id), P(screenID), P(style), P(userData), P(dataBlockList))
#undef P

#define P(member) KQ_PROPERTY(RoomWndStateObj, member)
KQ_PROPERTIES(RoomWndStateObj, P(screenID), P(layoutMode), P(fullArea), P(tabArea), P(splitArea), P(fullDataBlock))
#undef P

#define P(member) KQ_PROPERTY(VideoPollingStateObj, member)
KQ_PROPERTIES(VideoPollingStateObj, P(id), P(operate), P(screen), P(position), P(interval), P(current_user),
              P(next_user), P(mediaID))
#undef P

#define P(member) KQ_PROPERTY(RecordMediaItemObj, member)
KQ_PROPERTIES(RecordMediaItemObj, P(dwUserID), P(bMediaID))
#undef P

#define P(member) KQ_PROPERTY(RoomWndStateObj1, member)
KQ_PROPERTIES(RoomWndStateObj1, P(bMode), P(bFull), P(bDataActive), P(bVideoRelayID), P(fullVideoMedia))
#undef P

#define P(member) KQ_PROPERTY(RecordVideoItemPosObj, member)
KQ_PROPERTIES(RecordVideoItemPosObj, P(dwUserID), P(bMediaID), P(bPos))
#undef P
