// The log-upload window over the stand-in upload tool, scripted to succeed, fail or
// hold its answer: one upload for quick repeated commands, a new one after a failure,
// texts that follow a language change during an upload, and an answer from another
// thread that reaches the window only on the main queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/DiagnosticsStandIn.h"
#include "tests/uimenu/MenuFixture.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/app/menu/UploadLogWindowController.h"
#include "ui/foundation/windows/TitleBarWindows.h"

namespace menutest {
namespace {

using Script = testsupport::DiagnosticsStandIn::UploadScript;

// What the window shows: icon, message key, OK shown, uploading.
struct Shown {
  std::string icon, key;
  bool ok;
  bool uploading;
  bool operator==(const Shown&) const = default;
};

class UploadLogWindow : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    tool.Install();
    menu = KQMainMenuController::make();
    menu->initAction();
    menu->languageChanged();
    upload = menu->uploadLogWindowController;
  }
  void TearDown() override {
    tool.JoinReplies();
    NSRunLoop::runUntilIdle();
    if (upload->isWindowLoaded()) upload->close();
    MenuFixture::TearDown();
  }
  Shown Now() { return {upload->iconName(), upload->messageKey(), !upload->okBtn()->isHidden(), upload->isUploading()}; }

  testsupport::DiagnosticsStandIn tool;
  std::shared_ptr<KQMainMenuController> menu;
  std::shared_ptr<UploadLogWindowController> upload;
};

const Shown kUploading{"image_loading", "UploadingOperationLog", false, true};
const Shown kDone{"icon_complete", "LogUploadSuccessfully", true, false};
const Shown kFailed{"icon_warning", "uploadFail", true, false};

TEST_F(UploadLogWindow, TwoQuickCommandsStartOneUploadAndItsAnswerShows) {
  struct Case {
    const char* name;
    bool ok;
    Shown after;
  } cases[] = {{"success", true, kDone}, {"failure", false, kFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tool.ScriptUpload(Script::kHold);
    const size_t before = tool.UploadCount();
    menu->onUploadLog();
    menu->onUploadLog();
    EXPECT_EQ(tool.UploadCount(), before + 1);
    EXPECT_TRUE(upload->window()->isVisible());
    EXPECT_EQ(Now(), kUploading);
    // Closing the window does not stop the upload; reopening shows it still running.
    upload->close();
    menu->onUploadLog();
    EXPECT_EQ(tool.UploadCount(), before + 1);
    EXPECT_EQ(Now(), kUploading);
    tool.FinishUploads(c.ok, false);
    EXPECT_EQ(Now(), kUploading) << "the answer waits for the main queue";
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(Now(), c.after);
  }
}

TEST_F(UploadLogWindow, AFailureFollowedByANewCommandStartsAgain) {
  tool.ScriptUpload(Script::kFail);
  menu->onUploadLog();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Now(), kFailed);
  tool.ScriptUpload(Script::kHold);
  menu->onUploadLog();
  EXPECT_EQ(tool.UploadCount(), 2u);
  EXPECT_EQ(Now(), kUploading);
  tool.FinishUploads(true, false);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Now(), kDone);
  // OK closes the window.
  upload->okBtn()->performClick();
  EXPECT_FALSE(upload->window()->isVisible());
}

TEST_F(UploadLogWindow, ALanguageChangeDuringAnUploadRetitlesAndRereads) {
  tool.ScriptUpload(Script::kHold);
  menu->onUploadLog();
  auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(upload->window());
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->titlebarView()->titleText(), Text("MainTitle"));
  EXPECT_EQ(upload->messageLab()->stringValue(), "Uploading the logs…");
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(titled->titlebarView()->titleText(), "Corvalink 会议");
  EXPECT_EQ(upload->messageLab()->stringValue(), "正在上传日志…");
  EXPECT_EQ(upload->okBtn()->titleLab()->stringValue(), "确定");
  tool.FinishUploads(false, false);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(upload->messageLab()->stringValue(), "日志上传失败。");
}

TEST_F(UploadLogWindow, AnAnswerFromAnotherThreadReachesTheWindowOnTheMainQueue) {
  tool.ScriptUpload(Script::kHold);
  menu->onUploadLog();
  tool.FinishUploads(true, true);
  tool.JoinReplies();
  // The tool's thread has answered; the window has not been touched off the main thread.
  EXPECT_EQ(Now(), kUploading);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Now(), kDone);
}

TEST_F(UploadLogWindow, AnAnswerAfterTheWindowWentIsDropped) {
  tool.ScriptUpload(Script::kHold);
  menu->onUploadLog();
  std::weak_ptr<UploadLogWindowController> weak = upload;
  upload->close();
  upload.reset();
  menu->uploadLogWindowController.reset();
  EXPECT_TRUE(weak.expired()) << "the tool's completion holds the window weakly";
  tool.FinishUploads(true, true);
  tool.JoinReplies();
  NSRunLoop::runUntilIdle();
  upload = UploadLogWindowController::make();
}

}  // namespace
}  // namespace menutest
