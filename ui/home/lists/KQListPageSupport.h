#pragma once
// What the home window's meeting lists share: the search bar of their header (picture,
// text field, clear button) that opens at 40 and closes at 0, the case-blind match of
// the search, the failure alerts kept one per kind and shown only on the home step,
// the list pictures and texts, a label of the lists' look, the reload on a notification
// and the loading shown while a list request runs. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"

class BLNetAttribute;
class KQXImageButton;

struct KQListSearchBar {
  static constexpr float kOpenHeight = 40;
  std::shared_ptr<NSTextField> textField;
  std::shared_ptr<KQXImageButton> clearBtn;

  // Builds the bar in the controller's header (height 0); the clear button sends
  // "cancelBtnAction:" to the controller, which is the field's delegate.
  void build(BLTableBoxViewController& controller, const std::shared_ptr<NSTextFieldDelegate>& delegate);
  // Empties the field and switches the header between 40 and 0.
  void toggle(BLTableBoxViewController& controller);
};

// True when `text` occurs in `name`, letter case not counted; an empty text matches.
bool KQListNameMatches(const std::string& name, const std::string& text);

// The failure alert of a list request: only on the home step (2); -899 shows the
// time-out text and is kept as reqtimeOutAlert, any other code the failure text kept as
// reqListErrAlert; no second alert of a kind while the kept one is on screen.
void KQShowListFailure(BLTableBoxViewController& controller, int64_t code, const std::string& timeOutKey,
                       const std::string& failedKey);

// Calls the list's `refresh` each time `name` is posted, while the list lives; the list
// stops observing in its destructor.
template <class List>
void KQRefreshOnNotification(List& list, const char* name, void (List::*refresh)()) {
  std::weak_ptr<List> weak = std::static_pointer_cast<List>(list.shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      list.shared_from_this(),
      [weak, refresh](NSObject&, const NSNotification&) {
        if (auto self = weak.lock()) (self.get()->*refresh)();
      },
      name, nullptr);
}

// The loading a list request shows: no text, after 1 s, with the error tips.
void KQListRequestAttribute(BLNetAttribute& attribute);

// The application step of the home window service; 0 without one.
int KQCurrentAppStep();

// A single-line label of the rows: colour, system font size, the key or text shown.
std::shared_ptr<KQLabel> KQListLabel(const char* hexColor, double fontSize, const std::string& text = "");

// Shows a room or meeting name as written: a name that happens to be a text key (a room
// called "join") must not show that key's text.
void KQListShowName(NSTextField& label, const std::shared_ptr<NSString>& name);

// The empty view of a list: a picture of `side` points with its top `top` below the
// view's top, and the key's text `gap` under it.
std::shared_ptr<NSView> KQListEmptyView(const std::shared_ptr<NSView>& root, const char* image, double side,
                                        double top, const char* textKey, double gap, double fontSize);

// "<text of InvitationCode>: <code>", the invitation code line of the rows.
std::shared_ptr<NSString> KQInviteCodeLine(const std::shared_ptr<NSMutableString>& formattedCode);

// The list rows' row view: "rowView" from the pool, or a new one without border.
std::shared_ptr<NSTableRowView> KQListRowView(NSTableView& table, const NSObject* owner);
