/*
 * Holds two groups of process-wide settings, each in file-level variables behind its own mutex,
 * and hands them out as copies. One group is read from and written back to an XML file; the other
 * starts from built-in defaults that a second XML file may override. Numbers from both files pass
 * through strict parsers that leave the target alone on bad text, so a damaged entry costs only
 * that entry. For the second group InitParam must run before LoadParam, because its first run
 * overwrites whatever was loaded.
 */
#include "Sonvix/avqostransfer/CParamConfig.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/XmlChild.h"
#include "base/folders.h"
#include "platform/atomic_file.h"
#include "base/XmlFile.h"

namespace avqos_transfer {

namespace {

constexpr int kParamLogLevel = 2;
constexpr uint32_t kParamTextChars = 64;

// Guards the record and the test switch below. No function takes this lock together with
// g_autoLock, so there is no lock order to keep.
std::mutex g_paramLock;
QosParamRecord g_param;
bool g_interruptSave = false;

// Sets only the fields where video departs from the defaults of AutoAdjustParam; audio uses those
// unchanged.
AutoAdjustParam VideoDefaults() {
  AutoAdjustParam video;
  video.cpu = 80;
  video.upscale = 1.1;
  video.badcount = 1;
  video.downscale = 0.5;
  return video;
}

std::mutex g_autoLock;
bool g_autoDone = false;
AutoAdjustParam g_audio;
// Initialised here as well, so Video() gives the video defaults even before InitParam has run.
AutoAdjustParam g_video = VideoDefaults();

// Lets a value be followed by line breaks or indentation in the XML, while "12ms" is refused as a
// whole instead of being read as 12.
bool OnlySpaceLeft(const char* end) {
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  return *end == '\0';
}

// The child's text, at most 64 characters, when it is a whole decimal integer that
// fits; *out untouched otherwise.
void ReadParamInt(TiXmlNode* parent, const char* name, int* out) {
  char text[kParamTextChars + 1] = {};
  if (!WBASELIB::XmlGetChildString(parent, name, text, sizeof(text))) return;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good value.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // An end equal to the start means no digits were found. The int limits matter where long has 64
  // bits: 3000000000 parses without ERANGE there but does not fit.
  if (end == text || !OnlySpaceLeft(end) || errno == ERANGE || value < INT_MIN || value > INT_MAX) return;
  *out = static_cast<int>(value);
}

// The same for a finite real number.
void ReadParamReal(TiXmlNode* parent, const char* name, double* out) {
  char text[kParamTextChars + 1] = {};
  if (!WBASELIB::XmlGetChildString(parent, name, text, sizeof(text))) return;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod accepts "inf" and "nan" as numbers, so finiteness needs its own test.
  if (end == text || !OnlySpaceLeft(end) || errno == ERANGE || !std::isfinite(value)) return;
  *out = value;
}

// Three decimals are kept, so 0.12345 is stored as 0.123 and a reloaded value may differ slightly
// from the one saved.
void AddRealChild(TiXmlNode* parent, const char* name, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.3f", value);
  WBASELIB::XmlAddChildText(parent, name, text);
}

// Overlays the file on the values already in param: a missing block, group or entry keeps what was
// there. The name bovr occurs in both groups and goes to a separate field for each.
void ReadAutoAdjust(TiXmlElement* root, const char* medium, AutoAdjustParam* param) {
  TiXmlElement* block = root->FirstChildElement(medium);
  if (!block) return;
  ReadParamInt(block, "autoadjust", &param->autoadjust);
  if (TiXmlElement* good = block->FirstChildElement("goodcond")) {
    ReadParamInt(good, "fecplr", &param->fecplr);
    ReadParamInt(good, "plr", &param->plr);
    ReadParamInt(good, "bovr", &param->goodBovr);
    ReadParamInt(good, "bfecplr", &param->bfecplr);
    ReadParamInt(good, "bplr", &param->bplr);
    ReadParamInt(good, "goodcount", &param->goodcount);
    ReadParamInt(good, "cpu", &param->cpu);
    ReadParamReal(good, "upscale", &param->upscale);
  }
  if (TiXmlElement* bad = block->FirstChildElement("badcond")) {
    ReadParamInt(bad, "bovr", &param->badBovr);
    ReadParamInt(bad, "badcount", &param->badcount);
    ReadParamReal(bad, "downscale", &param->downscale);
  }
}

}  // namespace

// No separator is added, so the documents path has to end with one. Takes no lock, which lets
// SaveParam call it while holding g_paramLock.
std::string CParamConfig::FilePath() { return std::string(WBASELIB::GetDocumentsPath()) + "QosCfg.xml"; }

void CParamConfig::LoadParam() {
  std::lock_guard<std::mutex> hold(g_paramLock);
  // Going back to defaults first means that a missing file, root or entry yields the default and
  // not a value from an earlier load or SetParam.
  g_param = QosParamRecord{};
  TiXmlDocument document;
  if (!LoadXmlFile(&document, FilePath())) return;
  TiXmlElement* root = document.FirstChildElement("root");
  if (!root) return;
  ReadParamInt(root, "ALostDuration", &g_param.ALostDuration);
  ReadParamReal(root, "ARScale", &g_param.ARScale);
  ReadParamInt(root, "VLostDuration", &g_param.VLostDuration);
  ReadParamReal(root, "VRScale", &g_param.VRScale);
  AVQOS_LOG(kParamLogLevel, "INF:CParamConfig::LoadParam ALostDuration[%d] ARScale[%f] VLostDuration[%d] VRScale[%f]",
            g_param.ALostDuration, g_param.ARScale, g_param.VLostDuration, g_param.VRScale);
}

// Puts the record in range, renders it to text in memory and writes that in one go. The lock is
// held to the end, so other callers of this group wait for the disk.
bool CParamConfig::SaveParam() {
  std::lock_guard<std::mutex> hold(g_paramLock);
  const QosParamRecord defaults;
  // A value out of range is replaced by its default, not moved to the nearest limit: a duration of
  // 640 stays, 641 becomes the default. The change is made in g_param itself, so GetParam returns
  // the corrected values afterwards.
  if (g_param.ARScale > 1 || g_param.ARScale < 0) g_param.ARScale = defaults.ARScale;
  if (g_param.ALostDuration < 20 || g_param.ALostDuration > 640) g_param.ALostDuration = defaults.ALostDuration;
  if (g_param.VRScale > 0.5 || g_param.VRScale < 0) g_param.VRScale = defaults.VRScale;
  if (g_param.VLostDuration < 20 || g_param.VLostDuration > 640) g_param.VLostDuration = defaults.VLostDuration;

  TiXmlDocument document;
  // The document takes ownership of linked nodes and deletes them with itself, so they are not
  // freed here.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlNode* root = document.LinkEndChild(new TiXmlElement("root"));
  WBASELIB::XmlAddChildInt(root, "ALostDuration", g_param.ALostDuration);
  WBASELIB::XmlAddChildInt(root, "VLostDuration", g_param.VLostDuration);
  AddRealChild(root, "ARScale", g_param.ARScale);
  AddRealChild(root, "VRScale", g_param.VRScale);
  TiXmlPrinter printer;
  document.Accept(&printer);
  // Copies the text because the pointer belongs to the printer.
  const std::string text = printer.CStr();

  // A save cut short (a crash, a full disk) must not leave half a file behind.
  WBASELIB::CreateDirectoryRecursive(WBASELIB::GetDocumentsPath());
  const bool interrupt = g_interruptSave;
  std::string reason;
  const bool saved = platform::WriteFileAtomic(
      FilePath(),
      [&](FILE* file) {
        const size_t length = interrupt ? text.size() / 2 : text.size();
        // A short write returns false, so the save is reported as failed. The test switch imitates
        // this by writing half the text, 100 of 200 bytes, and returning false as well.
        return std::fwrite(text.data(), 1, length, file) == length && !interrupt;
      },
      &reason);
  // A failed save is logged and returned to the caller; the corrected values stay in memory, so a
  // later call can try again.
  if (!saved) {
    AVQOS_LOG(kParamLogLevel, "ERR:CParamConfig::SaveParam %s failed: %s", FilePath().c_str(), reason.c_str());
  }
  AVQOS_LOG(kParamLogLevel, "INF:CParamConfig::SaveParam ALostDuration[%d] ARScale[%f] VLostDuration[%d] VRScale[%f]",
            g_param.ALostDuration, g_param.ARScale, g_param.VLostDuration, g_param.VRScale);
  return saved;
}

QosParamRecord CParamConfig::GetParam() {
  std::lock_guard<std::mutex> hold(g_paramLock);
  return g_param;
}

// Changes memory only and takes the record as given; range limits are applied, and the disk
// reached, when SaveParam runs.
void CParamConfig::SetParam(const QosParamRecord& record) {
  std::lock_guard<std::mutex> hold(g_paramLock);
  g_param = record;
}

// Stays in force for every later save until it is switched off.
void CParamConfig::SetInterruptSaveForTest(bool interrupt) {
  std::lock_guard<std::mutex> hold(g_paramLock);
  g_interruptSave = interrupt;
}

std::string CAVAutoAdjustParam::FilePath() {
  char path[4096];
  std::snprintf(path, sizeof(path), "%sqos.data", WBASELIB::GetDocumentsPath());
  return path;
}

void CAVAutoAdjustParam::InitParam() {
  std::lock_guard<std::mutex> hold(g_autoLock);
  // Later calls do nothing, which keeps values loaded since the first one from being thrown away.
  if (g_autoDone) return;
  g_autoDone = true;
  g_audio = AutoAdjustParam{};
  g_video = VideoDefaults();
  const AutoAdjustParam& a = g_audio;
  const AutoAdjustParam& v = g_video;
  AVQOS_LOG(kParamLogLevel,
            "INF:CAVAutoAdjustParam::InitParam Audio:bAuto[%d],GoodCond[FecPLR:%d PLR:%d BOVR:%d \t\tBPLR:%d "
            "BFecPLR:%d GoodC:%d CpuLoad:%d Ups:%f],BadCond[BOVR:%d BadC:%d Dns:%f].",
            a.autoadjust, a.fecplr, a.plr, a.goodBovr, a.bplr, a.bfecplr, a.goodcount, a.cpu, a.upscale, a.badBovr,
            a.badcount, a.downscale);
  AVQOS_LOG(kParamLogLevel,
            "INF:CAVAutoAdjustParam::InitParam Video:bAuto[%d],GoodCond[FecPLR:%d PLR:%d BOVR:%d \t\tBPLR:%d "
            "BFecPLR:%d GoodC:%d CpuLoad:%d Ups:%f],BadCond[BOVR:%d BadC:%d Dns:%f].",
            v.autoadjust, v.fecplr, v.plr, v.goodBovr, v.bplr, v.bfecplr, v.goodcount, v.cpu, v.upscale, v.badBovr,
            v.badcount, v.downscale);
}

// Unlike CParamConfig::LoadParam, this does not go back to defaults first: without a readable file
// or root the current values stay, and entries absent from a second load keep what the first one
// set.
void CAVAutoAdjustParam::LoadParam() {
  std::lock_guard<std::mutex> hold(g_autoLock);
  TiXmlDocument document;
  if (!LoadXmlFile(&document, FilePath())) return;
  TiXmlElement* root = document.FirstChildElement("root");
  if (!root) return;
  ReadAutoAdjust(root, "audio", &g_audio);
  ReadAutoAdjust(root, "video", &g_video);
  const AutoAdjustParam& a = g_audio;
  const AutoAdjustParam& v = g_video;
  AVQOS_LOG(kParamLogLevel,
            "INF:CAVAutoAdjustParam::LoadParam Audio:bAuto[%d],GoodCond[FecPLR:%d PLR:%d BOVR:%d\t\t BPLR:%d "
            "BFecPLR:%d GoodC:%d CpuLoad:%d Ups:%f],BadCond[BOVR:%d BadC:%d Dns:%f].",
            a.autoadjust, a.fecplr, a.plr, a.goodBovr, a.bplr, a.bfecplr, a.goodcount, a.cpu, a.upscale, a.badBovr,
            a.badcount, a.downscale);
  AVQOS_LOG(kParamLogLevel,
            "INF:CAVAutoAdjustParam::LoadParam Video:bAuto[%d],GoodCond[FecPLR:%d PLR:%d BOVR:%d\t\t BPLR:%d "
            "BFecPLR:%d GoodC:%d CpuLoad:%d Ups:%f],BadCond[BOVR:%d BadC:%d Dns:%f].",
            v.autoadjust, v.fecplr, v.plr, v.goodBovr, v.bplr, v.bfecplr, v.goodcount, v.cpu, v.upscale, v.badBovr,
            v.badcount, v.downscale);
}

// Returns a copy made under the lock. A load can run between a call to this and one to Video(), so
// the two copies need not come from the same load.
AutoAdjustParam CAVAutoAdjustParam::Audio() {
  std::lock_guard<std::mutex> hold(g_autoLock);
  return g_audio;
}

AutoAdjustParam CAVAutoAdjustParam::Video() {
  std::lock_guard<std::mutex> hold(g_autoLock);
  return g_video;
}

// Clears only the flag; the values remain until the next InitParam sets them back to defaults.
void CAVAutoAdjustParam::ResetForTest() {
  std::lock_guard<std::mutex> hold(g_autoLock);
  g_autoDone = false;
}

}  // namespace avqos_transfer
