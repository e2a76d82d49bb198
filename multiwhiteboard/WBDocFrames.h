#pragma once
// The binary frames of the whiteboard document session: little-endian, strings as a u16
// length that counts the NUL sent after the bytes (0: absent). Building applies the
// writer's size limit; parsing applies the receiver's checks to frames from the server.
// Functions of their arguments; safe from any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/wtypes.h"

namespace multiwhiteboard {

enum WBDocFrameId : uint16_t {
  WBDOC_LOGIN = 5376,
  WBDOC_BYE = 5377,
  WBDOC_GET_DOC = 5379,
  WBDOC_CLEAR_DOC = 5380,
  WBDOC_INSERT = 5381,
  WBDOC_MODIFY = 5382,
  WBDOC_DELETE = 5383,
  WBDOC_LOGIN_REP = 5392,
  WBDOC_DOC_CHUNK = 5395,
};

// Frames are built in a buffer of this size: an edit that needs more is refused.
inline constexpr size_t kWBDocFrameLimit = 65000;
// A document transfer announcing more than this is refused.
inline constexpr uint32_t kWBDocTransferLimit = 64u * 1024 * 1024;

std::vector<uint8_t> BuildWBLoginFrame(uint32_t userId, uint32_t checkCode, const GUID& guid);
// 5377, 5379 and 5380: the id and a u16 0.
std::vector<uint8_t> BuildWBShortFrame(uint16_t id);
// False, with out untouched, when the frame would exceed kWBDocFrameLimit.
bool BuildWBInsertFrame(uint8_t mode, uint8_t flag, std::string_view path, std::string_view xml,
                        std::vector<uint8_t>* out);
bool BuildWBModifyFrame(std::string_view path, std::string_view xml, std::vector<uint8_t>* out);
std::vector<uint8_t> BuildWBDeleteFrame(std::string_view path);
// The server's frames, for fixtures.
std::vector<uint8_t> BuildWBLoginRepFrame(uint16_t result);
std::vector<uint8_t> BuildWBDocChunkFrame(uint32_t total, bool continuation, std::string_view chunk);

// The size an insert of this path and XML takes on the wire.
size_t WBInsertFrameSize(size_t pathLength, size_t xmlLength);

// A received frame that passed its checks. Strings end at the sender's declared end or
// at an earlier NUL; absent strings are empty.
struct WBDocFrame {
  uint16_t id = 0;
  std::string path;
  std::string xml;
  uint16_t result = 0;  // 5392
  uint32_t total = 0;   // 5395
  bool continuation = false;
  std::string_view chunk;  // into the parsed bytes
};

// False for a frame that fails the receiver's checks or has an id the client does not
// receive: such a frame is dropped.
bool ParseWBDocFrame(const uint8_t* data, size_t length, WBDocFrame* out);

// The text shown when part of the document could not be loaded.
inline constexpr const char* kWBDocIncompleteMessage = "Part of the whiteboard could not be loaded.";

// Collects a document sent in chunks; one transfer at a time. A document longer than
// kWBDocTransferLimit is kept up to the limit (Cut() then holds); the rest is counted
// as it comes and let go.
class WBDocTransfer {
 public:
  enum class Step { Dropped, Waiting, Complete };
  // Complete hands the text kept to *text and ends the transfer.
  Step Add(const WBDocFrame& chunk, std::string* text);
  bool InProgress() const { return m_active; }
  // The last document completed was longer than what was kept.
  bool Cut() const { return m_cut; }
  // Ends a transfer in progress, handing on what was kept; false when none was.
  bool Abandon(std::string* text);

 private:
  bool m_active = false;
  bool m_cut = false;
  uint32_t m_total = 0;
  uint32_t m_received = 0;
  std::string m_buffer;
};

}  // namespace multiwhiteboard
