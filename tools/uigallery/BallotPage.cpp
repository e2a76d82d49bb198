// The creator's ballot of a vote of two questions after three of four voters answered and
// one abstained, in a scripted room: the header with his numbers and stop button, result rows with the
// options, "count(percent%)" and the bars, one chosen by two of the three over two
// thirds of its track. Named views: "ballot", "bar0", "track0", "bar1", "track1".
#include "tests/support/ScriptedMeetingRoom.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/foundation/models/VoteObjects.h"

namespace {

constexpr uint32_t kBallotChair = 4001, kBallotGuest = 4002, kBallotThird = 4003;

// Lives to the end of the process: the ballot's adaptors reach it until then.
testsupport::ScriptedMeetingRoom*& BallotRoom() {
  static testsupport::ScriptedMeetingRoom* room = nullptr;
  return room;
}

std::shared_ptr<VoteItemObj> BallotQuestion(int32_t type, const char* content, std::initializer_list<const char*> options) {
  auto item = std::make_shared<VoteItemObj>();
  item->type = type;
  item->content->setString(content);
  for (const char* text : options) {
    auto option = std::make_shared<VoteOptionObj>();
    option->text->setString(text);
    item->optionList->addObject(option);
  }
  return item;
}

std::shared_ptr<NSMutableArray> BallotAnswer(int64_t question, std::initializer_list<int64_t> chosen) {
  auto item = std::make_shared<VoteResultItemObj>();
  item->itemIndex = question;
  for (int64_t n : chosen) item->itemSelectList->addObject(NSNumber::numberWithInteger(n));
  auto answer = NSMutableArray::make();
  answer->addObject(item);
  return answer;
}

}  // namespace

GalleryPage MakeBallotPage() {
  BallotRoom() = new testsupport::ScriptedMeetingRoom(
      std::vector<testsupport::ScriptedParticipant>{{kBallotChair, "Alice", "attendee", 3, 2, 1, {}},
                                                    {kBallotGuest, "Bob", "attendee", 1, 0, 1, {}},
                                                    {kBallotThird, "Carol", "attendee", 1, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Voteshare"}}});
  auto vote = std::make_shared<VoteInfoObj>();
  vote->voteID = 77;
  vote->creatorID = kBallotChair;
  vote->name->setString("Team lunch");
  vote->desc->setString("Where and what we eat on Friday");
  vote->dura = 10;
  vote->allUserCount = 4;
  vote->itemList->addObject(BallotQuestion(1, "Where", {"Harbour", "Hill", "Park"}));
  vote->itemList->addObject(BallotQuestion(2, "What", {"Soup", "Rice"}));

  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 800, 860));
  page.window->setTitle("Ballot");
  auto ballot = KQViewMeetingDataItemCtrl::initWithNibName<KQReceiveVoteVC>(KQReceiveVoteVC::kNibName, nullptr);
  ballot->setVoteInfo(vote);
  ballot->setIsCanVote(false);
  ballot->setDstUserList({kBallotGuest, kBallotThird, 4004, 4005});
  ballot->int_UserData = vote->voteID;
  ballot->view()->setFrame(page.window->contentView()->bounds());
  page.window->contentView()->addSubview(ballot->view());
  ballot->viewDidResize();
  ballot->updateVoteResult(kBallotGuest, false, BallotAnswer(0, {1}));
  ballot->updateVoteResult(kBallotThird, false, BallotAnswer(0, {1}));
  ballot->updateVoteResult(4004, false, BallotAnswer(0, {0}));
  ballot->updateVoteResult(4005, true, NSMutableArray::make());
  page.owners.push_back(ballot);
  page.namedViews.emplace_back("ballot", ballot->view());
  if (auto row = std::dynamic_pointer_cast<VoteResultCellView>(ballot->tableView->viewAtColumn(0, 0, true)))
    for (size_t i = 0; i < 2 && i < row->resultList.size(); ++i) {
      page.namedViews.emplace_back("bar" + std::to_string(i), row->resultList[i]->actualImageView);
      page.namedViews.emplace_back("track" + std::to_string(i), row->resultList[i]->defaultImageView);
    }
  for (const auto& label : {ballot->topicContentLabel, ballot->descContentLabel, ballot->numberContentLabel})
    page.textViews.push_back(label);
  return page;
}
