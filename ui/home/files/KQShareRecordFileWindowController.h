#pragma once
// The window of one recording's share: the front server's share page (fileShare) fills
// its content area, titled by "Share" in the interface language. showKQWindow centres
// it and runs it as the application's modal window, returning when the share ends.
// However the window closes (the user, the page leaving after a load failure), the
// modal run ends and kNotificationFileShareFinish is posted, once; a share ended by its
// owner (finishShare) posts nothing. The window is built in code. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "ui/foundation/windows/KQWindowController.h"

class KQShareRecordFileWebVC;

class KQShareRecordFileWindowController : public KQWindowController {
 public:
  static constexpr NSSize kContentSize{640, 520};
  ~KQShareRecordFileWindowController() override;

  const std::string& fileName() const { return m_fileName; }
  void setFileName(const std::string& name) { m_fileName = name; }
  int64_t rescID() const { return m_rescID; }
  void setRescID(int64_t id) { m_rescID = id; }
  // The content area; the page's view fills it.
  std::shared_ptr<NSView> view() const { return m_view.lock(); }
  // Made on first use with the current file name and id.
  std::shared_ptr<KQShareRecordFileWebVC> shareWebVC();

  void languageChanged() override;
  // Runs modally until the share ends; what the modal run answered is modalResponse.
  void showKQWindow();
  long modalResponse() const { return m_modalResponse; }
  void closeWindow();
  // Ends the modal run with the code; the window's closing then posts nothing.
  void finishShare(long code);
  // The window's delegate asks before the user closes it.
  bool windowShouldClose();
  void windowWillClose();

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  void EndFromWindow();
  // The page's messages stop with its share; the web view then no longer holds the page.
  void DetachPage();

  std::string m_fileName;
  int64_t m_rescID = 0;
  std::weak_ptr<NSView> m_view;
  std::shared_ptr<NSView> m_content;
  std::shared_ptr<KQShareRecordFileWebVC> m_shareWebVC;
  std::shared_ptr<NSWindowDelegate> m_windowDelegate;
  long m_modalResponse = 0;
  bool m_ended = false;
};
