// The engine adaptors over the kit's whiteboard and converter: each core slot reaches its
// own delegate message, the operations go to the core converted, and without a component
// or a delegate nothing happens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "multiwhiteboard/WBData.h"
#include "tests/support/FakeComponents.h"
#include "tests/uiwhiteboard/WBRecordingDelegates.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/whiteboard/bridge/CMultiWBNotifyAdaptor.h"
#include "ui/whiteboard/bridge/CRemoteFileNotifyAdaptor.h"
#include "ui/whiteboard/bridge/MultiWBOperateAdaptor.h"
#include "ui/whiteboard/bridge/RemoteFileConvertAdaptor.h"

namespace wbadaptors {

using multiwhiteboard::IMultiWhiteBoardNotify;
// The text form has eleven comma-separated fields in lower-case hex, padded with zeros: eight
// digits, twice four, then eight bytes of two digits, so the byte 1 is written 01.
constexpr GUID kFile = {0x0A0B0C0D, 0x1112, 0x1314, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr const char* kFileText = "0a0b0c0d,1112,1314,01,02,03,04,05,06,07,08";

// A whiteboard component as the container hands it over: created with the notify.
struct KitBoard {
  // The board holds a pointer to the trace, so the trace is declared first and destroyed last.
  // Tests declare the kit before the facade; the facade then goes first, and the Destroy it sends
  // in its destructor still finds both alive. The source captures this, so the kit must not be
  // moved after handing it out.
  testsupport::ComponentTrace trace;
  testsupport::FakeWhiteBoard board;
  KitBoard() { board.SetTrace(&trace); }
  MultiWBOperateAdaptor::Source Source() {
    return [this](IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
      board.Create(2, GUID{}, 5001, 0, 13, "TCP:127.0.0.1:1;", L"/tmp/", notify);
      return &board;
    };
  }
};

TEST(WBNotifySlots, EachOfTheThirtyTwoSlotsReachesItsOwnMessage) {
  KitBoard kit;
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  MultiWBOperateAdaptor facade(delegate, kit.Source());
  // Constructing the facade already ran the source, which bound the notify. The calls below
  // therefore take the path the component itself uses, not a direct call on the adaptor.
  IMultiWhiteBoardNotify* notify = kit.board.BoundNotify();
  ASSERT_NE(notify, nullptr);
  multiwhiteboard::WB_DATA data;
  data.m_name = "Board A";
  multiwhiteboard::WBPictureGraphics page;
  page.m_file_name = "page3.jpg";
  multiwhiteboard::WBRectGraphics rect;
  auto unknown = std::make_unique<multiwhiteboard::WBLineGraphics>();
  // The class is a real line, but the type field says 14. The empty message in its row shows that
  // the field counts here, and that a type nobody knows is dropped rather than passed on as null.
  unknown->m_obj_type = 14;
  // The id is not known beforehand, so the expected text is built from the record.
  const std::string r = std::to_string(rect.m_id);
  // One row per slot, followed by two rows for edge cases. In the colour rows the low byte of the
  // number is red: 0x000000FF becomes 255/0/0 and 0x00FF0000 becomes 0/0/255. The delegate gets
  // the table's colour first and the call's own second; with index 9 there is no table entry, so
  // both are the same.
  struct Slot {
    std::function<void(IMultiWhiteBoardNotify*)> call;
    std::string message;  // empty: no message
  } slots[] = {
      {[](auto* n) { n->OnConnectFail(); }, "OnConnectFail()"},
      {[](auto* n) { n->OnLoginRep(3); }, "OnLoginRep(3)"},
      {[](auto* n) { n->OnLogout(1); }, "OnLogout(1)"},
      {[](auto* n) { n->OnGetDocRep(); }, "OnGetDocRep()"},
      {[](auto* n) { n->OnCloseAllWB(); }, "OnCloseAllWB()"},
      {[](auto* n) { n->OnAddWB(7, 5001, 2, "白板 1", 1); }, "OnAddWB(7,5001,2,白板 1,1)"},
      {[&](auto* n) { n->OnInitWB(7, &data); }, "OnInitWB(7,Board A)"},
      {[](auto* n) { n->OnWBReady(7); }, "OnWBReady(7)"},
      {[](auto* n) { n->OnActiveWB(7); }, "OnActiveWB(7)"},
      {[](auto* n) { n->OnCloseWB(7); }, "OnCloseWB(7)"},
      {[](auto* n) { n->OnSetTotalPage(7, 12); }, "OnSetTotalPage(7,12)"},
      {[](auto* n) { n->OnSetScrollPosition(7, {-5, 40}); }, "OnSetScrollPosition(7,-5:40)"},
      {[](auto* n) { n->OnSetWBBkColor(7, 1, 0x000000FF); }, "OnSetWBBkColor(7,230/250/235,255/0/0)"},
      {[](auto* n) { n->OnSetCurZoom(7, 3); }, "OnSetCurZoom(7,3)"},
      {[](auto* n) { n->OnSetRotateAngle(7, 90); }, "OnSetRotateAngle(7,90)"},
      {[](auto* n) { n->OnSetCurPage(7, 2); }, "OnSetCurPage(7,2)"},
      {[](auto* n) { n->OnMessage(7, 2, "hello"); }, "OnMessage(7,2,hello)"},
      {[](auto* n) { n->OnAction(7, "act"); }, "OnAction(7,act)"},
      {[](auto* n) { n->OnSetIndicator(7, {3, 4}); }, "OnSetIndicator(7,3:4)"},
      {[](auto* n) { n->OnWillRecvFile(7, &kFile); }, std::string("OnWillRecvFile(7,") + kFileText + ")"},
      {[](auto* n) { n->OnRecvFileProgress(7, &kFile, 40); }, std::string("OnRecvFileProgress(7,") + kFileText + ",40)"},
      {[&](auto* n) { n->OnRecvSubFileComplete(7, &kFile, 3, &page); },
       std::string("OnRecvSubFileComplete(7,") + kFileText + ",3,page3.jpg)"},
      {[](auto* n) { n->OnRecvFileComplete(7, &kFile); }, std::string("OnRecvFileComplete(7,") + kFileText + ")"},
      {[](auto* n) { n->OnStopRecvFile(7, &kFile); }, std::string("OnStopRecvFile(7,") + kFileText + ")"},
      {[](auto* n) { n->OnCanSendFile(7, &kFile); }, std::string("OnCanSendFile(7,") + kFileText + ")"},
      {[](auto* n) { n->OnSendFileProgress(7, &kFile, 60); }, std::string("OnSendFileProgress(7,") + kFileText + ",60)"},
      {[](auto* n) { n->OnSendFileComplete(7, &kFile); }, std::string("OnSendFileComplete(7,") + kFileText + ")"},
      {[](auto* n) { n->OnWBFileConvertProgress(7, 80); }, "OnWBFileConvertProgress(7,80)"},
      {[](auto* n) { n->OnWBFileConvertComplete(7); }, "OnWBFileConvertComplete(7)"},
      {[&](auto* n) { n->OnAddWBObject(7, 1, &rect); }, "OnAddWBObject(7,1,5:" + r + ")"},
      {[&](auto* n) { n->OnModifyWBObject(7, 1, &rect); }, "OnModifyWBObject(7,1,5:" + r + ")"},
      {[](auto* n) { n->OnRemoveWBObject(7, 1, 99); }, "OnRemoveWBObject(7,1,99)"},
      // A record of no known type reaches no one; a background index past the table
      // gives the call's own colour first.
      {[&](auto* n) { n->OnAddWBObject(7, 1, unknown.get()); }, ""},
      {[](auto* n) { n->OnSetWBBkColor(7, 9, 0x00FF0000); }, "OnSetWBBkColor(7,0/0/255,0/0/255)"},
  };
  std::vector<std::string> expected;
  for (const Slot& slot : slots) {
    ASSERT_TRUE(kit.board.Fire(slot.call));
    // A row without a message adds nothing to the expected list. As the two lists are compared
    // whole and in order, a slot that reached a second message or the wrong one would also fail.
    if (!slot.message.empty()) expected.push_back(slot.message);
  }
  EXPECT_EQ(delegate->Lines(), expected);
  ASSERT_NE(delegate->picture, nullptr);
  // The page record was given a file name but no guid in this test, so the guid on the delivered
  // picture has to come from the file argument of the slot.
  EXPECT_EQ(delegate->picture->m_file_guid->utf8(), kFileText);
}

TEST(WBNotifySlots, TheThreeConverterSlotsReachTheirOwnMessages) {
  testsupport::ComponentTrace trace;
  testsupport::FakeRemoteFileConvert converter;
  converter.SetTrace(&trace);
  auto delegate = std::make_shared<wbtest::RecordingConvertDelegate>();
  RemoteFileConvertAdaptor facade(delegate, {[] { return true; }, [&](IRemoteFileConvertNotify* n) {
                                               converter.Create(n);
                                               return &converter;
                                             }});
  // The converter passes a pointer to a whole record. The delegate's line has just the guid as
  // text and the status, so those are the two fields checked here.
  FileConvertInfo info;
  info.guid = kFile;
  info.dwConvertStatus = 1;
  ASSERT_TRUE(converter.Fire([](auto* n) { n->OnFileUploadState(4, 1000, 250, 1); }));
  ASSERT_TRUE(converter.Fire([&](auto* n) { n->OnFileConvertState(4, &info); }));
  ASSERT_TRUE(converter.Fire([](auto* n) { n->OnFileSaveState(4, &kFile, 0); }));
  EXPECT_EQ(delegate->Lines(), (std::vector<std::string>{"OnFileUploadState(4,1000,250,1)",
                                                         std::string("OnFileConvertState(4,") + kFileText + ",1)",
                                                         std::string("OnFileSaveState(4,") + kFileText + ",0)"}));
}

TEST(WBAdaptors, WithoutAComponentEveryOperationAnswersItsNothing) {
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  MultiWBOperateAdaptor facade(delegate, [](IMultiWhiteBoardNotify*) -> IWMultiWhiteBoard* { return nullptr; });
  // Without a component, operations with a signed result answer -1 and the two open calls answer
  // 0xFFFFFFFF, the same bits in an unsigned type. A caller must compare with these values and not
  // with 0, which setAccessMode returns on success.
  EXPECT_EQ(facade.Destroy(), -1);
  EXPECT_EQ(facade.setAccessMode(0xFFFF), -1);
  EXPECT_EQ(facade.setParentGuid(NSString::from(kFileText).get()), -1);
  EXPECT_EQ(facade.getCount(), -1);
  EXPECT_EQ(facade.openWithUserID(1, 0, NSString::from("/tmp/a.png").get(), NSSize{10, 10}, 4), 0xFFFFFFFFu);
  auto item = std::make_shared<FileListItemObj>();
  EXPECT_EQ(facade.openWithUserID(1, 0, item.get()), 0xFFFFFFFFu);
  WBRectGraphics rect;
  // The type is a valid one, so the missing component is the sole reason for the id to stay 0. An
  // object with id 0 after addObject has not been added.
  rect.m_obj_type = 5;
  facade.addObject(1, 1, &rect);
  EXPECT_EQ(rect.m_id, 0u);
  // These calls return nothing, so reaching the end without a crash is the check: each has to test
  // for the component before using it.
  facade.modifyObject(1, 1, &rect);
  facade.SetWBFolder(NSString::from("/tmp").get());
  facade.setConvertDocOutType(1);
  facade.setDefaultDownloadPageCount(3);
  facade.closeAll();
  facade.close(1);
  facade.uploadDocument(1, true);
  facade.SetBkColorIndex(1, 2);
  facade.setCurPage(1, 2);
  facade.setCurZoom(1, 2);
  facade.setRotateAngle(1, 90);
  facade.setScroll(1, {1, 1});
  facade.setActive(1, true);
  facade.setIndicator(1, {1, 1});
  facade.delObject(1, 1, 5);
  // This program registers no container: the default source finds none either.
  MultiWBOperateAdaptor fromContainer(delegate);
  EXPECT_EQ(fromContainer.getCount(), -1);

  auto converts = std::make_shared<wbtest::RecordingConvertDelegate>();
  int creations = 0;
  // Initialising fails and no converter is ever handed over, yet the second callable may still be
  // asked. The counter records how often that happens.
  RemoteFileConvertAdaptor converter(converts, {[] { return false; }, [&](IRemoteFileConvertNotify*) {
                                                  ++creations;
                                                  return static_cast<IRemoteFileConvert*>(nullptr);
                                                }});
  // Taken after construction, so the test does not depend on how often the constructor asks. From
  // here convert and cancel ask once each, which is the + 2 below, while destory must not create a
  // converter just to end it.
  const int afterInit = creations;
  EXPECT_EQ(converter.convertWithParentGuid(nullptr, NSString::from("/tmp/a.doc").get()), -1);
  EXPECT_EQ(converter.cancel(3), -1);
  EXPECT_EQ(converter.destory(), -1);
  // destory asked for no converter: teardown makes none.
  EXPECT_EQ(creations, afterInit + 2);
}

TEST(WBAdaptors, WithoutADelegateEveryCallbackIsDropped) {
  KitBoard kit;
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  MultiWBOperateAdaptor facade(delegate, kit.Source());
  // This drops the last strong reference. The facade does not keep its delegate alive, so the
  // owner has to hold it for as long as callbacks are wanted.
  delegate.reset();
  multiwhiteboard::WB_DATA data;
  multiwhiteboard::WBTextGraphics text;
  // The session itself is still up, so Fire succeeds and each call runs in full. The null picture
  // shows that the delegate is looked at before, or independently of, the arguments.
  ASSERT_TRUE(kit.board.Fire([&](IMultiWhiteBoardNotify* n) {
    n->OnConnectFail();
    n->OnAddWB(1, 2, 3, "x", 1);
    n->OnInitWB(1, &data);
    n->OnSetWBBkColor(1, 0, 0);
    n->OnRecvSubFileComplete(1, &kFile, 1, nullptr);
    n->OnAddWBObject(1, 1, &text);
    n->OnRemoveWBObject(1, 1, 2);
  }));
  // The cast gives access to delegate(), which is not reached through the notify interface here.
  // The notify is still there although its delegate is gone; the two have separate lifetimes.
  auto* adaptor = static_cast<CMultiWBNotifyAdaptor*>(MultiWBOperateAdaptor::sharedNotify());
  ASSERT_NE(adaptor, nullptr);
  EXPECT_EQ(adaptor->delegate(), nullptr);

  // A notify made on its own, with no facade and no delegate ever set, must take calls too,
  // including one with a null record.
  CRemoteFileNotifyAdaptor converterNotify;
  converterNotify.OnFileUploadState(1, 2, 3, 1);
  converterNotify.OnFileConvertState(1, nullptr);
  converterNotify.OnFileSaveState(1, &kFile, 0);
  EXPECT_EQ(converterNotify.delegate(), nullptr);
}

TEST(WBAdaptors, OperationsReachTheCoreConverted) {
  KitBoard kit;
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  MultiWBOperateAdaptor facade(delegate, kit.Source());
  // Construction has already recorded its own calls; clearing them lets the list below hold
  // nothing but the operations.
  kit.trace.Clear();
  EXPECT_EQ(facade.setAccessMode(0xFFFF), 0);
  facade.SetWBFolder(NSString::from("/tmp/白板/").get());
  EXPECT_EQ(facade.setParentGuid(NSString::from(kFileText).get()), 0);
  // Text that is no guid gives -1 and never reaches the core: the expected list has one
  // SetParentGuid, from the line before.
  EXPECT_EQ(facade.setParentGuid(NSString::from("not a guid").get()), -1);
  facade.setDefaultDownloadPageCount(5);
  EXPECT_EQ(facade.getCount(), 0);
  // Sizes are cut to whole numbers, not rounded: 640.9 becomes 640 and 480.2 becomes 480.
  facade.openWithUserID(5001, 2, NSString::from("/tmp/a.png").get(), NSSize{640.9, 480.2}, 1234);
  // The core receives a flag, 1 for a non-zero angle and 0 for zero, not the angle. The value 1 <<
  // 40 matters because its low 32 bits are zero: narrowing it to 32 bits before the test would
  // turn it into 0.
  for (int64_t angle : {int64_t(90), int64_t(-90), int64_t(1) << 40, int64_t(0)}) facade.setRotateAngle(3, angle);
  // Negative values show the direction of the cut. It goes towards zero, so -3.7 becomes -3 and
  // not -4, and the -0.5 of the indicator becomes 0 and not -1.
  facade.setScroll(3, {10.9, -3.7});
  facade.setIndicator(3, {-0.5, 7.5});
  facade.uploadDocument(3, true);
  EXPECT_EQ(kit.trace.Calls(),
            (std::vector<std::string>{
                "MultiWhiteBoard.SetAccessMode(65535)", "MultiWhiteBoard.SetWBFolder(/tmp/白板/)",
                "MultiWhiteBoard.SetParentGuid(0A0B0C0D)", "MultiWhiteBoard.SetDefaultDownloadPageCount(5)",
                "MultiWhiteBoard.GetCount()", "MultiWhiteBoard.Open(5001,2,/tmp/a.png,640,480,1234)",
                "MultiWhiteBoard.SetRotateAngle(3,1)", "MultiWhiteBoard.SetRotateAngle(3,1)",
                "MultiWhiteBoard.SetRotateAngle(3,1)", "MultiWhiteBoard.SetRotateAngle(3,0)",
                "MultiWhiteBoard.SetScroll(3,10,-3)", "MultiWhiteBoard.SetIndicator(3,0,7)",
                "MultiWhiteBoard.UploadDocument(3,1)"}));
}

TEST(WBAdaptors, AnAddedObjectTakesTheRecordsIdAndAModifiedShapeGoesInOneRecordOfItsClass) {
  KitBoard kit;
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  MultiWBOperateAdaptor facade(delegate, kit.Source());
  kit.trace.Clear();
  auto hand = std::make_shared<WBHandGraphics>();
  hand->m_point = {{1, 1}};
  // A hand object has no record to be sent as, so addObject ends without calling the core.
  facade.addObject(3, 1, hand.get());
  EXPECT_TRUE(kit.trace.CallsOf("MultiWhiteBoard.AddObject").empty());

  std::shared_ptr<WBPlaneGraphics> shapes[] = {std::make_shared<WBRectGraphics>(),
                                               std::make_shared<WBRoundRectGraphics>(),
                                               std::make_shared<WBEllipseGraphics>()};
  for (auto& shape : shapes) {
    // The eight handles run round the square from 0, 0, corners at even positions and edge middles
    // at odd ones. Index 4 is the corner opposite the start, the one moved below.
    shape->m_point = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {0, 10}};
    facade.addObject(3, 1, shape.get());
    // addObject writes the record's id back into the shape. modifyObject depends on it, since the
    // id is how the core finds the object to change.
    EXPECT_NE(shape->m_id, 0u);
    shape->m_point[4] = {40.7, 40.2};
    // The add is removed from the trace, so the comparison below proves that a change is sent as
    // one call and not as a removal and a new add.
    kit.trace.Clear();
    facade.modifyObject(3, 1, shape.get());
    const std::string expected = "MultiWhiteBoard.ModifyObject(3,1," + std::to_string(shape->m_obj_type) + ":" +
                                 std::to_string(shape->m_id) + ")";
    EXPECT_EQ(kit.trace.Calls(), std::vector<std::string>{expected});
  }
  // Each shape left two records, the add at 2 * i and the change at 2 * i + 1, which makes six for
  // the three shapes.
  const auto objects = kit.board.Objects();
  ASSERT_EQ(objects.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[2 * i]->m_id, shapes[i]->m_id);      // the add
    EXPECT_EQ(objects[2 * i + 1]->m_id, shapes[i]->m_id);  // the change, same id
    // typeid compares the exact dynamic class. A cast to the plane base would also succeed for a
    // record of the wrong shape, so it could not show this.
    EXPECT_EQ(typeid(*objects[2 * i + 1]), typeid(*objects[2 * i]));
    auto* plane = dynamic_cast<const multiwhiteboard::WBPlaneGraphics*>(objects[2 * i + 1]);
    ASSERT_NE(plane, nullptr);
    // The moved handle at 40.7, 40.2 arrives as whole numbers, cut to 40, 40.
    EXPECT_EQ(plane->m_point[4], (multiwhiteboard::WBPoint{40, 40}));
  }
  EXPECT_EQ(typeid(*objects[0]), typeid(multiwhiteboard::WBRectGraphics));
  EXPECT_EQ(typeid(*objects[2]), typeid(multiwhiteboard::WBRoundRectGraphics));
  EXPECT_EQ(typeid(*objects[4]), typeid(multiwhiteboard::WBEllipseGraphics));

  // A picture changed goes under the last component of its name.
  auto picture = std::make_shared<WBPictureGraphics>();
  picture->m_file_name = NSString::from("/home/u/wb/pic.png");
  facade.addObject(3, 1, picture.get());
  facade.modifyObject(3, 1, picture.get());
  const auto all = kit.board.Objects();
  // The six shape records come first, so the picture's add is at index 6 and its change at 7. The
  // add keeps the full path; only the change is shortened to pic.png.
  EXPECT_EQ(dynamic_cast<const multiwhiteboard::WBPictureGraphics*>(all[6])->m_file_name, "/home/u/wb/pic.png");
  EXPECT_EQ(dynamic_cast<const multiwhiteboard::WBPictureGraphics*>(all[7])->m_file_name, "pic.png");
}

TEST(WBAdaptors, ConversionGoesIntoTheFixedFolderWithoutAParentAndStartsNothingWithoutAPath) {
  testsupport::ComponentTrace trace;
  testsupport::FakeRemoteFileConvert converter;
  converter.SetTrace(&trace);
  // The fake's answer is passed through unchanged, so 41 is both the result of the conversion call
  // and the number given to cancel.
  converter.SetResult("Convert", 41);
  auto delegate = std::make_shared<wbtest::RecordingConvertDelegate>();
  RemoteFileConvertAdaptor facade(delegate, {[] { return true; }, [&](IRemoteFileConvertNotify* n) {
                                               converter.Create(n);
                                               return &converter;
                                             }});
  EXPECT_EQ(facade.convertWithParentGuid(nullptr, NSString::from("/tmp/plan.docx").get()), 41);
  // A missing path answers 0, unlike the -1 given when there is no converter. The trace check
  // below finds a single Convert, the one from the call before, which had a path but no parent.
  EXPECT_EQ(facade.convertWithParentGuid(NSString::from(kFileText).get(), nullptr), 0);
  EXPECT_EQ(facade.cancel(41), 0);
  EXPECT_EQ(trace.CallsOf("RemoteFileConvert.Convert"),
            std::vector<std::string>{"RemoteFileConvert.Convert(36FC4D85,/tmp/plan.docx,1,jpg,320)"});
  EXPECT_EQ(trace.CallsOf("RemoteFileConvert.Cancel"), std::vector<std::string>{"RemoteFileConvert.Cancel(41)"});
  // With the earlier calls cleared, the comparison shows that destory sends one Destroy and
  // nothing else, such as a second cancel.
  trace.Clear();
  EXPECT_EQ(facade.destory(), 0);
  EXPECT_EQ(trace.Calls(), std::vector<std::string>{"RemoteFileConvert.Destroy()"});
}

}  // namespace wbadaptors
