#include "camera/jpeg_decode.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE
#include <new>
#include <stdexcept>
#include <type_traits>

#include <fmt/format.h>
#include <jerror.h>
#include <jpeglib.h>

namespace veltrane::camera {

namespace {

// The library interface this decoder is written against.
constexpr int jpeg_interface_version = 62;

// Supplied whenever the library asks for bytes beyond the frame's end: two
// end-of-image markers, so that a frame cut short still decodes, its missing part
// as the library fills it.
constexpr JOCTET end_of_image[4] = {0xFF, JPEG_EOI, 0xFF, JPEG_EOI};

constexpr const char* no_image_message = "no image in the JPEG file";
constexpr const char* fatal_prefix = "libjpeg fatal error: ";

// Everything one decode needs, in one plain record. A fatal library error leaves
// through longjmp, which on mingw x64 unwinds the stack with SEH: the frames between
// setjmp and the library therefore hold nothing with a destructor, and this record
// is trivially destructible.
struct JpegDecode {
  jpeg_decompress_struct decompressor;
  jpeg_error_mgr error_manager;
  jpeg_source_mgr source;
  std::jmp_buf fatal_exit;
  char fatal_message[JMSG_LENGTH_MAX];
};
static_assert(std::is_trivially_destructible_v<JpegDecode>);

enum class Step { Done, Fatal, NoImage, StartFailed, NoRow, RowsExhausted, FinishFailed };

JpegDecode& decode_of(j_common_ptr info) { return *static_cast<JpegDecode*>(info->client_data); }

// Leaves the frame's decode with the library's formatted message; never returns.
[[noreturn]] void on_fatal_error(j_common_ptr info) {
  JpegDecode& decode = decode_of(info);
  (*info->err->format_message)(info, decode.fatal_message);
  std::longjmp(decode.fatal_exit, 1);
}

// Warnings and trace messages are of no use to the tracker.
void on_message(j_common_ptr, int) {}

void on_source_start(j_decompress_ptr) {}
void on_source_end(j_decompress_ptr) {}

boolean on_fill_input(j_decompress_ptr info) {
  WARNMS(info, JWRN_JPEG_EOF);
  info->src->next_input_byte = end_of_image;
  info->src->bytes_in_buffer = sizeof end_of_image;
  return TRUE;
}

void on_skip_input(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& source = *info->src;
  if (static_cast<unsigned long>(count) > source.bytes_in_buffer) ERREXIT(info, JERR_INPUT_EOF);
  source.next_input_byte += count;
  source.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Creates the decompressor over the bytes and reads up to the start of the image.
// No object with a destructor may live in this frame (see JpegDecode).
Step start(JpegDecode& decode, const std::uint8_t* bytes, std::size_t size) {
  if (setjmp(decode.fatal_exit) != 0) return Step::Fatal;
  jpeg_CreateDecompress(&decode.decompressor, jpeg_interface_version, sizeof(jpeg_decompress_struct));

  jpeg_source_mgr& source = decode.source;
  source.next_input_byte = bytes;
  source.bytes_in_buffer = size;
  source.init_source = on_source_start;
  source.fill_input_buffer = on_fill_input;
  source.skip_input_data = on_skip_input;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = on_source_end;
  decode.decompressor.src = &source;

  if (jpeg_read_header(&decode.decompressor, FALSE) != JPEG_HEADER_OK) return Step::NoImage;
  decode.decompressor.out_color_space = JCS_RGB;
  if (!jpeg_start_decompress(&decode.decompressor)) return Step::StartFailed;
  return Step::Done;
}

// Reads the image one row per call straight into `pixels` and finishes the decode.
// No object with a destructor may live in this frame (see JpegDecode).
Step read_rows(JpegDecode& decode, std::uint8_t* pixels, std::size_t row_bytes, std::size_t rows) {
  if (setjmp(decode.fatal_exit) != 0) return Step::Fatal;
  jpeg_decompress_struct& info = decode.decompressor;
  for (std::size_t filled = 0; filled < rows; ++filled) {
    if (info.output_scanline >= info.output_height) return Step::RowsExhausted;
    JSAMPROW row = pixels + filled * row_bytes;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return Step::NoRow;
  }
  if (!jpeg_finish_decompress(&info)) return Step::FinishFailed;
  return Step::Done;
}

std::string step_message(Step step, const JpegDecode& decode) {
  switch (step) {
    case Step::Done:
      break;
    case Step::Fatal:
      return std::string(fatal_prefix) + decode.fatal_message;
    case Step::NoImage:
      return no_image_message;
    case Step::StartFailed:
      return "jpeg_start_decompress failed";
    case Step::NoRow:
      return "jpeg_read_scanlines returned no row";
    case Step::RowsExhausted:
      return "the image ended before the buffer was full";
    case Step::FinishFailed:
      return "jpeg_finish_decompress failed";
  }
  return {};
}

// Destroys the decompressor however far its decode came.
class DecompressorGuard {
 public:
  explicit DecompressorGuard(JpegDecode& decode) : decode_(decode) {}
  ~DecompressorGuard() { jpeg_destroy_decompress(&decode_.decompressor); }
  DecompressorGuard(const DecompressorGuard&) = delete;
  DecompressorGuard& operator=(const DecompressorGuard&) = delete;

 private:
  JpegDecode& decode_;
};

}  // namespace

std::expected<void, std::string> decode_jpeg(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& pixels) {
  // Zeroed first, so that destroying it is safe even when creation itself failed.
  JpegDecode decode{};
  decode.decompressor.err = jpeg_std_error(&decode.error_manager);
  decode.error_manager.error_exit = on_fatal_error;
  decode.error_manager.emit_message = on_message;
  decode.decompressor.client_data = &decode;
  const DecompressorGuard guard(decode);

  if (const Step step = start(decode, jpeg.data(), jpeg.size()); step != Step::Done) {
    return std::unexpected(step_message(step, decode));
  }

  const std::size_t row_bytes = std::size_t{decode.decompressor.output_width} * 3;
  const std::size_t rows = decode.decompressor.output_height;
  // The header may declare up to 65500 by 65500 pixels: a buffer that cannot be had
  // fails this frame, not the thread.
  try {
    pixels.resize(row_bytes * rows);
  } catch (const std::bad_alloc&) {
    return std::unexpected(fmt::format("cannot allocate {} bytes for the image", row_bytes * rows));
  } catch (const std::length_error&) {
    return std::unexpected(fmt::format("cannot allocate {} bytes for the image", row_bytes * rows));
  }

  if (const Step step = read_rows(decode, pixels.data(), row_bytes, rows); step != Step::Done) {
    return std::unexpected(step_message(step, decode));
  }
  return {};
}

}  // namespace veltrane::camera
