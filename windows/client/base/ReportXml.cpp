#include "windows/client/base/ReportXml.h"

#include <tinyxml.h>

#include <cstdio>
#include <ctime>

#include "base/charset.h"
#include "platform/private_file.h"

namespace kqcommon {
namespace {

// Texts from outside (a room or user name from the server, a device's own name) may hold
// characters XML 1.0 cannot carry, even escaped: each becomes U+FFFD, so the document
// stays readable.
std::string XmlText(std::wstring text) {
  for (wchar_t& c : text) {
    const uint32_t code = uint32_t(c);
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    if (!allowed) c = L'\uFFFD';
  }
  return WBASELIB::WideToUtf8String(text.c_str());
}

TiXmlElement* AddText(TiXmlNode* parent, const char* name, const std::string& text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text));
  parent->LinkEndChild(element);
  return element;
}

void AddDevices(TiXmlNode* root, const char* name, const std::vector<std::wstring>& names) {
  auto* list = new TiXmlElement(name);
  for (const std::wstring& device : names) AddText(list, "device", XmlText(device));
  root->LinkEndChild(list);
}

// ctime's 24 characters, without its line end.
std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

}  // namespace

std::string ReportXmlText(const wchar_t* productId, const wchar_t* product, const wchar_t* version,
                          const wchar_t* runInfo, const std::vector<ReportError>& errors,
                          const ReportDevices& devices) {
  TiXmlDocument document;
  // A declaration without a version is not well-formed XML; readers refuse it.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  auto* root = new TiXmlElement("root");
  document.LinkEndChild(root);
  AddText(root, "time", LocalTimeText());
  AddText(root, "osinfo", XmlText(GetOsInfo()));
  AddText(root, "cpuinfo", XmlText(GetCpuInfo()));
  AddText(root, "meminfo", XmlText(GetMemInfo()));
  const std::pair<const char*, const wchar_t*> given[] = {
      {"productid", productId}, {"product", product}, {"version", version}, {"runinfo", runInfo}};
  for (const auto& [name, text] : given)
    if (text) AddText(root, name, XmlText(text));
  AddDevices(root, "audiocap", devices.audioCapture);
  AddDevices(root, "audioplay", devices.audioPlay);
  AddDevices(root, "videocap", devices.videoCapture);
  auto* errorList = new TiXmlElement("error");
  for (const ReportError& error : errors) {
    auto* item = new TiXmlElement("item");
    AddText(item, "code", std::to_string(error.code));
    AddText(item, "text", XmlText(error.text));
    errorList->LinkEndChild(item);
  }
  errorList->LinkEndChild(new TiXmlElement("desc"));
  root->LinkEndChild(errorList);
  root->LinkEndChild(new TiXmlElement("contact"));
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.CStr();
}

bool WriteReportXml(const wchar_t* productId, const wchar_t* product, const wchar_t* version, const wchar_t* runInfo,
                    const std::vector<ReportError>& errors, const wchar_t* path) {
  if (!path || !*path) return false;
  const std::string text = ReportXmlText(productId, product, version, runInfo, errors, ListReportDevices());
  FILE* file = platform::OpenPrivateFile(WBASELIB::WideToUtf8String(path), false);
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace kqcommon
