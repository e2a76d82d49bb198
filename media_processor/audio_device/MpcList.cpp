/*
 * Implements the list operations as file-local functions that List_Create installs in a new list's
 * function pointers, so callers reach them through the record. Insertions and removals keep head,
 * tail and cursor consistent: an empty list goes through AddToEmpty, and the removals share
 * Unlink. A walk starts with ListGetFirst and goes on with ListGetNext, and its position lives in
 * the list itself, so one list supports one walk at a time. ListRemoveHead restarts that walk.
 */
#include "media_processor/audio_device/MpcList.h"

#include <cstdio>
#include <new>

namespace {

// InsertAfterCursor and Remove answer -1 for a null argument.
constexpr MpcResult kListNullArgument = static_cast<MpcResult>(-1);

// The cursor is set too, so ListGetNext returns this node even without a ListGetFirst before it.
void AddToEmpty(_LIST* list, ListNode* node) {
  node->next = nullptr;
  list->head = list->tail = list->cursor = node;
}

MpcResult ListAddTail(_LIST* list, ListNode* node) {
  if (!list || !node) return MPC_E_POINTER;
  if (!list->head) {
    AddToEmpty(list, node);
    return MPC_S_OK;
  }
  // The cursor stays as it is: a walk that has already run off the end does not see the new node
  // until ListGetFirst restarts it.
  node->next = nullptr;
  list->tail->next = node;
  list->tail = node;
  return MPC_S_OK;
}

MpcResult ListInsertAfterCursor(_LIST* list, ListNode* node) {
  // The null-argument code is 0xFFFFFFFF, which has the top bit set, so MpcFailed reports it like
  // the other failures.
  if (!list || !node) return kListNullArgument;
  if (!list->head) {
    AddToEmpty(list, node);
    return MPC_S_OK;
  }
  // A finished walk has no cursor, and the node then goes to the tail. Otherwise it lands behind
  // the node due next: in A B C after ListGetFirst the cursor is on B, and inserting X gives A B X
  // C.
  if (!list->cursor) return ListAddTail(list, node);
  node->next = list->cursor->next;
  list->cursor->next = node;
  if (list->tail == list->cursor) list->tail = node;
  return MPC_S_OK;
}

MpcResult ListInsertBefore(_LIST* list, ListNode* node, void* key, ListCompare cmp) {
  if (!list || !node || !key || !cmp) return MPC_E_FAIL;
  ListNode* before = nullptr;
  ListNode* at = list->head;
  while (at && cmp(at->data, key) != 0) {
    before = at;
    at = at->next;
  }
  // With no match, or in an empty list, nothing is linked and the node stays with the caller.
  if (!at) return MPC_E_FAIL;
  node->next = at;
  if (before) {
    before->next = node;
  } else {
    list->head = node;
  }
  return MPC_S_OK;
}

MpcResult ListAddHead(_LIST* list, ListNode* node) {
  if (!list || !node) return MPC_E_POINTER;
  if (!list->head) {
    AddToEmpty(list, node);
    return MPC_S_OK;
  }
  node->next = list->head;
  list->head = node;
  return MPC_S_OK;
}

ListNode* ListGetFirst(_LIST* list) {
  if (!list || !list->head) return nullptr;
  list->cursor = list->head->next;
  return list->head;
}

ListNode* ListGetNext(_LIST* list) {
  if (!list || !list->cursor) return nullptr;
  ListNode* node = list->cursor;
  list->cursor = node->next;
  return node;
}

ListNode* ListPeekHead(_LIST* list) { return list ? list->head : nullptr; }

ListNode* ListFind(_LIST* list, void* data) {
  if (!list) return nullptr;
  for (ListNode* at = list->head; at; at = at->next) {
    if (at->data == data) return at;
  }
  return nullptr;
}

ListNode* ListFindMatch(_LIST* list, void* key, ListCompare cmp) {
  if (!list || !cmp) return nullptr;
  for (ListNode* at = list->head; at; at = at->next) {
    if (cmp(at->data, key) == 0) return at;
  }
  return nullptr;
}

// Links node (whose predecessor is before, null for the head) out of the list and
// fixes head, tail and cursor; node->next is left as it was.
void Unlink(_LIST* list, ListNode* before, ListNode* node) {
  // Without a predecessor the node is the head, so the tail changes only if the list becomes
  // empty.
  if (!before) {
    list->head = node->next;
    if (!list->head) list->tail = nullptr;
    if (list->cursor == node) list->cursor = list->head;
    return;
  }
  before->next = node->next;
  if (list->tail == node) list->tail = before;
  if (list->cursor == node) list->cursor = before;
}

// Finding the predecessor takes a walk from the head, so the cost grows with the node's position.
// A node that is not in the list gives MPC_E_FAIL and changes nothing.
MpcResult ListRemove(_LIST* list, ListNode* node) {
  if (!list || !node) return kListNullArgument;
  ListNode* before = nullptr;
  if (list->head != node) {
    before = list->head;
    while (before && before->next != node) before = before->next;
    if (!before) return MPC_E_FAIL;
  }
  Unlink(list, before, node);
  // A removed node must not lead back into the list.
  node->next = nullptr;
  return MPC_S_OK;
}

// ListGetFirst parks the cursor on the second node, which is the new head once the first is gone;
// with a single node the cursor ends up null.
ListNode* ListRemoveHead(_LIST* list) {
  ListNode* node = ListGetFirst(list);
  if (node) ListRemove(list, node);
  return node;
}

ListNode* ListRemoveMatch(_LIST* list, void* key, ListCompare cmp) {
  if (!list || !key || !cmp) return nullptr;
  ListNode* before = nullptr;
  for (ListNode* at = list->head; at; before = at, at = at->next) {
    if (cmp(at->data, key) == 0) {
      Unlink(list, before, at);
      return at;
    }
  }
  return nullptr;
}

MpcResult ListRemoveIf(_LIST* list, void* context, ListPredicate pred, ListRelease release) {
  if (!list || !pred || !release) return MPC_E_FAIL;
  ListNode* before = nullptr;
  ListNode* at = list->head;
  while (at) {
    int stop = 0;
    // The successor is read first because release may free the node.
    ListNode* next = at->next;
    if (pred(at->data, context, &stop) != 0) {
      before = at;
    } else {
      Unlink(list, before, at);
      release(context, at);
    }
    // The stop flag is looked at after the removal, so the node that raised it is still removed
    // when its answer was 0.
    if (stop) break;
    at = next;
  }
  return MPC_S_OK;
}

MpcResult ListLock(_LIST* list) {
  if (!list || !list->lock) return MPC_E_POINTER;
  return list->lock->lock(list->lock);
}

MpcResult ListUnlock(_LIST* list) {
  if (!list || !list->lock) return MPC_E_POINTER;
  return list->lock->unlock(list->lock);
}

}  // namespace

_LIST* List_Create() {
  // The empty braces zero the record, which makes head, tail and cursor null, the state of an
  // empty list.
  _LIST* list = new (std::nothrow) _LIST{};
  _MPC_LOCK* lock = new (std::nothrow) _MPC_LOCK;
  if (!list || !lock || MpcFailed(MpcLock_Construct(lock, "list lock", lock))) {
    delete lock;
    delete list;
    printf("Construct list lock failed\n");
    return nullptr;
  }
  list->AddTail = ListAddTail;
  list->InsertAfterCursor = ListInsertAfterCursor;
  list->InsertBefore = ListInsertBefore;
  list->AddHead = ListAddHead;
  list->RemoveHead = ListRemoveHead;
  list->GetFirst = ListGetFirst;
  list->GetNext = ListGetNext;
  list->PeekHead = ListPeekHead;
  list->Find = ListFind;
  list->Remove = ListRemove;
  list->RemoveMatch = ListRemoveMatch;
  list->RemoveIf = ListRemoveIf;
  list->FindMatch = ListFindMatch;
  list->Lock = ListLock;
  list->Unlock = ListUnlock;
  list->lock = lock;
  return list;
}

// The list lock must not be held or waited for here, since its mutex is destroyed with the list.
MpcResult List_Destroy(_LIST* list) {
  if (!list) return MPC_E_POINTER;
  MpcLock_Destroy(list->lock);
  delete list->lock;
  delete list;
  return MPC_S_OK;
}

// Null when memory runs out; ListAddTail and ListAddHead turn that null into MPC_E_POINTER.
ListNode* List_NewNode(void* data) { return new (std::nothrow) ListNode{nullptr, data}; }

// The node is not unlinked and its data is not freed, so it has to be removed from its list first.
MpcResult List_FreeNode(ListNode* node) {
  delete node;
  return MPC_S_OK;
}
