#pragma once
// meetingui's vote commands on the meeting window's vote editor:
//   vote                       the toolbar's vote: "vote editor ID" (the new editor's vote
//                              id) or "vote error TEXT" (the window's sheet)
//   vote title|desc TEXT       typed into the newest editor's title or description:
//                              "vote title|desc TEXT" with the text it keeps
//   vote question N TEXT       question N (from 1), added after the last as needed
//   vote option N K TEXT       option K (from 1) of question N, added as needed
//   vote kind N single|multiple
//                              question N's radio button
//   vote users all|ID,ID...    the voters the next start chooses ("me" names the local user)
//   vote dura N                the minutes the next start types (15 when not given)
//   vote named 0|1             whether the next start is a named vote
//   vote start                 the start button, then the voter window's choice and OK:
//                              "vote started ID", or "vote hint KEY" for the check that
//                              refused (the editor's sheet or the voter list's hint)
//   vote png NAME              the meeting window's picture as DIR/NAME.png
//   vote voters NAME           opens the voter window, writes its picture as DIR/NAME.png
//                              and cancels it
// and on the ballot of the selected tab:
//   answer Q:OPT,OPT ...       marks options OPT (from 1, or A to T) of questions Q (from 1)
//                              and presses the vote button: "answer sent ID"
//   abstain                    the abstain button: "abstain sent ID"
//   vote stop                  the creator's stop button: "vote stop ID"
//   vote export [NAME]         the creator's button once the vote ended: "export PATH" (the
//                              export window is cancelled; with NAME its picture is first
//                              written as DIR/NAME.png: "png PATH"), or "vote alert TEXT"
//   vote close                 the tab's close: "vote close ID"
// Every ballot prints "ballot ID state S voted N gaveup M" at each change (WatchBallots).
#include <string>

namespace meetingui {

// True when the verb is "vote", "answer" or "abstain" (it has then run).
bool VoteCommand(const std::string& verb, const std::string& rest, const std::string& pngDir);
// Prints the line of every ballot whose state or counts changed since the last look.
void WatchBallots();

}  // namespace meetingui
