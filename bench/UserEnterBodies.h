#pragma once
// The 6602 bodies of a room's users entering, as a server sends them: each command's
// text filled up to 65,535 bytes (a user carries its required fields and an open
// microphone, about 330 bytes), each body the flag 1 and a zlib stream.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchdata {

inline constexpr size_t kMaxCommandText = 0xFFFF;

inline std::string EnteringUserXml(int i) {
  char text[512];
  std::snprintf(text, sizeof text,
                "<User><UserID val=\"%d\" /><Right val=\"%d\" /><UserLevel val=\"0\" /><Name val=\"user%04d\" />"
                "<DisplayName val=\"User %04d\" /><Role val=\"attendee\" /><DataState val=\"0\" />"
                "<VNCState val=\"0\" /><TerminalType val=\"31\" /><Audio><ID val=\"0\" /><Name val=\"mic\" />"
                "<State val=\"2\" /></Audio></User>",
                100000 + i, i % 3, i, i);
  return text;
}

inline std::vector<std::vector<uint8_t>> UserEnterBodies(int users) {
  std::vector<std::string> texts;
  const std::string head = "<cmd id=\"6602\">", tail = "</cmd>";
  std::string text = head;
  for (int i = 0; i < users; ++i) {
    const std::string user = EnteringUserXml(i);
    if (text.size() + user.size() + tail.size() > kMaxCommandText) {
      texts.push_back(text + tail);
      text = head;
    }
    text += user;
  }
  texts.push_back(text + tail);
  std::vector<std::vector<uint8_t>> bodies;
  for (const std::string& t : texts) {
    uLongf length = compressBound(uLong(t.size()));
    std::vector<uint8_t> body(length + 1);
    if (compress(body.data() + 1, &length, reinterpret_cast<const Bytef*>(t.data()), uLong(t.size())) != Z_OK)
      std::abort();
    body[0] = 1;
    body.resize(length + 1);
    bodies.push_back(std::move(body));
  }
  return bodies;
}

}  // namespace benchdata
