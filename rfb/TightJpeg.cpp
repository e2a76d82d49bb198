#include "rfb/TightJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <new>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "rfb/LogWriter.h"

namespace rfb {

namespace {
LogWriter tightJpegLog("TightJpeg");
}  // namespace

// libjpeg's managers; named, since the state records below hold them.
namespace tightjpeg {

// libjpeg's errors jump back to the call that started the work.
struct JpegErrorJump {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorJump* err = reinterpret_cast<JpegErrorJump*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Warnings of a hostile peer's data would fill the log: dropped.
void JpegOutputMessage(j_common_ptr) {}

// A destination of fixed room; a picture that outgrows it is marked and discarded.
struct FixedDest {
  jpeg_destination_mgr mgr;
  rdr::U8* dest;
  size_t room;
  bool overflow;
};

void FixedInitDestination(j_compress_ptr cinfo) {
  FixedDest* d = reinterpret_cast<FixedDest*>(cinfo->dest);
  d->mgr.next_output_byte = d->dest;
  d->mgr.free_in_buffer = d->room;
  d->overflow = false;
}

boolean FixedEmptyOutputBuffer(j_compress_ptr cinfo) {
  FixedDest* d = reinterpret_cast<FixedDest*>(cinfo->dest);
  d->overflow = true;
  d->mgr.next_output_byte = d->dest;
  d->mgr.free_in_buffer = d->room;
  return TRUE;
}

void FixedTermDestination(j_compress_ptr) {}

// A source over the received bytes; running past them ends the picture with an EOI
// marker, so nothing past the block is read.
struct BlockSource {
  jpeg_source_mgr mgr;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void BlockInitSource(j_decompress_ptr) {}

boolean BlockFillInputBuffer(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void BlockSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (size_t(count) > src->bytes_in_buffer) {
    BlockFillInputBuffer(cinfo);
    return;
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void BlockTermSource(j_decompress_ptr) {}

}  // namespace tightjpeg

struct TightJpegCompressor::State {
  jpeg_compress_struct cinfo;
  tightjpeg::JpegErrorJump err;
  tightjpeg::FixedDest dest;
};

TightJpegCompressor::TightJpegCompressor() : state(new State{}) {
  state->cinfo.err = jpeg_std_error(&state->err.mgr);
  state->err.mgr.error_exit = tightjpeg::JpegErrorExit;
  state->err.mgr.output_message = tightjpeg::JpegOutputMessage;
  if (setjmp(state->err.jump)) {
    // Creation fails only when memory runs out.
    jpeg_destroy_compress(&state->cinfo);
    throw std::bad_alloc();
  }
  jpeg_create_compress(&state->cinfo);
  state->dest.mgr.init_destination = tightjpeg::FixedInitDestination;
  state->dest.mgr.empty_output_buffer = tightjpeg::FixedEmptyOutputBuffer;
  state->dest.mgr.term_destination = tightjpeg::FixedTermDestination;
  state->cinfo.dest = &state->dest.mgr;
}

TightJpegCompressor::~TightJpegCompressor() { jpeg_destroy_compress(&state->cinfo); }

bool TightJpegCompressor::compress(const rdr::U8* rgb, int w, int h, int quality, rdr::U8* dest, size_t room,
                                   size_t* length) {
  jpeg_compress_struct* cinfo = &state->cinfo;
  state->dest.dest = dest;
  state->dest.room = room;
  if (setjmp(state->err.jump)) {
    char text[JMSG_LENGTH_MAX];
    state->err.mgr.format_message(reinterpret_cast<j_common_ptr>(cinfo), text);
    tightJpegLog.error("compression failed: %s", text);
    jpeg_abort_compress(cinfo);
    return false;
  }
  cinfo->image_width = JDIMENSION(w);
  cinfo->image_height = JDIMENSION(h);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo->next_scanline) * size_t(w) * 3);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  if (state->dest.overflow) return false;
  *length = room - state->dest.mgr.free_in_buffer;
  return true;
}

struct TightJpegDecompressor::State {
  jpeg_decompress_struct cinfo;
  tightjpeg::JpegErrorJump err;
  tightjpeg::BlockSource src;
};

TightJpegDecompressor::TightJpegDecompressor() : state(new State{}) {
  state->cinfo.err = jpeg_std_error(&state->err.mgr);
  state->err.mgr.error_exit = tightjpeg::JpegErrorExit;
  state->err.mgr.output_message = tightjpeg::JpegOutputMessage;
  if (setjmp(state->err.jump)) {
    jpeg_destroy_decompress(&state->cinfo);
    throw std::bad_alloc();
  }
  jpeg_create_decompress(&state->cinfo);
  state->src.mgr.init_source = tightjpeg::BlockInitSource;
  state->src.mgr.fill_input_buffer = tightjpeg::BlockFillInputBuffer;
  state->src.mgr.skip_input_data = tightjpeg::BlockSkipInputData;
  state->src.mgr.resync_to_restart = jpeg_resync_to_restart;
  state->src.mgr.term_source = tightjpeg::BlockTermSource;
  state->cinfo.src = &state->src.mgr;
}

TightJpegDecompressor::~TightJpegDecompressor() { jpeg_destroy_decompress(&state->cinfo); }

bool TightJpegDecompressor::decompress(const rdr::U8* data, size_t length, int w, int h, rdr::U8* rgb) {
  jpeg_decompress_struct* cinfo = &state->cinfo;
  state->src.mgr.next_input_byte = data;
  state->src.mgr.bytes_in_buffer = length;
  if (setjmp(state->err.jump)) {
    jpeg_abort_decompress(cinfo);
    return false;
  }
  jpeg_read_header(cinfo, TRUE);
  // Checked before libjpeg sizes anything from the header.
  if (cinfo->image_width != JDIMENSION(w) || cinfo->image_height != JDIMENSION(h) || cinfo->num_components != 3) {
    jpeg_abort_decompress(cinfo);
    return false;
  }
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != JDIMENSION(w) || cinfo->output_height != JDIMENSION(h) ||
      cinfo->output_components != 3) {
    jpeg_abort_decompress(cinfo);
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = rgb + size_t(cinfo->output_scanline) * size_t(w) * 3;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace rfb
