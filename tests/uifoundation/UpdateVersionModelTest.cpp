// The update reply's model: the one download address taken from "updateUrl" (split at
// ";" before the full-width "；"), and the flags the front service decides the offer on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/foundation/models/UpdateVersionModel.h"

namespace {

std::shared_ptr<NSMutableDictionary> Reply(Id url) {
  auto reply = NSMutableDictionary::make();
  if (url) reply->setObject(url, NSString::from("updateUrl"));
  return reply;
}

TEST(UpdateVersionModel, UpdateUrlIsTheFirstNonEmptyAddress) {
  struct Case {
    const char* name;
    Id value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"leading separator", NSString::from(";https://a/x;https://b/y"), "https://a/x"},
      {"full-width", NSString::from("https://a/x\xEF\xBC\x9Bhttps://b/y"), "https://a/x"},
      {"both, split at ;", NSString::from("https://a/x\xEF\xBC\x9Bhttps://b/y;https://c/z"),
       "https://a/x\xEF\xBC\x9Bhttps://b/y"},
      {"separators only", NSString::from(";;;"), ""},
      {"full-width only", NSString::from("\xEF\xBC\x9B\xEF\xBC\x9B"), ""},
      {"one address", NSString::from("https://a/x"), "https://a/x"},
      {"empty", NSString::from(""), ""},
      {"null", NSNull::null(), ""},
      {"missing", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = UpdateVersionModel::initWithDic(Reply(c.value).get());
    EXPECT_EQ(model->updateUrl->utf8(), c.expected);
  }
}

TEST(UpdateVersionModel, FlagsAndTexts) {
  auto reply = Reply(NSString::from("https://a/x"));
  reply->setObject(NSNumber::numberWithInteger(1), NSString::from("flag"));
  reply->setObject(NSNumber::numberWithBool(true), NSString::from("hasNewVersion"));
  reply->setObject(NSNumber::numberWithBool(true), NSString::from("optionalUpdate"));
  reply->setObject(NSString::from("7.2"), NSString::from("newVersion"));
  reply->setObject(NSString::from("New"), NSString::from("title"));
  reply->setObject(NSString::from("notes"), NSString::from("desc"));
  reply->setObject(NSString::from("ok"), NSString::from("msg"));
  auto model = UpdateVersionModel::initWithDic(reply.get());
  EXPECT_EQ(model->flag, 1);
  EXPECT_EQ(model->hasNewVersion, 1);
  EXPECT_EQ(model->optionalUpdate, 1);
  EXPECT_EQ(model->version->utf8(), "7.2");
  EXPECT_EQ(model->title->utf8(), "New");
  EXPECT_EQ(model->desc->utf8(), "notes");
  EXPECT_EQ(model->msg->utf8(), "ok");
  // Flag 1 is not a valid answer: no offer, though a new version is named.
  EXPECT_FALSE(model->flag == 0 && model->hasNewVersion);
  // An empty reply: zeros and empty texts.
  auto empty = UpdateVersionModel::initWithDic(NSMutableDictionary::make().get());
  EXPECT_EQ(empty->flag, 0);
  EXPECT_EQ(empty->hasNewVersion, 0);
  EXPECT_EQ(empty->optionalUpdate, 0);
  EXPECT_EQ(empty->version->utf8(), "");
  EXPECT_EQ(UpdateVersionModel::initWithDic(nullptr)->updateUrl->utf8(), "");
}

}  // namespace
