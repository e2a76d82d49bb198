#pragma once
// A chat message with its real sender and receiver, an entry of the room's shared file
// list, and a request for an exclusive operating right (or the answer to one).
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class ChatProxyUserObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(ChatProxyUserObj)
  int64_t user_type = 0;  // 0 a participant, 7 a user reached through a proxy
  int64_t user_id = 0;
  std::shared_ptr<NSMutableString> display_name = NSMutableString::make();
};

class ChatMsgInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(ChatMsgInfoObj)
  int64_t msg_number = 0;
  std::shared_ptr<NSMutableString> msg = NSMutableString::make();
  int64_t color = 0;
  int8_t need_check = 0;
  int64_t src_user_id = 0;
  std::shared_ptr<ChatProxyUserObj> src_real_user = std::make_shared<ChatProxyUserObj>();
  int64_t dst_user_id = 0;
  std::shared_ptr<ChatProxyUserObj> dst_real_user = std::make_shared<ChatProxyUserObj>();
};

class FileListItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(FileListItemObj)
  std::shared_ptr<NSMutableString> guidFile = NSMutableString::make();    // GUID text
  std::shared_ptr<NSMutableString> guidParent = NSMutableString::make();  // all zero: the root
  std::shared_ptr<NSMutableString> strFileDisplayName = NSMutableString::make();
  std::shared_ptr<NSMutableString> strFileName = NSMutableString::make();
  std::shared_ptr<NSMutableString> strFileExName = NSMutableString::make();
  uint64_t dwFileSize = 0;
  uint64_t dwCheckCode = 0;
  uint64_t dwCreatorID = 0;
  uint16_t wFileType = 0;
  uint16_t wFileWidth = 0;
  uint16_t wFileHeight = 0;
  uint16_t wSubFileCount = 0;
  std::shared_ptr<NSMutableString> strFileUrl = NSMutableString::make();
  uint16_t wFileServerAppID = 0;
  std::shared_ptr<NSMutableString> strFileServerAddrLink = NSMutableString::make();
};

class OperateRightsDataObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(OperateRightsDataObj)
  // Runs when the answer to this request arrives: success, and the answer.
  using Callback = std::function<void(bool success, const std::shared_ptr<OperateRightsDataObj>& answer)>;

  int32_t operate = 0;
  int32_t rights = 0;
  int32_t user = 0;
  int32_t rights_index = 0;
  Callback callback;  // held as its own copy; empty on answers
};
