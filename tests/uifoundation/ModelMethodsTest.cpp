#include <gtest/gtest.h>

#include "ui/foundation/models/BLModel.h"
#include "ui/foundation/models/KQObjectModelAdditions.h"
#include "ui/foundation/support/UiLog.h"

namespace {

class ScheduleChildModel final : public BLModel {
 public:
  KQ_VALUE_OBJECT(ScheduleChildModel)
  std::shared_ptr<NSString> name;
  int64_t seats = 0;
};

class ScheduleRowModel : public BLModel {
 public:
  KQ_VALUE_OBJECT(ScheduleRowModel)
  std::shared_ptr<NSString> title;
  std::shared_ptr<NSMutableArray> members;
  std::shared_ptr<NSMutableDictionary> extras;
  std::shared_ptr<NSMutableString> note;
  std::shared_ptr<NSArray> tags;
  int64_t startTime = 0;
  int32_t level_ = 0;
  std::shared_ptr<ScheduleChildModel> host;
};

class RenamedRowModel final : public ScheduleRowModel {
 public:
  KQ_VALUE_OBJECT(RenamedRowModel)
  std::shared_ptr<NSDictionary> keyConvertMapDic() const override {
    auto renames = NSMutableDictionary::make();
    renames->setObject(NSString::from("subject"), NSString::from("topic"));
    return renames;
  }
  std::shared_ptr<NSString> topic;
};

// A value object of another class with some like-named fields.
class ScheduleCopyModel final : public BLModel {
 public:
  KQ_VALUE_OBJECT(ScheduleCopyModel)
  std::shared_ptr<NSString> title;
  std::shared_ptr<NSMutableArray> members;
  int64_t level_ = 0;
  std::shared_ptr<NSString> unrelated;
};

}  // namespace

KQ_PROPERTIES(ScheduleChildModel, KQ_PROPERTY(ScheduleChildModel, name), KQ_PROPERTY(ScheduleChildModel, seats))
KQ_PROPERTIES(ScheduleRowModel, KQ_PROPERTY(ScheduleRowModel, title), KQ_PROPERTY(ScheduleRowModel, members),
              KQ_PROPERTY(ScheduleRowModel, extras), KQ_PROPERTY(ScheduleRowModel, note),
              KQ_PROPERTY(ScheduleRowModel, tags), KQ_PROPERTY(ScheduleRowModel, startTime),
              KQ_PROPERTY(ScheduleRowModel, level_), KQ_PROPERTY(ScheduleRowModel, host))
KQ_PROPERTIES(RenamedRowModel, KQ_PROPERTY(RenamedRowModel, topic))
KQ_PROPERTIES(ScheduleCopyModel, KQ_PROPERTY(ScheduleCopyModel, title), KQ_PROPERTY(ScheduleCopyModel, members),
              KQ_PROPERTY(ScheduleCopyModel, level_), KQ_PROPERTY(ScheduleCopyModel, unrelated))

namespace {

std::shared_ptr<NSDictionary> Dict(std::vector<std::pair<const char*, Id>> entries) {
  auto dictionary = NSMutableDictionary::make();
  for (auto& [key, value] : entries) dictionary->setObject(value, NSString::from(key));
  return dictionary;
}

Id Text(const char* text) { return NSString::from(text); }
Id Number(long long n) { return NSNumber::numberWithInteger(n); }

std::string TextOf(const std::shared_ptr<NSString>& text) { return text ? "\"" + text->utf8() + "\"" : "nil"; }

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    SetUiLogCallback([this](const std::string& line) { lines.push_back(line); });
  }
  ~LogCapture() { SetUiLogCallback(nullptr); }
};

}  // namespace

TEST(ModelMethodsTest, NewListModelAndItsFill) {
  auto fresh = BLModel::make();
  EXPECT_EQ(fresh->isSelected, 0);
  EXPECT_EQ(fresh->row, 0);
  EXPECT_EQ(fresh->userInfo, nullptr);

  // init fills only the subclass's own fields; BLModel's are never visited.
  auto keep = NSMutableArray::make();
  auto row = std::make_shared<ScheduleRowModel>();
  row->members = keep;
  initNilPropertyData(*row);
  EXPECT_EQ(TextOf(row->title), "\"\"");
  EXPECT_EQ(ns_cast<NSMutableString>(Id(row->title)), nullptr);  // an immutable empty string
  EXPECT_EQ(row->members, keep);                                 // a field with a value keeps it
  ASSERT_NE(row->extras, nullptr);
  EXPECT_EQ(row->extras->count(), 0u);
  EXPECT_EQ(row->note, nullptr);  // a mutable string has no empty value
  ASSERT_NE(row->tags, nullptr);
  EXPECT_EQ(ns_cast<NSMutableArray>(Id(row->tags)), nullptr);
  EXPECT_EQ(row->host, nullptr);  // a model class is not object-family
  EXPECT_EQ(row->userInfo, nullptr);

  auto made = BLModel::make<ScheduleRowModel>();
  EXPECT_NE(made->members, nullptr);
  auto data = initPropertyData<ScheduleRowModel>();
  EXPECT_NE(data->title, nullptr);
  EXPECT_EQ(data->note, nullptr);
}

TEST(ModelMethodsTest, FromDictionariesByTheKeyRules) {
  auto userInfo = std::make_shared<NSObject>();
  const struct {
    const char* name;
    Id input;
    std::function<void(const std::shared_ptr<ScheduleRowModel>&)> check;
  } cases[] = {
      {"not a dictionary gives nil", NSArray::with({Dict({{"title", Text("x")}})}),
       [](const auto& row) { EXPECT_EQ(row, nullptr); }},
      {"a string gives nil", Text("title"), [](const auto& row) { EXPECT_EQ(row, nullptr); }},
      {"leading underscore: the property's key; trailing: the key without it",
       Dict({{"title", Text("Weekly")}, {"startTime", Number(1700000000)}, {"level", Number(3)},
             {"level_", Number(9)}, {"_title", Text("wrong")}}),
       [](const auto& row) {
         ASSERT_NE(row, nullptr);
         EXPECT_EQ(TextOf(row->title), "\"Weekly\"");
         EXPECT_EQ(row->startTime, 1700000000);
         EXPECT_EQ(row->level_, 3);
       }},
      {"NSNull empties a string and leaves an integer",
       Dict({{"title", NSNull::null()}, {"startTime", NSNull::null()}}),
       [](const auto& row) {
         ASSERT_NE(row, nullptr);
         EXPECT_EQ(row->title, nullptr);
         EXPECT_EQ(row->startTime, 0);
       }},
      {"a nested dictionary under a model-class field becomes that class",
       Dict({{"host", Dict({{"name", Text("Lin")}, {"seats", Number(12)}, {"extra", Text("ignored")}})}}),
       [](const auto& row) {
         ASSERT_NE(row, nullptr);
         ASSERT_NE(row->host, nullptr);
         EXPECT_EQ(TextOf(row->host->name), "\"Lin\"");
         EXPECT_EQ(row->host->seats, 12);
       }},
      {"a missing key keeps the init default; unknown keys are ignored", Dict({{"nobody", Text("x")}}),
       [](const auto& row) {
         ASSERT_NE(row, nullptr);
         EXPECT_EQ(TextOf(row->title), "\"\"");
         EXPECT_NE(row->members, nullptr);
       }},
      {"a value of the wrong class leaves the field", Dict({{"members", Text("x")}, {"startTime", Text("5")}}),
       [](const auto& row) {
         ASSERT_NE(row, nullptr);
         EXPECT_EQ(row->members->count(), 0u);
         EXPECT_EQ(row->startTime, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(modelWithDict<ScheduleRowModel>(c.input));
  }
  (void)userInfo;
}

TEST(ModelMethodsTest, KeyConvertMapRenamesOnlyItsFields) {
  EXPECT_EQ(BLModel::make()->keyConvertMapDic(), nullptr);
  auto row = modelWithDict<RenamedRowModel>(Dict({{"subject", Text("Renamed")}, {"topic", Text("plain")}}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(TextOf(row->topic), "\"Renamed\"");
}

TEST(ModelMethodsTest, ArraysOfDictionaries) {
  auto empty = dicArrToModelArr<ScheduleRowModel>(NSArray::with({}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count(), 0u);
  EXPECT_EQ(dicArrToModelArr<ScheduleRowModel>(Dict({})), nullptr);
  auto rows = dicArrToModelArr<ScheduleRowModel>(
      NSArray::with({Dict({{"title", Text("a")}}), Text("not a dictionary"), NSNull::null(), Dict({{"title", Text("b")}})}));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->count(), 2u);
  EXPECT_EQ(TextOf(ns_cast<ScheduleRowModel>(rows->objectAtIndex(1))->title), "\"b\"");
}

TEST(ModelMethodsTest, CopyFromAnotherClassSharesObjects) {
  auto source = std::make_shared<ScheduleCopyModel>();
  source->title = NSString::from("Shared");
  source->members = NSMutableArray::make();
  source->level_ = 4;
  source->unrelated = NSString::from("x");
  auto copy = initWithObj<ScheduleRowModel>(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->title, source->title);
  EXPECT_EQ(copy->members, source->members);  // the same array, not a copy
  EXPECT_EQ(copy->level_, 4);
  EXPECT_NE(initWithObj<ScheduleRowModel>(Text("no fields")), nullptr);
}

TEST(ModelMethodsTest, ToDictionaryLeavesOutNil) {
  auto row = std::make_shared<ScheduleRowModel>();
  row->title = NSString::from("T");
  row->startTime = 7;
  auto dictionary = modelToDictionary(*row);
  std::vector<std::string> keys;
  for (const auto& [key, value] : dictionary->entries()) keys.push_back(key->description());
  // Declared properties only ("level_" is a plain instance variable); nil values left out.
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "startTime"}));
  EXPECT_EQ(ns_cast<NSNumber>(dictionary->objectForKey("startTime"))->integerValue(), 7);
}

TEST(ModelMethodsTest, DeveloperLinesShowNamesAndTypesNeverValues) {
  LogCapture log;
  auto row = std::make_shared<ScheduleRowModel>();
  row->title = NSString::from("secret-value");
  row->startTime = 987654;
  printIvarList(*row);
  ASSERT_EQ(log.lines.size(), 8u);
  EXPECT_EQ(log.lines[0], "成员名:_title, 类型：@\"NSString\" ");
  EXPECT_EQ(log.lines[3], "成员名:_note, 类型：@\"NSMutableString\" ");
  EXPECT_EQ(log.lines[5], "成员名:_startTime, 类型：q ");
  EXPECT_EQ(log.lines[6], "成员名:level_, 类型：i ");
  EXPECT_EQ(log.lines[7], "成员名:_host, 类型：@\"ScheduleChildModel\" ");

  log.lines.clear();
  propertyWithDict(NSArray::with({Dict({{"name", Text("hidden-name")},
                                        {"gone", NSNull::null()},
                                        {"list", NSArray::with({})},
                                        {"map", Dict({})},
                                        {"ratio", NSNumber::numberWithDouble(0.5)},
                                        {"count", Number(42)},
                                        {"on", NSNumber::numberWithBool(true)}})}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "数据模型快速创建(复制粘贴到相应的模型中)：\n"
            "\n@property (nonatomic, strong) NSString *name;\n"
            "\n@property (nonatomic, strong) NSString *gone;\n"
            "\n@property (nonatomic, strong) NSArray *list;\n"
            "\n@property (nonatomic, strong) NSDictionary *map;\n"
            "\n@property (nonatomic, assign) double ratio;\n"
            "\n@property (nonatomic, assign) long count;\n"
            "\n@property (nonatomic, assign) int on;\n");
  for (const auto& line : log.lines) EXPECT_EQ(line.find("hidden-name"), std::string::npos);

  log.lines.clear();
  propertyWithDict(Text("x"));
  propertyWithDict(NSArray::with({}));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"参数非字典，不能自动生成属性", "参数非字典，不能自动生成属性"}));
}

namespace {
// A reply class that holds its own kind (a reply chain, a folder tree).
class ModelChainNode final : public BLModel {
 public:
  KQ_VALUE_OBJECT(ModelChainNode)
  int64_t level = 0;
  std::shared_ptr<ModelChainNode> next;
};
}  // namespace

KQ_PROPERTIES(ModelChainNode, KQ_PROPERTY(ModelChainNode, level), KQ_PROPERTY(ModelChainNode, next))

TEST(ModelMethodsTest, DeeplyNestedReplyStopsAtTheNestingBound) {
  LogCapture log;
  Id reply;
  for (int level = 500; level >= 0; --level)
    reply = level == 500 ? Dict({{"level", Number(level)}}) : Dict({{"level", Number(level)}, {"next", reply}});
  auto head = modelWithDict<ModelChainNode>(reply);
  ASSERT_NE(head, nullptr);
  int depth = 0;
  for (auto node = head; node; node = node->next) {
    EXPECT_EQ(node->level, depth);
    ++depth;
  }
  EXPECT_EQ(depth, 64);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "ModelChainNode: nested deeper than 64 levels, next left empty");
}
