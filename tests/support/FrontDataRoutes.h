#pragma once
// The front server's web data as the home window's lists ask it: reply bodies of pages
// of rooms, schedules, recorded files and company contacts (items numbered from
// `first`, each with the fields the REST client's parsers require), and routes that
// serve whole lists page by page from the page a request names. For the web data tests
// and `uifront data`.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/FrontServerStandIn.h"

namespace testsupport {

// The page a request asks for (curPage=, currentPage=, "currentPage": or "page":); -1
// when it names none.
int PageOf(const HttpRecordedRequest& request);
HttpScriptedReply JsonReply(const std::string& body, int delayMs = 0);

std::string RoomPage(int first, int count, int total);
std::string SchedulePage(int first, int count, int total);
std::string RecordFilePage(int first, int count, int total);
std::string ContactPage(int first, int count, int total);
// A plain list of contacts (group members, a department's users).
std::string ContactList(const std::vector<int64_t>& ids);

// Lists of `total` items in pages of `pageSize`; from page `emptyFrom` on the pages are
// empty, and page `failPage` answers a network failure (resCode -1).
struct PagedList {
  int total = 0;
  int pageSize = 100;
  int emptyFrom = 1 << 30;
  int failPage = 0;
};
FakeHttpServer::Handler RoomPages(PagedList list);
FakeHttpServer::Handler SchedulePages(PagedList list);
FakeHttpServer::Handler RecordFilePages(PagedList list);
FakeHttpServer::Handler ContactPages(PagedList list);

}  // namespace testsupport
