#pragma once
// One vote (poll) as it travels between the user interface and the vote messages: the
// start, a user's answer and the broadcast result. A plain value; each new record takes
// a new vote id (VoteID.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CVoteOption {
  std::string strText;
  uint32_t dwCount = 0;  // the broadcast result's

  bool operator==(const CVoteOption&) const = default;
};

struct CVoteItem {
  uint32_t dwType = 0;
  std::string strContent;
  std::vector<CVoteOption> lsOption;
  std::map<uint32_t, uint32_t> mapAnswer;  // kept by the reader

  bool operator==(const CVoteItem&) const = default;
};

// One user's answer to one item: the item number and the chosen options.
struct VoteAnswer {
  int32_t nItem = 0;
  std::vector<int32_t> lsSel;

  bool operator==(const VoteAnswer&) const = default;
};

class CVoteInfo {
 public:
  CVoteInfo();
  CVoteInfo(const CVoteInfo&) = default;
  CVoteInfo& operator=(const CVoteInfo&) = default;
  virtual ~CVoteInfo() = default;

  uint32_t GetUserCount() const { return dwUserCount; }
  uint32_t GetVotedCount() const { return dwVotedCount; }
  uint32_t GetGiveupCount() const { return dwGiveupCount; }

  bool operator==(const CVoteInfo&) const = default;

  uint32_t dwUserCount = 0;
  uint32_t dwCreator = 0;
  uint32_t dwVoteID = 0;
  std::string strName;
  std::string strDesc;
  uint32_t dwDuration = 15;
  uint8_t bRemember = 0;
  std::vector<CVoteItem> lsItem;
  uint8_t bFlag = 0;
  uint32_t dwReserved = 0;
  uint32_t dwVotedCount = 0;
  std::vector<uint32_t> lsVotedUser;  // kept by the reader
  uint32_t dwGiveupCount = 0;
  std::vector<uint32_t> lsGiveupUser;  // kept by the reader
};
