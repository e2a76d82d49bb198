#pragma once
// A room file-list entry between the file manager's record and the interface's list
// item. The record's texts live in fixed arrays; each is read up to its terminator (or
// the array's end) and written cut where the array ends, always terminated: names 1,039
// characters, the extension 15, the URL 511, the address link 511 UTF-8 bytes cut before
// a character that would not fit. Main thread only.
#include "filetransfer/WFileListItem.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"

// The object's GUID texts are replaced, its other texts follow the text rule.
bool FileListItemToFileListItemObj(const WFILELISTITEM& item, FileListItemObj* object);
// False for a nil object or a GUID text that does not parse; the record is then untouched.
bool FileListItemObjToFileListItem(const FileListItemObj* object, WFILELISTITEM& item);
