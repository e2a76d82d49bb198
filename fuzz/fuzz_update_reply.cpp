// Feeds arbitrary bytes to the update check's reply reader, whole and cut in two at a
// point the first byte chooses: within the reader's 2048 bytes both give the same
// result, every result is one of the check's codes or "more", and nothing shorter than
// the header is judged but as a failure.
#include <cstddef>
#include <cstdint>

#include "clientcommon/meetingcore/UpdateExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut = data[0] % size;
  const uint8_t* reply = data + 1;
  const uint32_t length = uint32_t(size - 1);

  updatecheck::UpdateReplyReader whole("3.2");
  const int32_t once = whole.Append(reply, length);

  updatecheck::UpdateReplyReader pieces("3.2");
  const uint32_t first = uint32_t(cut < length ? cut : length);
  int32_t split = pieces.Append(reply, first);
  if (split == updatecheck::UpdateReplyReader::kNeedMore) split = pieces.Append(reply + first, length - first);

  // Beyond 2048 bytes the whole fails at once, while a first piece may hold a reply.
  if (length <= updatecheck::kMaxReply && once != split) __builtin_trap();
  if (once != updatecheck::UpdateReplyReader::kNeedMore && once != updatecheck::kNoUpdate &&
      once != updatecheck::kFailed && once != updatecheck::kUpdateOptional && once != updatecheck::kUpdateRequired)
    __builtin_trap();
  if (once != updatecheck::UpdateReplyReader::kNeedMore && once != updatecheck::kFailed && length < 8)
    __builtin_trap();
  return 0;
}
