#pragma once
// The login record of one meeting: how the user signs in (an account, or a room number
// alone) and which room it asks for. The meeting configuration keeps it; the start-up
// action copies it, changes the copy and writes the copy back. Fields the start-up
// action does not use are carried unchanged for the modules that fill them.
#include <cstdint>
#include <string>

namespace meetingcore {

struct LoginParam {
  int32_t account_type = 0;  // 0: no account, a room joined by its number
  int32_t nReserved1 = 0;
  std::wstring user_name;
  std::string strReserved2;
  std::wstring password;
  std::wstring token;
  std::string strReserved3;
  int32_t nReserved4 = 0;
  int32_t nRoomNumberFlag = 0;  // 0 with no account: the room number is remembered on refusal
  uint32_t room_id = 0;
  std::wstring room_password;
  int32_t nReserved5 = 0;
  int32_t nReserved6 = 0;
  int32_t join_type = 0;
  int32_t nReserved7 = 0;
  uint32_t room_app_id = 0;  // 0: the product information's RoomAppID
  std::string room_node_id;
  std::wstring strReserved8;
};

}  // namespace meetingcore
