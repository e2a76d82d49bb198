// The error-report command without a meeting: the fifteen values in order, the kind's
// folder in the upload path, the language code, no built-in FTP account, and a log line
// of the prepared crash command without the password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/charset.h"
#include "platform/winport/ProgramPath.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/shell/ReportCommand.h"

namespace {

using meetingcore::KQApplication;

// Cuts text at each separator and keeps empty pieces, so L"a//b" gives "a", "" and "b". The tests
// count path folders with it, and a doubled slash must not go unnoticed.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t begin = 0;
  // The end found in the loop condition is still in scope in the step, so begin moves to just
  // behind the separator before the next search.
  for (size_t end; (end = text.find(separator, begin)) != std::wstring::npos; begin = end + 1)
    parts.push_back(text.substr(begin, end - begin));
  // The piece behind the last separator is added even when it is empty, so the result holds at
  // least one part, also for empty text.
  parts.push_back(text.substr(begin));
  return parts;
}

// The command builder reads language and product record from the process-wide KQApplication, so
// each test works on shared state. The fixture saves both values first and writes them back
// afterwards, or a later test would see this one's device id or language.
class ReportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    meetingcore::AppConfig& config = KQApplication::GetInstance()->Config();
    m_language = config.GetLanguage();
    // Copied by value: the SetProductInfo below replaces the stored record, and TearDown needs the
    // old one.
    m_product = *config.GetProductInfoRef();
    meetingcore::ProductInfo product = m_product;
    product.strDeviceID = L"dev-7";
    config.SetProductInfo(product);
  }
  void TearDown() override {
    KQApplication::GetInstance()->Config().SetLanguage(m_language);
    KQApplication::GetInstance()->Config().SetProductInfo(m_product);
  }
  int32_t m_language = 0;
  meetingcore::ProductInfo m_product;
};

TEST_F(ReportCommand, WithoutAMeetingHasAllFifteenValuesAndNoBuiltInAccount) {
  std::wstring program;
  std::vector<std::wstring> arguments;
  std::wstring upload, zip, time;
  ASSERT_EQ(BuildReportCommand(nullptr, &program, &arguments, kReportCrash, &upload, &zip, &time), 1);
  EXPECT_EQ(program, WBASELIB::Utf8ToWideString(winport::ProgramFolder()) + L"kqreport");
  ASSERT_EQ(arguments.size(), 15u);
  EXPECT_EQ(arguments[0], WBASELIB::Utf8ToWideString(winport::ProgramPath()));
  EXPECT_EQ(arguments[1], L"0");
  // rfind with position 0 looks at the very start and nowhere else, so a result of 0 means the
  // text begins with this prefix.
  EXPECT_EQ(arguments[2].rfind(L"DeviceID:dev-7;LoginSrvAddr:;", 0), 0u) << "the product record's device id";
  // Both searches must stop at the same position: the long text has to begin right at the first
  // ";RoomSrvAddr:", which fixes the order of the empty and zero fields with nothing between them.
  EXPECT_EQ(arguments[2].find(L";RoomSrvAddr:;UserName:;UserID:0;Role:;RoomID:0;RoomName:;CompanyID:0;"
                              L"AudioState:0;DataState:0;"),
            arguments[2].find(L";RoomSrvAddr:"));
  EXPECT_EQ(arguments[5], L"21");
  EXPECT_EQ(arguments[6], L"") << "no built-in account";
  EXPECT_EQ(arguments[7], L"") << "no built-in password";
  EXPECT_EQ(arguments[8], L"client/Linux");
  EXPECT_EQ(arguments[11].size(), 38u);
  // Holds when value 12 is exactly the first ten characters of value 13, so the zip name begins
  // with the date that also names its folder.
  EXPECT_EQ(arguments[13], arguments[12] + arguments[13].substr(10));
  // 42 is the 38 characters of the report id in value 11 plus the 4 of ".zip".
  EXPECT_EQ(arguments[13].substr(arguments[13].size() - 42), arguments[11] + L".zip");
  EXPECT_EQ(arguments[14], L"2");
  EXPECT_EQ(zip, arguments[13]);
  EXPECT_EQ(time.size(), 19u);
  EXPECT_EQ(upload, L"client/Linux/crash/" + arguments[12] + L"/" + arguments[13]);

  // Program and arguments are required outputs, and a null for either gives 0. The upload, zip and
  // time pointers may be left out, as the other tests do.
  EXPECT_EQ(BuildReportCommand(nullptr, nullptr, &arguments, kReportCrash), 0);
  EXPECT_EQ(BuildReportCommand(nullptr, &program, nullptr, kReportCrash), 0);
}

// Kind 9 has no folder of its own and lands in "manual" like kind 5, yet the last argument still
// carries the 9 unchanged.
TEST_F(ReportCommand, TheKindNamesTheUploadFolderAndEndsTheArguments) {
  const struct {
    int32_t kind;
    const wchar_t* folder;
  } cases[] = {{2, L"crash"}, {3, L"deadlock"}, {5, L"manual"}, {7, L"onlineservice"}, {9, L"manual"}};
  for (const auto& c : cases) {
    std::wstring program, upload;
    std::vector<std::wstring> arguments;
    ASSERT_EQ(BuildReportCommand(nullptr, &program, &arguments, c.kind, &upload), 1);
    const std::vector<std::wstring> parts = Split(upload, L'/');
    ASSERT_GE(parts.size(), 3u);
    // Counted from the end, because the remote folder in front may itself contain slashes:
    // "client/Linux/crash/date/zip" splits into five parts and the folder is at index 2.
    EXPECT_EQ(parts[parts.size() - 3], c.folder) << c.kind;
    EXPECT_EQ(arguments.back(), std::to_wstring(c.kind));
  }
}

// Both an unlisted language (1041) and an unset one (0) fall back to code "1", the code of 2052.
TEST_F(ReportCommand, TheLanguageCodeIsOneUnlessTraditionalChineseOrEnglish) {
  const struct {
    int32_t language;
    const wchar_t* code;
  } cases[] = {{2052, L"1"}, {1028, L"2"}, {1033, L"3"}, {1041, L"1"}, {0, L"1"}};
  for (const auto& c : cases) {
    KQApplication::GetInstance()->Config().SetLanguage(c.language);
    std::wstring program;
    std::vector<std::wstring> arguments;
    ASSERT_EQ(BuildReportCommand(nullptr, &program, &arguments, kReportCrash), 1);
    EXPECT_EQ(arguments[3], c.code) << c.language;
  }
}

TEST_F(ReportCommand, TheManualRecordCarriesTheSameFactsInItsFields) {
  ReportLogRecord record;
  std::wstring upload;
  ASSERT_EQ(BuildManualReportInfo(nullptr, &record, &upload), 1);
  EXPECT_EQ(record.ftpPort, 21);
  EXPECT_EQ(record.ftpHost, L"errorreport.corvalink.net");
  EXPECT_EQ(record.ftpPassword, L"");
  EXPECT_EQ(record.remoteFolder, std::wstring(L"client/") + kShareDongleReportFolder);
  // The upload path is put together from the record's own fields, so the server path and the
  // record cannot name different files.
  EXPECT_EQ(upload, record.remoteFolder + L"/manual/" + record.date + L"/" + record.zipName);
  EXPECT_EQ(BuildManualReportInfo(nullptr, nullptr), 0);
}

TEST(ReportCommandLog, MasksThePasswordAndKeepsTheOtherValues) {
  // Every other value is "v", so the expected line can be counted: seven times "v" and then the
  // mask at the password's place.
  std::vector<std::wstring> arguments(15, L"v");
  arguments[kReportPasswordArgument] = L"s3cret-pass";
  const std::string line = ReportCommandForLog(L"/opt/kqreport", arguments);
  EXPECT_EQ(line.find("s3cret-pass"), std::string::npos) << line;
  EXPECT_EQ(line.rfind("/opt/kqreport v v v v v v v ******", 0), 0u) << line;
  arguments[kReportPasswordArgument].clear();
  EXPECT_EQ(ReportCommandForLog(L"/opt/kqreport", arguments).find("******"), std::string::npos)
      << "an empty password is not made to look set";
}

}  // namespace
