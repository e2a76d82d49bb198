#pragma once
// A singly linked list of data pointers with a head, a tail and an iteration cursor, in
// the SDK's object style (operations as function pointers, each taking the list first).
// The list never owns the data; nodes come from List_NewNode and go back through
// List_FreeNode. The operations take no lock: a user sharing a list between threads
// brackets its operations with Lock and Unlock (the list's own lock, "list lock").
#include "media_processor/audio_device/MpcLock.h"

struct ListNode {
  ListNode* next;
  void* data;
};

// Answers 0 when data matches key.
using ListCompare = int (*)(void* data, void* key);
// Answers 0 to remove the node; may set *stop to end the walk after this node.
using ListPredicate = int (*)(void* data, void* context, int* stop);
using ListRelease = void (*)(void* context, ListNode* node);

struct _LIST {
  ListNode* head;    // null exactly when the list is empty
  ListNode* tail;
  ListNode* cursor;  // the node GetNext returns next, or null
  MpcResult (*AddTail)(_LIST* list, ListNode* node);
  MpcResult (*InsertAfterCursor)(_LIST* list, ListNode* node);
  MpcResult (*InsertBefore)(_LIST* list, ListNode* node, void* key, ListCompare cmp);
  MpcResult (*AddHead)(_LIST* list, ListNode* node);
  ListNode* (*RemoveHead)(_LIST* list);
  ListNode* (*GetFirst)(_LIST* list);  // also parks the cursor on the second node
  ListNode* (*GetNext)(_LIST* list);
  ListNode* (*PeekHead)(_LIST* list);
  ListNode* (*Find)(_LIST* list, void* data);
  MpcResult (*Remove)(_LIST* list, ListNode* node);
  ListNode* (*RemoveMatch)(_LIST* list, void* key, ListCompare cmp);
  MpcResult (*RemoveIf)(_LIST* list, void* context, ListPredicate pred, ListRelease release);
  ListNode* (*FindMatch)(_LIST* list, void* key, ListCompare cmp);
  MpcResult (*Lock)(_LIST* list);
  MpcResult (*Unlock)(_LIST* list);
  _MPC_LOCK* lock;
};

// Null when the list lock cannot be made.
_LIST* List_Create();
// Frees the list and its lock; nodes still in it are the caller's.
MpcResult List_Destroy(_LIST* list);
ListNode* List_NewNode(void* data);
MpcResult List_FreeNode(ListNode* node);
