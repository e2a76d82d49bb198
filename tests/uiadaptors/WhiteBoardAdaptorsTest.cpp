// The whiteboard facades with their default sources over the container of this test and
// the fake kit's whiteboard and converter: the container creates the session with the
// shared notify, the kit's callbacks reach the delegate, and the last facade ends the
// session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/uiwhiteboard/WBRecordingDelegates.h"
#include "ui/whiteboard/bridge/MultiWBOperateAdaptor.h"
#include "ui/whiteboard/bridge/RemoteFileConvertAdaptor.h"

namespace whiteboardadaptors {

class WhiteBoardAdaptors : public containertest::ContainerFixture {
 protected:
  // The container is started and its components made before the white board is set up, and the
  // test is given up if the kit has no board by then.
  void SetUp() override {
    ContainerFixture::SetUp();
    Start();
    ASSERT_TRUE(m_container->CreateComponent());
    m_container->InitFileComponent();
    ASSERT_TRUE(m_container->InitWBComponent());
    ASSERT_NE(kit.WhiteBoard(), nullptr);
    // Drops the calls made during set-up, so the counts in the tests begin from here.
    kit.Trace().Clear();
  }

  // As a member it is built before SetUp runs, so the fakes are in place when the container asks
  // for its components.
  testsupport::FakeComponents kit;
};

TEST_F(WhiteBoardAdaptors, TheContainersBoardIsCreatedWithTheSharedNotifyAndEndedByTheLastFacade) {
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  auto facade = std::make_unique<MultiWBOperateAdaptor>(delegate);
  testsupport::FakeWhiteBoard* board = kit.WhiteBoard();
  ASSERT_NE(MultiWBOperateAdaptor::sharedNotify(), nullptr);
  EXPECT_EQ(board->BoundNotify(), MultiWBOperateAdaptor::sharedNotify());
  // The trace was cleared at the end of SetUp, so this one Create was brought about by making the
  // facade.
  EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.Create").size(), 1u);
  ASSERT_TRUE(board->Fire([](multiwhiteboard::IMultiWhiteBoardNotify* n) { n->OnSetCurPage(4, 2); }));
  EXPECT_EQ(delegate->Lines(), std::vector<std::string>{"OnSetCurPage(4,2)"});
  // The facade takes degrees and the board gets a code: 270 arrives as 1, while the first argument
  // passes through unchanged.
  facade->setRotateAngle(4, 270);
  EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.SetRotateAngle"),
            std::vector<std::string>{"MultiWhiteBoard.SetRotateAngle(4,1)"});
  // Counted beforehand, so the check is that the facade's end adds exactly one Destroy, whatever
  // the trace already holds.
  const size_t destroyed = kit.Trace().CallsOf("MultiWhiteBoard.Destroy").size();
  facade.reset();
  EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.Destroy").size(), destroyed + 1);
  // With the last facade gone the board must no longer point at the shared notify, although the
  // board itself lives on in the container.
  EXPECT_EQ(board->BoundNotify(), nullptr);
  // The component stays the container's.
  EXPECT_EQ(m_container->m_pWhiteBoard, static_cast<IWMultiWhiteBoard*>(board));
}

TEST_F(WhiteBoardAdaptors, TheConverterIsTheContainersWithTheSharedNotify) {
  auto delegate = std::make_shared<wbtest::RecordingConvertDelegate>();
  auto facade = std::make_unique<RemoteFileConvertAdaptor>(delegate);
  testsupport::FakeRemoteFileConvert* converter = kit.FileConvert();
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(converter->BoundNotify(), RemoteFileConvertAdaptor::sharedNotify());
  // Clears the calls from making the facade, so that the Convert and Destroy checks below cover
  // just what follows.
  kit.Trace().Clear();
  // A null parent guid does not stop the conversion: the request still goes out with the path as
  // given, and the facade answers 0.
  EXPECT_EQ(facade->convertWithParentGuid(nullptr, NSString::from("/tmp/plan.pptx").get()), 0);
  EXPECT_EQ(kit.Trace().CallsOf("RemoteFileConvert.Convert"),
            std::vector<std::string>{"RemoteFileConvert.Convert(36FC4D85,/tmp/plan.pptx,1,jpg,320)"});
  ASSERT_TRUE(converter->Fire([](IRemoteFileConvertNotify* n) { n->OnFileUploadState(3, 10, 4, 1); }));
  EXPECT_EQ(delegate->Lines(), std::vector<std::string>{"OnFileUploadState(3,10,4,1)"});
  EXPECT_EQ(facade->destory(), 0);
  // The facade was already ended by the explicit call above. The single Destroy in the trace shows
  // that releasing it afterwards does not end the converter a second time.
  facade.reset();
  EXPECT_EQ(kit.Trace().CallsOf("RemoteFileConvert.Destroy").size(), 1u);
}

}  // namespace whiteboardadaptors
