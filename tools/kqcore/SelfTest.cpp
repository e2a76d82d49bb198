#include "tools/kqcore/SelfTest.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gantrel/framework/framelogger.h"
#include "windows/client/base/FrameworkLoader.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WaveFileWriter.h"
#include "windows/client/base/WinText.h"

namespace {

std::wstring WideOf(const char* text) {
  if (text == nullptr) return {};
  std::vector<wchar_t> wide(std::char_traits<char>::length(text) * 2 + 2);
  if (WBASELIB::win::Utf8ToWide(text, wide.data(), uint32_t(wide.size())) == 0) return {};
  return wide.data();
}

bool ConvertStep() {
  const char cp936[] = "\xBB\xE1\xD2\xE9";  // "meeting" in CP936
  wchar_t wide[8] = {};
  char utf8[16] = {};
  if (WBASELIB::win::CodePageToWide("CP936", cp936, wide, 8) == 0 ||
      WBASELIB::win::WideToUtf8(wide, utf8, sizeof utf8) == 0) {
    std::printf("cp936: conversion failed\n");
    return false;
  }
  std::printf("cp936: BBE1D2E9 -> U+%04X U+%04X -> %s\n", unsigned(wide[0]), unsigned(wide[1]), utf8);
  return true;
}

bool WaveStep(const std::string& folder) {
  const std::string path = folder + "/kqcore-selftest.wav";
  WaveFileWriter writer;
  writer.m_format = {1, 1, 16000, 32000, 16};
  const std::vector<int16_t> silence(1600, 0);
  const bool ok = writer.Open(path) && writer.Write(silence.data(), silence.size() * sizeof(int16_t)) &&
                  writer.Finish();
  std::printf("wav: %s %s\n", path.c_str(), ok ? "written" : "failed");
  return ok;
}

}  // namespace

int RunSelfTest(const char* frameworkFolder, const char* workFolder) {
  const std::wstring folder = WideOf(frameworkFolder);
  const std::wstring work = WideOf(workFolder);
  IComponentFactory* factory = nullptr;
  const HRESULT loaded = WBASELIB::InitFrameWorkFromFolder(false, frameworkFolder ? folder.c_str() : nullptr,
                                                 workFolder ? work.c_str() : nullptr, &factory);
  std::printf("framework: 0x%08X\n", unsigned(loaded));
  if (FAILED(loaded) || factory == nullptr) return 1;

  Corvalink::ILogMgr* manager = nullptr;
  uint64_t logger = 0;
  const HRESULT opened = FrameOpenLogCenterLogger(factory, "Corvalink", Corvalink::LOG_WRITER_CONSOLE, &manager, &logger);
  std::printf("logger Corvalink: 0x%08X\n", unsigned(opened));
  bool ok = SUCCEEDED(opened);
  if (ok) {
    SetClientLogBinding(manager, logger);
    KQ_LOG("%s()\n", "kqcore::SelfTest");
    ClearClientLogBinding();
    FrameCloseLogCenterLogger(logger);
  }
  ok = ConvertStep() && ok;
  ok = WaveStep(workFolder ? workFolder : ".") && ok;
  factory->Release();
  WBASELIB::UnloadFrameWork();
  std::printf("selftest: %s\n", ok ? "passed" : "failed");
  return ok ? 0 : 1;
}
