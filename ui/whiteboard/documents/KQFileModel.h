#pragma once
// The file types a member may share, with the icon name of each: the documents list,
// the meeting window's open panel and the mark tool's picture button read it. A fixed
// table; any thread.
#include <string>
#include <vector>

#include "ui/meeting/services/HomeSettingsServices.h"

class KQFileModel final : public IFileModel {
 public:
  // 2 document, 1 picture, 0 otherwise; documents tried first; any case.
  static int isSupportFileType(const std::string& extension);
  // "picture", "txt", "pdf", "word", "ppt", "excel" or "unknown"; any case ("PDF" is
  // a pdf, as isSupportFile says).
  static std::string imageStringFromFile(const std::string& extension);
  static std::vector<std::string> allowedFileTypes();
  static std::vector<std::string> allowedImgTypes();
  // The process's model, installed in MeetingServices.
  static KQFileModel& shared();

  std::vector<std::string> allowedFiles() override { return allowedFileTypes(); }
  std::vector<std::string> allowedImg() override { return allowedImgTypes(); }
  int isSupportFile(const std::string& extension) override { return isSupportFileType(extension); }
};
