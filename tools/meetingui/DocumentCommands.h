#pragma once
// meetingui's commands on the member panel's documents list, as a member reaches it:
//   docswitch        clicks the member panel's documents item: "docswitch TEXT shown|hidden
//                    rows N", the item's text and the tree's visible rows
//   documents        a line per tree row: "document LEVEL KIND GUID NAME" ("-" for the
//                    unnamed root), then "documents N"
//   docmenu GUID     right-clicks the row: "docmenu GUID TITLE|TITLE", or "docmenu GUID
//                    refused" when the member may not rename or delete
//   docrename GUID NAME
//                    Rename from the row's menu, NAME typed into the row, the edit ended:
//                    "docrename GUID NAME" with the name the row kept (the reply renames it)
//   docdelete GUID ok|cancel
//                    Delete from the row's menu, the confirmation answered: "docdelete GUID
//                    sent|kept"
//   docopen GUID     selects the row and opens it as the row's double click does:
//                    "docopen GUID"
#include <string>

namespace meetingui {

// True when the verb is one of these (it has then run).
bool DocumentCommand(const std::string& verb, const std::string& rest);

}  // namespace meetingui
