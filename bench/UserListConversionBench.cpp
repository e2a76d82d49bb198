// RoomUserInfoListToNSArray over a room of 5,000 participants with typical texts (names
// in Latin and CJK, e-mail, telephone, IP, department and node ids, role, language, a
// camera and a microphone each), beside ICU's u_strFromUTF8 over the same text bytes as
// the floor. Best of five passes; prints the time against the 20 ms budget and the ratio.
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ui/bridges/conversions/RoomUserConversions.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUsers = 5000, kPasses = 5;
constexpr double kBudgetMs = 20.0;

double Best(const std::function<void()>& pass) {
  double best = 1e9;
  for (int i = 0; i < kPasses; ++i) {
    const auto start = Clock::now();
    pass();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::vector<RoomUserInfo> TypicalRoom() {
  std::mt19937 random(133);
  const char* surnames[] = {"\xE7\x8E\x8B", "\xE6\x9D\x8E", "\xE5\xBC\xA0", "Smith", "M\xC3\xBCller", "Garc\xC3\xAD" "a"};
  const char* given[] = {"\xE4\xBC\x9F", "\xE8\x8A\xB3", "Anna", "Jean-Luc", "\xE5\xB0\x8F\xE6\x98\x8E"};
  std::vector<RoomUserInfo> users(kUsers);
  for (int i = 0; i < kUsers; ++i) {
    RoomUserInfo& u = users[size_t(i)];
    u.dwUserID = 100000u + uint32_t(i);
    u.bUserRight = uint8_t(random() % 4);
    u.strUserName = "user" + std::to_string(i);
    u.strNickName = std::string(surnames[random() % 6]) + " " + given[random() % 5];
    u.strUserIP = "10." + std::to_string(random() % 256) + "." + std::to_string(random() % 256) + ".7";
    u.strDeptID = "dept-" + std::to_string(random() % 300);
    u.strNodeID = "node-" + std::to_string(random() % 40);
    u.strRole = random() % 2 ? "attendee" : "presenter";
    u.strLanguage = random() % 2 ? "zh-Hans" : "en";
    u.strTel = "+86 10 " + std::to_string(10000000 + random() % 89999999);
    u.strMobile = "+86 13" + std::to_string(100000000 + random() % 899999999);
    u.strEMail = u.strUserName + "@example.com";
    u.audioChannel = {0, 1, 0, 2, 1, 0, "Built-in Microphone"};
    u.vclMgr.m_nCurVirtualDev = 0;
    u.vclMgr.m_mapChannel[0] = {0, 1, 0, 2, 1, 1, "FaceTime HD Camera"};
  }
  return users;
}

}  // namespace

int main() {
  const std::vector<RoomUserInfo> users = TypicalRoom();
  std::vector<const std::string*> texts;
  for (const RoomUserInfo& u : users) {
    for (const std::string* t : {&u.strUserIP, &u.strDeptID, &u.strNodeID, &u.strRole, &u.strLanguage, &u.strUserName,
                                 &u.strNickName, &u.strTel, &u.strMobile, &u.strEMail, &u.audioChannel.strName,
                                 &u.vclMgr.m_mapChannel.at(0).strName})
      texts.push_back(t);
  }

  // The member list converts a room again into the array it holds: each pass frees the
  // previous pass's objects and builds new ones. The first pass, into a new array on a
  // heap that has yet to grow, is printed apart: here every page it touches faults in.
  auto array = NSMutableArray::make();
  const auto coldStart = Clock::now();
  RoomUserInfoListToNSArray(users, array.get());
  const double cold = std::chrono::duration<double>(Clock::now() - coldStart).count();
  size_t converted = 0;
  const double ours = Best([&] {
    RoomUserInfoListToNSArray(users, array.get());
    converted = array->count();
  });

  std::vector<std::u16string> decoded(texts.size());
  const double floor = Best([&] {
    for (size_t i = 0; i < texts.size(); ++i) {
      std::u16string& out = decoded[i];
      out.resize(texts[i]->size());
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8(out.data(), int32_t(out.size()), &length, texts[i]->data(), int32_t(texts[i]->size()), &status);
      out.resize(U_SUCCESS(status) ? size_t(length) : 0);
    }
  });

  std::printf("RoomUserInfoListToNSArray, %d participants (%zu objects): %.2f ms (budget %.0f ms, %s)\n", kUsers,
              converted, ours * 1e3, kBudgetMs, ours * 1e3 <= kBudgetMs ? "within" : "OVER");
  std::printf("first conversion on a cold heap: %.2f ms\n", cold * 1e3);
  std::printf("ICU u_strFromUTF8 over the same %zu texts: %.2f ms\n", texts.size(), floor * 1e3);
  std::printf("ratio ours/ICU %.1f\n", ours / floor);
  return converted == size_t(kUsers) ? 0 : 1;
}
