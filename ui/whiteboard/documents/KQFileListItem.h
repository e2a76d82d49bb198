#pragma once
// The cell of a documents row: the icon and the name, which a rename edits in place.
// While the name is edited a local monitor ends the edit at a press outside the field;
// a name is kept to 30 composed characters. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"

class KQFileListItem final : public NSView, public NSTextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "FileListItem";
  static constexpr size_t kMaxNameLength = 30;
  static std::shared_ptr<KQFileListItem> initWithFrame(NSRect frame);
  explicit KQFileListItem(NSRect frame) : NSView(frame) {}
  ~KQFileListItem() override;

  // Makes the name editable with its whole text selected.
  void beginRename();
  void controlTextDidBeginEditing(const NSNotification& note) override;
  void controlTextDidChange(const NSNotification& note) override;
  void controlTextDidEndEditing(const NSNotification& note) override;
  bool isMonitoring() const { return eventMonitor != nullptr; }

  std::shared_ptr<NSImageView> imageView;
  std::shared_ptr<NSTextField> textField;
  std::string docName;
  std::string guidStr;
  std::function<void(const std::string& name)> textRename;
  Id eventMonitor;

 private:
  void Build();
  void RemoveMonitor();
};
