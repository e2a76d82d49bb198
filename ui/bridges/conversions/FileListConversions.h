#pragma once
// A room file-list entry between the file manager's record and the interface's list
// item. The record's texts live in fixed arrays; each is read up to its terminator (or
// the array's end) and written cut where the array ends, always terminated: names 1,039
// characters, the extension 15, the URL 511, the address link 511 UTF-8 bytes cut before
// a character that would not fit. Main thread only.
#include "filetransfer/IFileMP2.h"
#include "filetransfer/WFileListItem.h"
#include "ui/bridges/conversions/BridgeObjects.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/WFILELISTITEMObj.h"

// The object's GUID texts are replaced, its other texts follow the text rule.
bool FileListItemToFileListItemObj(const WFILELISTITEM& item, FileListItemObj* object);
// False for a nil object or a GUID text that does not parse; the record is then untouched.
bool FileListItemObjToFileListItem(const FileListItemObj* object, WFILELISTITEM& item);

// An upload's entry: the same fields and limits as above, the numbers cut to the
// record's widths (their low 32 or 16 bits); a nil string leaves its field as it was.
// False for a nil object or a GUID text that is nil or does not parse; the record is
// then untouched.
bool WFileListItemObjToFileListItem(const WFILELISTITEMObj* object, WFILELISTITEM& item);

// A sub-file's path goes to the record cut at 256 characters; a nil object leaves the
// record as it was.
void SubFileObjToSubFileInfo(const SubFileObj* object, SubFileInfo& info);
// The record's answer into the object; a path read up to its terminator or the field's
// end, an empty or invalid one emptying the object's. False for a nil object.
bool SubFileInfoToSubFileObj(const SubFileInfo& info, SubFileObj* object);
