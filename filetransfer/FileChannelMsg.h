#pragma once
// Ids and sizes of the file-channel messages: little-endian, packed, every text ended
// by a zero byte its length counts. Each message is the whole payload of one session
// data packet.
#include <cstdint>

namespace filetransfer {

enum : uint16_t {
  FILE_MSG_SEND_LOGIN_REQ = 5120,
  FILE_MSG_RECV_LOGIN_REQ = 5121,
  FILE_MSG_BYE = 5122,
  FILE_MSG_SEND_REQ = 5124,
  FILE_MSG_RECV_REQ = 5125,
  FILE_MSG_SEND_LOGIN_REP = 5136,
  FILE_MSG_RECV_LOGIN_REP = 5137,
  FILE_MSG_SEND_REP = 5140,
  FILE_MSG_RECV_REP = 5141,
  FILE_MSG_SEND_START = 5152,
  FILE_MSG_RECV_START = 5153,
  FILE_MSG_SEEK = 5154,
  FILE_MSG_SEND_OK = 5155,
  FILE_MSG_RECV_OK = 5156,
  FILE_MSG_FILE_DATA = 5157,
};

// Bytes of file data one 5157 carries at most.
constexpr uint32_t kFileChunkBytes = 0xC000;
// The shared buffer that 5120, 5124 and 5157 are assembled in.
constexpr uint32_t kFileSendBufferBytes = 64 * 1024;
// A receive grant's result while the server has not got the sub file yet.
constexpr uint16_t kFileNotReady = 8199;

}  // namespace filetransfer
