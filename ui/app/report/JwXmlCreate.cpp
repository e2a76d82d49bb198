#include "ui/app/report/JwXmlCreate.h"

#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"

namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string DefaultString(const char* key) {
  auto value = NSUserDefaults::standardUserDefaults().stringForKey(key);
  return value ? value->utf8() : std::string();
}

void AddText(TiXmlElement* parent, const char* name, const std::string& text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text.c_str()));
  parent->LinkEndChild(element);
}

// Copies a tree without following links; files end 0600, folders 0700.
void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(from, ec);
  if (ec) return;
  if (fs::is_regular_file(status)) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, ec);
    return;
  }
  if (!fs::is_directory(status)) return;
  fs::create_directory(to, ec);
  fs::permissions(to, fs::perms::owner_all, ec);
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    CopyTree(it->path(), to / it->path().filename());
}

}  // namespace

void JwXmlCreate::createXml(const std::optional<std::string>& desc, const std::optional<std::string>& contact,
                            bool manual) {
  createXml(platform::DocumentsDir(), desc, contact, manual);
}

void JwXmlCreate::createXml(const std::string& folder, const std::optional<std::string>& desc,
                            const std::optional<std::string>& contact, bool manual) {
  std::unique_ptr<IReportDataSource> source = DiagnosticsServices::makeReportDataSource();
  if (!source) {
    UiLogLine("JwXmlCreate: no report data source; Report.xml not written");
    return;
  }
  using Field = IReportDataSource::Field;
  const std::string code = manual ? "" : "2001", text = manual ? "" : "crash";
  source->set(Field::desc, desc.value_or(""));
  source->set(Field::contact, contact.value_or(""));
  if (manual) {
    source->set(Field::code, code);
    source->set(Field::text, text);
  }
  source->set(Field::userRight, DefaultString("configUserRight"));
  source->set(Field::dataState, DefaultString("configDataState"));
  source->set(Field::roomId, DefaultString("configRoomID"));
  source->set(Field::roomName, DefaultString("configRoomName"));
  source->set(Field::roomSrvAddr, DefaultString("configRoomSrvAddr"));
  source->set(Field::loginSrvAddr, DefaultString("configLastloginSrvAddr"));
  source->runInfo();

  std::vector<std::string> devices = source->device();
  devices.resize(3);
  TiXmlDocument document;
  auto* root = new TiXmlElement("root");
  document.LinkEndChild(root);
  AddText(root, "time", source->time());
  AddText(root, "osinfo", source->osinfo());
  AddText(root, "cpuinfo", "");
  AddText(root, "meminfo", "");
  AddText(root, "productid", source->productid());
  AddText(root, "product", source->product());
  AddText(root, "version", source->version());
  AddText(root, "runinfo", source->runinfo());
  auto* audiocap = new TiXmlElement("audiocap");
  AddText(audiocap, "device", devices[0]);
  AddText(audiocap, "device", "");
  root->LinkEndChild(audiocap);
  auto* audioplay = new TiXmlElement("audioplay");
  AddText(audioplay, "device", devices[1]);
  root->LinkEndChild(audioplay);
  auto* videocap = new TiXmlElement("videocap");
  AddText(videocap, "device", devices[2]);
  root->LinkEndChild(videocap);
  auto* error = new TiXmlElement("error");
  auto* item = new TiXmlElement("item");
  AddText(item, "code", code);
  AddText(item, "text", text);
  error->LinkEndChild(item);
  AddText(error, "desc", desc.value_or(""));
  root->LinkEndChild(error);
  AddText(root, "contact", contact.value_or(""));

  TiXmlPrinter printer;
  document.Accept(&printer);
  const std::string xml = printer.Str();
  std::string reason;
  const std::string path = WithSlash(folder) + "Report.xml";
  if (!platform::WriteFileAtomic(
          path, [&](FILE* file) { return std::fwrite(xml.data(), 1, xml.size(), file) == xml.size(); }, &reason))
    UiLogLine("JwXmlCreate: writing %s failed: %s", path.c_str(), reason.c_str());
}

void JwXmlCreate::createLogDoc() { createLogDoc(platform::DocumentsDir()); }

std::mutex& JwXmlCreate::logDocMutex() {
  static std::mutex mutex;
  return mutex;
}

void JwXmlCreate::createLogDoc(const std::string& folder) {
  const fs::path base = WithSlash(folder);
  const fs::path logDoc = base / "logDoc";
  if (!platform::EnsureDir(logDoc.string())) {
    UiLogLine("JwXmlCreate: cannot create %s", logDoc.c_str());
    return;
  }
  // Fresh copies: what an earlier run left would otherwise be packed again.
  std::error_code ec;
  fs::remove_all(logDoc / "log", ec);
  fs::remove(logDoc / "Report.xml", ec);
  if (fs::is_directory(fs::symlink_status(base / "log", ec))) CopyTree(base / "log", logDoc / "log");
  if (fs::is_regular_file(fs::symlink_status(base / "Report.xml", ec)))
    CopyTree(base / "Report.xml", logDoc / "Report.xml");
}
