#include "ui/dataarea/votes/VoteResultExport.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "ui/dataarea/votes/VoteItemView.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/support/NSDateFormat.h"
#include "ui/foundation/support/UiLog.h"

namespace voteexport {
namespace {

constexpr const char* kColon = "\xEF\xBC\x9A";  // U+FF1A FULLWIDTH COLON

std::string Pair(const char* key, const std::string& value) { return votelook::Text(key) + kColon + value; }

std::string WholePercent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", share * 100);
  return text;
}

}  // namespace

std::string Folder() { return platform::DocumentsDir() + "Corvalink Vote/"; }

std::string FileName() {
  return votelook::Text("VoteResult") + "-" + NSDateFormat::currtentTimeWithFormat("yyyy-MM-dd HH:mm:ss") + ".txt";
}

std::string Content(const VoteInfoObj& vote) {
  std::string out;
  out += Pair("VoteTopic", vote.name->utf8()) + "\n";
  out += Pair("VoteDescription", vote.desc->utf8()) + "\n";
  // The duration is in minutes.
  out += Pair("VotingTime", std::to_string(static_cast<unsigned long>(vote.dura)) + votelook::Text("Minutes")) + "\n\n";
  if (!vote.itemList) return out;
  for (const Id& element : vote.itemList->items()) {
    auto item = ns_cast<VoteItemObj>(element);
    if (!item) continue;
    out += Pair("VotingContent", item->content->utf8()) + "\n";
    out += Pair("VotingOptionType", votelook::Text(item->type == 1 ? "RadioSelection" : "MultipleSelection")) + "\n";
    out += votelook::Text("VotingOptions") + kColon + "\t\t" + votelook::Text("NumberOfVotes") + kColon + "\t\t" +
           votelook::Text("PercentageOfVotes") + kColon + "\n";
    int64_t index = 0;
    for (const Id& optionElement : item->optionList->items()) {
      auto option = ns_cast<VoteOptionObj>(optionElement);
      const std::string label = VoteItemView::Letter(index++) + "." + (option ? option->text->utf8() : std::string());
      out += label + "\t\t" + std::to_string(option ? option->selectUserCount : 0) + "\t\t" +
             WholePercent(option ? option->percentage : 0) + "\n";
    }
    out += "\n";
  }
  return out;
}

std::string Write(const std::string& folder, const std::string& name, const std::string& content) {
  if (!platform::EnsureDir(folder)) {
    UiLogLine("KQReceiveVoteVC: the result folder %s cannot be made", folder.c_str());
    return "CreateResultDocumentsError";
  }
  const std::string path = folder + name;
  FILE* empty = std::fopen(path.c_str(), "w");
  if (!empty) {
    UiLogLine("KQReceiveVoteVC: the result file %s cannot be made: %s", path.c_str(), std::strerror(errno));
    return "CreateResultFileError";
  }
  std::fclose(empty);
  std::string reason;
  const bool written = platform::WriteFileAtomic(
      path, [&](FILE* file) { return std::fwrite(content.data(), 1, content.size(), file) == content.size(); }, &reason);
  if (!written) {
    UiLogLine("KQReceiveVoteVC: the result file %s was not written: %s", path.c_str(), reason.c_str());
    return "ResultSaveFailed";
  }
  return {};
}

}  // namespace voteexport
