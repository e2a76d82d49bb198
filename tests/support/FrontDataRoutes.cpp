/*
 * Builds the JSON bodies by joining text and turns a PagedList into a request handler. Each route
 * function hands its page builder to Pages, which reads the page number with PageOf, works out the
 * range of items and has the builder write them. Nothing is remembered between requests, so the
 * same page gets the same body each time.
 */
#include "tests/support/FrontDataRoutes.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace testsupport {
namespace {

// Leaves the object open after a comma, so each builder has to add a field and the closing brace.
const char kOkHead[] = "{\"resCode\":1,\"resMessage\":\"ok\",";

// Puts a comma before each item except the first: first 5 and count 3 give items 5, 6 and 7. A
// count of 0 gives empty text, and so an empty array.
std::string Items(int first, int count, const std::function<std::string(int)>& item) {
  std::string items;
  for (int i = 0; i < count; ++i) items += (i ? "," : "") + item(first + i);
  return items;
}

std::string Contact(int64_t id) {
  const std::string number = std::to_string(id);
  return "{\"userId\":" + number + ",\"depId\":1,\"userName\":\"u" + number + "\",\"displayName\":\"User " + number +
         "\"}";
}

FakeHttpServer::Handler Pages(PagedList list, std::string (*page)(int, int, int)) {
  return [list, page](const HttpRecordedRequest& request) {
    const int number = PageOf(request);
    // Pages count from 1, so the default failPage of 0 matches no real page.
    if (number == list.failPage) return JsonReply("{\"resCode\":-1,\"resMessage\":\"unreachable\"}");
    const int first = (number - 1) * list.pageSize;
    // With 250 items in pages of 100, page 3 starts after 200 and holds 50 (201 to 250), while
    // page 4 clamps -50 to 0. The total is still reported in full on pages emptied by emptyFrom.
    const int count = number >= list.emptyFrom ? 0 : std::clamp(list.total - first, 0, list.pageSize);
    return JsonReply(page(first + 1, count, list.total));
  };
}

}  // namespace

int PageOf(const HttpRecordedRequest& request) {
  const std::string text = request.query + "&" + request.body;
  // Markers are tried in this order, so an earlier marker wins even if a later one stands first in
  // the text. atoi stops at the first non-digit: "curPage=2&size=100" gives 2.
  for (const std::string marker : {"curPage=", "currentPage=", "\"currentPage\":", "\"page\":"}) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) return std::atoi(text.c_str() + at + marker.size());
  }
  return -1;
}

HttpScriptedReply JsonReply(const std::string& body, int delayMs) {
  // The HTTP status is 200 for failures too; those are told by the body's resCode.
  return {200, {{"Content-Type", "application/json"}}, body, delayMs};
}

std::string RoomPage(int first, int count, int total) {
  return kOkHead + std::string("\"totalCount\":") + std::to_string(total) + ",\"roomList\":[" +
         Items(first, count, [](int id) {
           return "{\"roomId\":" + std::to_string(id) +
                  ",\"roomName\":\"R\",\"curUserCount\":0,\"maxUserCount\":9,\"inviteCode\":\"1\"}";
         }) +
         "]}";
}

std::string SchedulePage(int first, int count, int total) {
  // The page size in the body is fixed and does not follow the PagedList; only the total and the
  // items vary.
  return kOkHead + std::string("\"result\":{\"recentDays\":7,\"pageSize\":50,\"totalRowsAmount\":") +
         std::to_string(total) + ",\"items\":[" + Items(first, count, [](int id) {
           return "{\"roomId\":" + std::to_string(id) +
                  ",\"roomName\":\"S\",\"hopeStartTime\":\"2020-05-01 09:30:00\",\"hopeEndTime\":\"2020-05-01 "
                  "10:30:00\",\"inviteCode\":\"2\"}";
         }) +
         "]}}";
}

std::string RecordFilePage(int first, int count, int total) {
  return kOkHead + std::string("\"result\":{\"page\":1,\"pageSize\":10,\"rowCount\":") + std::to_string(total) +
         ",\"rescList\":[" +
         Items(first, count, [](int id) { return "{\"rescId\":" + std::to_string(id) + ",\"roomId\":3}"; }) + "]}}";
}

std::string ContactPage(int first, int count, int total) {
  return kOkHead + std::string("\"result\":{\"currentPage\":1,\"pageSize\":100,\"totalRowsAmount\":") +
         std::to_string(total) + ",\"items\":[" + Items(first, count, [](int id) { return Contact(id); }) + "]}}";
}

std::string ContactList(const std::vector<int64_t>& ids) {
  std::string items;
  // Keeps the order and any duplicates of the ids given, and unlike the paged bodies reports no
  // total.
  for (size_t i = 0; i < ids.size(); ++i) items += (i ? "," : "") + Contact(ids[i]);
  return kOkHead + std::string("\"result\":[") + items + "]}";
}

// The list is captured by value, so changing the caller's PagedList later does not alter a route
// already made.
FakeHttpServer::Handler RoomPages(PagedList list) { return Pages(list, &RoomPage); }
FakeHttpServer::Handler SchedulePages(PagedList list) { return Pages(list, &SchedulePage); }
FakeHttpServer::Handler RecordFilePages(PagedList list) { return Pages(list, &RecordFilePage); }
FakeHttpServer::Handler ContactPages(PagedList list) { return Pages(list, &ContactPage); }

}  // namespace testsupport
