/*
 * Sorts file extensions by two fixed tables, pictures and documents, and names the icon for each;
 * lookups lowercase their input first and expect no leading dot.
 */
#include "ui/whiteboard/documents/KQFileModel.h"

#include <array>
#include <cctype>

namespace {

constexpr std::array<const char*, 6> kImages = {"jpg", "jpeg", "png", "bmp", "ico", "gif"};
constexpr std::array<const char*, 8> kDocuments = {"txt", "pdf", "doc", "docx", "ppt", "pptx", "xls", "xlsx"};

std::string Lower(const std::string& text) {
  std::string lower = text;
  // std::tolower is undefined for negative values other than EOF, so a byte above 127 goes through
  // unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

template <size_t N>
bool In(const std::array<const char*, N>& table, const std::string& lower) {
  for (const char* known : table)
    if (lower == known) return true;
  return false;
}

}  // namespace

// "XLSX" is lowered to "xlsx" and gives 2, "Png" gives 1, and ".pdf" with its dot matches no entry
// and gives 0.
int KQFileModel::isSupportFileType(const std::string& extension) {
  const std::string lower = Lower(extension);
  if (In(kDocuments, lower)) return 2;
  if (In(kImages, lower)) return 1;
  return 0;
}

std::string KQFileModel::imageStringFromFile(const std::string& extension) {
  const std::string lower = Lower(extension);
  if (In(kImages, lower)) return "picture";
  // These two icons bear the extension's own name.
  if (lower == "txt" || lower == "pdf") return lower;
  if (lower == "doc" || lower == "docx") return "word";
  if (lower == "ppt" || lower == "pptx") return "ppt";
  if (lower == "xls" || lower == "xlsx") return "excel";
  return "unknown";
}

std::vector<std::string> KQFileModel::allowedFileTypes() {
  // Pictures come first, then documents: 6 + 8 = 14 entries, all lowercase.
  std::vector<std::string> all(kImages.begin(), kImages.end());
  all.insert(all.end(), kDocuments.begin(), kDocuments.end());
  return all;
}

std::vector<std::string> KQFileModel::allowedImgTypes() { return {kImages.begin(), kImages.end()}; }

KQFileModel& KQFileModel::shared() {
  static KQFileModel model;
  return model;
}
