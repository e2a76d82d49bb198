#include "ui/home/web/KQH5Envelopes.h"

#include <rapidjson/document.h>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"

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

void KQAppToH5Data::writeText(KQJsonWriter& writer, const char* key, const std::optional<std::string>& value) {
  if (!value) return;
  writer.Key(key);
  writer.String(value->data(), static_cast<rapidjson::SizeType>(value->size()));
}

void KQAppToH5Data::writeInteger(KQJsonWriter& writer, const char* key, int64_t value) {
  writer.Key(key);
  writer.Int64(value);
}

void KQAppToH5Data::writeFields(KQJsonWriter& writer) const {
  writeText(writer, "oauthVerify", oauthVerify);
  writeText(writer, "interfaceDomain", interfaceDomain);
  writeInteger(writer, "result", result);
  writeText(writer, "language", language);
  writeOwnFields(writer);
}

std::string KQAppToH5Model::toJSONString() const {
  rapidjson::StringBuffer buffer;
  KQJsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("identity");
  writer.String(identity.data(), static_cast<rapidjson::SizeType>(identity.size()));
  writer.Key("page");
  writer.String(page.data(), static_cast<rapidjson::SizeType>(page.size()));
  writer.Key("type");
  writer.Int64(type);
  writer.Key("data");
  writer.StartObject();
  if (data) data->writeFields(writer);
  writer.EndObject();
  if (json) {
    writer.Key("json");
    writer.String(json->data(), static_cast<rapidjson::SizeType>(json->size()));
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}
