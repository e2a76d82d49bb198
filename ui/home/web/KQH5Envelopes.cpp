#include "ui/home/web/KQH5Envelopes.h"

#include <rapidjson/document.h>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/front/ModelPropertyTree.h"

namespace {

const rapidjson::Value* EnvelopeMember(const rapidjson::Value& object, const char* key) {
  auto found = object.FindMember(key);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

}  // namespace

std::shared_ptr<KQH5ToAppModel> KQH5ToAppModel::fromMessageBody(const std::string& body) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
  if (document.HasParseError()) return nullptr;
  if (document.IsString()) {  // a page that posted JSON.stringify(envelope)
    const std::string inner(document.GetString(), document.GetStringLength());
    rapidjson::Document again;
    again.Parse<rapidjson::kParseIterativeFlag>(inner.data(), inner.size());
    if (again.HasParseError()) return nullptr;
    document.Swap(again);
  }
  if (!document.IsObject() || !jsonvalues::WithinDepth(document, 0)) return nullptr;
  auto model = std::make_shared<KQH5ToAppModel>();
  model->json = body;
  if (const auto* v = EnvelopeMember(document, "identity"); v && v->IsString()) model->identity.assign(v->GetString(), v->GetStringLength());
  if (const auto* v = EnvelopeMember(document, "page"); v && v->IsString()) model->page.assign(v->GetString(), v->GetStringLength());
  if (const auto* v = EnvelopeMember(document, "type"); v && v->IsInt64()) model->type = v->GetInt64();
  if (const auto* v = EnvelopeMember(document, "data")) model->data = jsonvalues::Decode(*v);
  return model;
}

std::shared_ptr<NSDictionary> KQH5ToAppModel::dataDictionary() const { return ns_cast<NSDictionary>(data); }

std::optional<std::string> KQH5ToAppModel::dataText(const char* key) const {
  auto dictionary = dataDictionary();
  if (!dictionary) return std::nullopt;
  auto text = ns_cast<NSString>(dictionary->objectForKey(key));
  if (!text) return std::nullopt;
  return text->utf8();
}

std::shared_ptr<NSMutableString> KQH5Text(std::string_view utf8) { return NSMutableString::make(utf8); }

KQ_PROPERTIES(KQAppToH5Data, KQ_H5_DATA_PROPERTIES(KQAppToH5Data))

KQ_PROPERTIES(KQAppToH5Model, KQ_PROPERTY(KQAppToH5Model, identity), KQ_PROPERTY(KQAppToH5Model, data),
              KQ_PROPERTY(KQAppToH5Model, type), KQ_PROPERTY(KQAppToH5Model, page), KQ_PROPERTY(KQAppToH5Model, json))

std::string KQEscapeLineSeparators(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    // U+2028 is E2 80 A8 in UTF-8, U+2029 E2 80 A9.
    if (json[i] == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
        (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    out += json[i];
  }
  return out;
}

std::string KQAppToH5Model::toJSONString() const {
  // Answers live on the stack: a pointer that owns nothing lends the tree walk this one.
  const Id self(Id(), const_cast<KQAppToH5Model*>(this));
  return KQEscapeLineSeparators(ModelPropertyJson(self));
}
