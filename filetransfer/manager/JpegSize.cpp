#include "filetransfer/manager/JpegSize.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace filemanager {

namespace {

// libjpeg's default error handler ends the process; this one returns to the reader.
struct ReturningErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf back;
};

void ReturnOnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ReturningErrorManager*>(info->err);
  std::longjmp(manager->back, 1);
}

void Quiet(j_common_ptr, int) {}

// A whole JPEG ends with the end-of-image marker; a cut one does not, even when its
// header is complete.
bool EndsWithEndOfImage(std::FILE* file) {
  unsigned char tail[2] = {};
  if (std::fseek(file, -2, SEEK_END) != 0 || std::fread(tail, 1, 2, file) != 2) return false;
  return tail[0] == 0xFF && tail[1] == 0xD9;
}

}  // namespace

PictureSize ReadJpegSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  jpeg_decompress_struct info{};
  ReturningErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ReturnOnError;
  errors.base.emit_message = Quiet;
  PictureSize size;
  // Nothing with a destructor lives between here and the jump back.
  if (setjmp(errors.back) == 0) {
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && EndsWithEndOfImage(file)) {
      size.width = info.image_width;
      size.height = info.image_height;
    }
  }
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return size;
}

}  // namespace filemanager
