#pragma once
// The client's answers to each page's "initPage" (a model whose new data object is of the
// page's data class), and the typed form of a page's open-address message.
// Threads: any; the objects are not shared between threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/home/web/KQH5Envelopes.h"

// "createMeeting".
class KQInitCreateMeetingData final : public KQAppToH5Data {
 public:
  KQ_VALUE_OBJECT(KQInitCreateMeetingData)
  std::shared_ptr<NSMutableString> token;
  std::shared_ptr<NSMutableString> nickName;
  int64_t userId = 0;
};
class KQInitCreateMeetingModel final : public KQAppToH5Model {
 public:
  KQInitCreateMeetingModel() : KQAppToH5Model(std::make_shared<KQInitCreateMeetingData>()) {}
  KQInitCreateMeetingData& createData() { return static_cast<KQInitCreateMeetingData&>(*data); }
};

// "meetingDetail".
class KQMeetingDetailData final : public KQAppToH5Data {
 public:
  KQ_VALUE_OBJECT(KQMeetingDetailData)
  int64_t room = 0;
  int64_t userId = 0;
  int64_t openAudio = 0;
  int64_t openCamera = 0;
  std::shared_ptr<NSMutableString> token;
};
class KQMeetingDetailModel final : public KQAppToH5Model {
 public:
  KQMeetingDetailModel() : KQAppToH5Model(std::make_shared<KQMeetingDetailData>()) {}
  KQMeetingDetailData& detailData() { return static_cast<KQMeetingDetailData&>(*data); }
};

// "roomInfo".
class KQMeetingInfoData final : public KQAppToH5Data {
 public:
  KQ_VALUE_OBJECT(KQMeetingInfoData)
  int64_t room = 0;
  std::shared_ptr<NSMutableString> token;
};
class KQMeetingInfoModel final : public KQAppToH5Model {
 public:
  KQMeetingInfoModel() : KQAppToH5Model(std::make_shared<KQMeetingInfoData>()) {}
  KQMeetingInfoData& infoData() { return static_cast<KQMeetingInfoData&>(*data); }
};

// "register".
class KQRegisterResponseData final : public KQAppToH5Data {
 public:
  KQ_VALUE_OBJECT(KQRegisterResponseData)
  std::shared_ptr<NSMutableString> clientSource;
  std::shared_ptr<NSMutableString> clientVersion;
  std::shared_ptr<NSMutableString> agentCode;
};
class KQRegisterResponseModel final : public KQAppToH5Model {
 public:
  KQRegisterResponseModel() : KQAppToH5Model(std::make_shared<KQRegisterResponseData>()) {}
  KQRegisterResponseData& registerData() { return static_cast<KQRegisterResponseData&>(*data); }
};

// One recording of "fileShare"'s "resource" list.
class KQShareRecordFileResource final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(KQShareRecordFileResource)
  std::shared_ptr<NSMutableString> fileName;
  int64_t rescId = 0;
};

// "fileShare": the page controller sets the data.
class KQShareRecordFileData final : public KQAppToH5Data {
 public:
  KQ_VALUE_OBJECT(KQShareRecordFileData)
  std::shared_ptr<NSMutableString> token;
  std::shared_ptr<NSMutableString> type;
  int64_t manual = 0;
  int64_t returnViewer = 0;
  std::shared_ptr<NSMutableArray> resource;  // of KQShareRecordFileResource
};
class KQShareRecordFileModel final : public KQAppToH5Model {
 public:
  KQShareRecordFileModel() = default;
};

// A page's "openUrl" message in typed form.
class KQOpenUrlData final : public NSObject {
 public:
  std::optional<std::string> name;
  std::optional<std::string> url;
};
class KQOpenUrlModel final : public NSObject {
 public:
  static std::shared_ptr<KQOpenUrlModel> from(const KQH5ToAppModel& message);
  std::string identity;
  std::shared_ptr<KQOpenUrlData> data = std::make_shared<KQOpenUrlData>();
  int64_t type = 0;
  std::string page;
};
