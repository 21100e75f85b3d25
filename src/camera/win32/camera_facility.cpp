// The camera facility over Media Foundation: video capture devices from
// MFEnumDeviceSources, read through a synchronous source reader.
//
// COM and Media Foundation are started on the thread that uses the facility (the
// tracking thread): for the length of a camera query, and for the life of an open
// camera, which is released on the thread that opened it.
#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "camera/camera_facility.h"
#include "camera/format_choice.h"
#include "camera/win32/com_ptr.h"
#include "platform/system_error.h"
#include "platform/win32/wide.h"

namespace veltrane::camera {

namespace {

using win32::ComPtr;

// The reader's selectors for its first video stream and for every stream, cast to the DWORD its
// stream parameters take.
constexpr DWORD video_stream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr DWORD all_streams = static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS);

// The system's message for the code, then the code as eight upper-case hexadecimal digits in
// parentheses.
std::string hresult_text(HRESULT result) {
  return fmt::format("{} (0x{:08X})", platform::system_message(static_cast<std::uint32_t>(result)),
                     static_cast<std::uint32_t>(result));
}

std::string device_name(std::uint64_t index) { return fmt::format("{}", index); }

// {:g} prints the rate in its shortest form, so 30.0 gives "30 fps" and 29.97 gives "29.97 fps".
std::string format_text(const CameraFormat& format) {
  return fmt::format("{}x{} {} {:g} fps", format.width, format.height, format_name(format.format), format.frame_rate);
}

// Media Foundation's subtypes under the facility's names. Its 24-bit RGB lies in
// memory blue first.
std::optional<FrameFormat> frame_format_of(const GUID& subtype) {
  if (subtype == MFVideoFormat_MJPG) return FrameFormat::Mjpeg;
  if (subtype == MFVideoFormat_YUY2) return FrameFormat::Yuyv;
  if (subtype == MFVideoFormat_NV12) return FrameFormat::Nv12;
  if (subtype == MFVideoFormat_L8) return FrameFormat::Gray;
  if (subtype == MFVideoFormat_RGB24) return FrameFormat::RawBgr;
  return std::nullopt;
}

// COM on this thread and Media Foundation, for as long as the scope lives.
class MediaFoundationScope {
 public:
  // The scope owns only what this call started; its destructor undoes each step that succeeded.
  static std::expected<MediaFoundationScope, CameraError> enter() {
    MediaFoundationScope scope;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A thread already in a single-threaded apartment can use COM as it is.
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return std::unexpected(CameraError::initialize("COM", hresult_text(com)));
    // RPC_E_CHANGED_MODE means this call did not initialize COM, so no CoUninitialize is owed;
    // S_FALSE counts as success and still needs one.
    scope.com_ = SUCCEEDED(com);
    const HRESULT started = MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);
    // Returning here destroys `scope`, which uninitializes COM when it was entered.
    if (FAILED(started)) return std::unexpected(CameraError::initialize("Media Foundation", hresult_text(started)));
    scope.media_foundation_ = true;
    return scope;
  }

  // A move clears the source's flags so only one scope shuts down; assignment is deleted so an
  // owning scope is never overwritten.
  MediaFoundationScope(MediaFoundationScope&& other) noexcept
      : com_(std::exchange(other.com_, false)), media_foundation_(std::exchange(other.media_foundation_, false)) {}
  MediaFoundationScope& operator=(MediaFoundationScope&&) = delete;
  // Shutdown runs in reverse order of startup.
  ~MediaFoundationScope() {
    if (media_foundation_) MFShutdown();
    if (com_) CoUninitialize();
  }

 private:
  MediaFoundationScope() = default;
  bool com_ = false;
  bool media_foundation_ = false;
};

// The video capture devices, in the system's enumeration order.
class DeviceList {
 public:
  // The attribute store restricts enumeration to video capture sources; Media Foundation allocates
  // the device array.
  static std::expected<DeviceList, CameraError> enumerate() {
    ComPtr<IMFAttributes> attributes;
    HRESULT result = MFCreateAttributes(attributes.put(), 1);
    if (SUCCEEDED(result)) {
      result = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
    }
    if (FAILED(result)) return std::unexpected(CameraError::structure("device query attributes", hresult_text(result)));
    DeviceList list;
    // The array is allocated with CoTaskMemAlloc and holds one reference per device; the
    // destructor releases both.
    result = MFEnumDeviceSources(attributes.get(), &list.devices_, &list.count_);
    if (FAILED(result)) {
      return std::unexpected(CameraError::get_property("video capture devices", hresult_text(result)));
    }
    return list;
  }

  // Moving empties the source, so the array and its references are released once.
  DeviceList(DeviceList&& other) noexcept
      : devices_(std::exchange(other.devices_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  DeviceList& operator=(DeviceList&&) = delete;
  ~DeviceList() {
    for (UINT32 i = 0; i < count_; ++i) {
      if (devices_[i] != nullptr) devices_[i]->Release();
    }
    // CoTaskMemFree does nothing on a null pointer, so a moved-from or unfilled list needs no
    // special case.
    CoTaskMemFree(devices_);
  }

  UINT32 count() const { return count_; }
  // No bounds check: both callers compare against count() first.
  IMFActivate* operator[](UINT32 i) const { return devices_[i]; }

 private:
  DeviceList() = default;
  IMFActivate** devices_ = nullptr;
  UINT32 count_ = 0;
};

// The name is empty when the attribute is missing or cannot be narrowed; the string
// GetAllocatedString returns is freed with CoTaskMemFree.
std::string friendly_name(IMFActivate* device) {
  wchar_t* name = nullptr;
  UINT32 length = 0;
  std::string text;
  if (SUCCEEDED(device->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, &name, &length))) {
    text = platform::win32::narrow(std::wstring_view(name, length)).value_or("");
    CoTaskMemFree(name);
  }
  return text;
}

// The facility's view of a media type, or none for a subtype it does not know.
std::optional<CameraFormat> describe(IMFMediaType* type) {
  GUID subtype{};
  // A type with no subtype or no frame size yields none. A missing rate, or one with a zero
  // denominator, leaves 0.0 instead.
  if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype))) return std::nullopt;
  const auto format = frame_format_of(subtype);
  if (!format) return std::nullopt;
  CameraFormat described{0, 0, *format, 0.0};
  if (FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &described.width, &described.height))) return std::nullopt;
  UINT32 numerator = 0, denominator = 0;
  if (SUCCEEDED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator)) && denominator != 0) {
    described.frame_rate = static_cast<double>(numerator) / denominator;
  }
  return described;
}

bool is_accepted(FrameFormat format, std::span<const FrameFormat> accepted) {
  return std::find(accepted.begin(), accepted.end(), format) != accepted.end();
}

// Bytes of one packed row of the image (of the luma plane for NV12); YUYV rows hold
// whole pixel pairs.
std::size_t packed_row_bytes(FrameFormat format, std::size_t width) {
  switch (format) {
    case FrameFormat::Yuyv:
      // Two pixels share four bytes, and an odd width rounds up to a whole pair: width 641 gives
      // 321 pairs, 1284 bytes.
      return (width / 2 + width % 2) * 4;
    case FrameFormat::RawRgb:
    case FrameFormat::RawBgr:
      return width * 3;
    default:
      // One byte per pixel, as for gray and NV12's luma plane; any other format also lands here.
      return width;
  }
}

// An opened camera: it owns the scope, media source and reader. It caches the current format and
// default stride. At most one frame's buffer stays locked, until release_frame or the next read.
class MediaFoundationCamera final : public Camera {
 public:
  MediaFoundationCamera(MediaFoundationScope scope, ComPtr<IMFMediaSource> source, ComPtr<IMFSourceReader> reader)
      : scope_(std::move(scope)), source_(std::move(source)), reader_(std::move(reader)) {}

  // The held frame is unlocked before the reader is dropped, and the source is shut down
  // explicitly. scope_ is declared first, so it is destroyed after every COM member.
  ~MediaFoundationCamera() override {
    release_frame();
    reader_.reset();
    if (source_) source_->Shutdown();
  }

  // Sets the media type the request picks and learns the format it gives.
  std::expected<void, CameraError> configure(std::uint64_t index, const FormatRequest& request,
                                             std::span<const FrameFormat> accepted) {
    std::vector<CameraFormat> formats;
    std::vector<ComPtr<IMFMediaType>> types;
    // Native types are read until MF_E_NO_MORE_TYPES, and unknown subtypes are dropped. formats
    // and types stay index-aligned, so choose_format's index picks the matching type.
    for (DWORD i = 0;; ++i) {
      ComPtr<IMFMediaType> type;
      const HRESULT result = reader_->GetNativeMediaType(video_stream, i, type.put());
      if (result == MF_E_NO_MORE_TYPES) break;
      if (FAILED(result)) return std::unexpected(CameraError::get_property("media types", hresult_text(result)));
      if (auto described = describe(type.get())) {
        formats.push_back(*described);
        types.push_back(std::move(type));
      }
    }

    // Without a preference the camera's current type serves when it is accepted.
    bool keep_current = false;
    if (!request.closest_to) {
      ComPtr<IMFMediaType> current;
      if (SUCCEEDED(reader_->GetCurrentMediaType(video_stream, current.put()))) {
        const auto described = describe(current.get());
        keep_current = described && is_accepted(described->format, accepted);
      }
    }
    if (!keep_current) {
      const auto chosen = choose_format(formats, request, accepted);
      if (!chosen) return std::unexpected(CameraError::open_device(device_name(index), "the camera offers no accepted format"));
      const HRESULT result = reader_->SetCurrentMediaType(video_stream, nullptr, types[*chosen].get());
      if (FAILED(result)) {
        return std::unexpected(CameraError::set_property("media type", format_text(formats[*chosen]), hresult_text(result)));
      }
    }
    // Read back the type in effect. This also fills format_ and default_stride_ when the current
    // type was kept.
    return learn_current_type();
  }

  CameraFormat format() const override { return format_; }

  std::expected<void, CameraError> start_capture() override {
    // Every stream is deselected, then only the first video stream is selected again.
    HRESULT result = reader_->SetStreamSelection(all_streams, FALSE);
    if (SUCCEEDED(result)) result = reader_->SetStreamSelection(video_stream, TRUE);
    if (FAILED(result)) return std::unexpected(CameraError::open_stream(hresult_text(result)));
    streaming_ = true;
    return {};
  }

  std::expected<CapturedFrame, CameraError> next_frame() override {
    // The previous frame's buffer is unlocked first, so an earlier CapturedFrame's bytes are
    // invalid after this call.
    release_frame();
    if (!streaming_) return std::unexpected(CameraError::read_frame("the stream is not started"));
    // A read can succeed without a sample (a stream tick, a format change): read
    // again until a sample or an error arrives.
    for (;;) {
      DWORD stream = 0, flags = 0;
      LONGLONG timestamp = 0;
      ComPtr<IMFSample> sample;
      const HRESULT result = reader_->ReadSample(video_stream, 0, &stream, &flags, &timestamp, sample.put());
      if (FAILED(result)) return std::unexpected(CameraError::read_frame(hresult_text(result)));
      // These flags end the read even though ReadSample itself succeeded.
      if ((flags & MF_SOURCE_READERF_ERROR) != 0) {
        return std::unexpected(CameraError::read_frame("the camera's stream failed"));
      }
      if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
        return std::unexpected(CameraError::read_frame("the camera's stream ended"));
      }
      if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
        // A type change updates format_ and the stride before the sample is held, so the sample is
        // described by its new type.
        if (auto learned = learn_current_type(); !learned) {
          return std::unexpected(CameraError::read_frame(learned.error().text()));
        }
      }
      if (sample) return hold(sample);
    }
  }

  void release_frame() override {
    // Undoes whichever lock hold took. Both pointers are then cleared, so a second call does
    // nothing.
    if (locked_2d_) locked_2d_->Unlock2D();
    if (locked_) locked_->Unlock();
    locked_2d_.reset();
    locked_.reset();
  }

  std::expected<void, CameraError> stop_capture() override {
    release_frame();
    // Cleared before the calls below, so next_frame refuses to read even if deselecting or
    // flushing fails.
    streaming_ = false;
    HRESULT result = reader_->SetStreamSelection(all_streams, FALSE);
    if (SUCCEEDED(result)) result = reader_->Flush(all_streams);
    if (FAILED(result)) return std::unexpected(CameraError::stop_stream(hresult_text(result)));
    return {};
  }

 private:
  // Refreshes format_ and default_stride_ from the reader's current type; a subtype describe does
  // not know is an error.
  std::expected<void, CameraError> learn_current_type() {
    ComPtr<IMFMediaType> current;
    HRESULT result = reader_->GetCurrentMediaType(video_stream, current.put());
    if (FAILED(result)) return std::unexpected(CameraError::get_property("current media type", hresult_text(result)));
    const auto described = describe(current.get());
    if (!described) {
      return std::unexpected(CameraError::get_property("current media type", "the camera delivers an unknown format"));
    }
    format_ = *described;
    // The stride of the type's contiguous layout: negative for rows stored bottom-up.
    UINT32 stride = 0;
    // The attribute stores a signed stride in a UINT32, hence the cast back. Without it, the
    // stride comes from the subtype's code in Data1, and failing that from the packed row size,
    // which assumes rows run top-down.
    if (SUCCEEDED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride))) {
      default_stride_ = static_cast<INT32>(stride);
    } else {
      GUID subtype{};
      LONG computed = 0;
      if (SUCCEEDED(current->GetGUID(MF_MT_SUBTYPE, &subtype)) &&
          SUCCEEDED(MFGetStrideForBitmapInfoHeader(subtype.Data1, format_.width, &computed))) {
        default_stride_ = computed;
      } else {
        default_stride_ = static_cast<LONG>(packed_row_bytes(format_.format, format_.width));
      }
    }
    return {};
  }

  CapturedFrame frame_of(std::span<const std::uint8_t> bytes) const {
    return CapturedFrame{format_.width, format_.height, format_.format, bytes};
  }

  // Frames other than MJPEG first try a 2D lock, which reports the real pitch and top row. When
  // the buffer lacks IMF2DBuffer2 or that lock fails, a plain Lock is used with default_stride_ as
  // the pitch. MJPEG is locked plainly and passed on as its compressed bytes.
  std::expected<CapturedFrame, CameraError> hold(const ComPtr<IMFSample>& sample) {
    ComPtr<IMFMediaBuffer> buffer;
    HRESULT result = sample->ConvertToContiguousBuffer(buffer.put());
    if (FAILED(result)) return std::unexpected(CameraError::read_frame(hresult_text(result)));

    if (format_.format != FrameFormat::Mjpeg) {
      if (auto surface = buffer.query<IMF2DBuffer2>()) {
        BYTE* top_row = nullptr;
        BYTE* start = nullptr;
        LONG pitch = 0;
        DWORD length = 0;
        if (SUCCEEDED(surface->Lock2DSize(MF2DBuffer_LockFlags_Read, &top_row, &pitch, &start, &length))) {
          // The interface is kept so release_frame can unlock it; the returned bytes point into
          // the locked memory.
          locked_2d_ = std::move(surface);
          return pack(top_row, pitch, start, length);
        }
      }
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    result = buffer->Lock(&data, nullptr, &length);
    if (FAILED(result)) return std::unexpected(CameraError::read_frame(hresult_text(result)));
    locked_ = std::move(buffer);
    if (format_.format == FrameFormat::Mjpeg) return frame_of({data, length});
    const std::size_t rows = format_.height;
    // With a negative stride the top row is the last one in memory: 480 rows of stride -1920 start
    // at data + 479 * 1920.
    BYTE* top_row = default_stride_ < 0 && rows > 0 ? data + (rows - 1) * static_cast<std::size_t>(-default_stride_) : data;
    return pack(top_row, default_stride_, data, length);
  }

  // Delivers the image rows from the top, packed: in place when the buffer already
  // is, else copied into the camera's own buffer (kept from frame to frame). Rows the
  // buffer does not hold are left out, so the decode sees a short frame.
  std::expected<CapturedFrame, CameraError> pack(const BYTE* top_row, LONG pitch, const BYTE* start, DWORD length) {
    const std::size_t row_bytes = packed_row_bytes(format_.format, format_.width);
    // The rows already lie packed from the start with no padding, so the locked bytes go out
    // uncopied.
    if (pitch == static_cast<LONG>(row_bytes) && top_row == start) return frame_of({start, length});

    // NV12's chroma rows follow the luma plane with the same pitch.
    const std::size_t luma_rows = format_.height;
    // Chroma has half the luma rows, rounded up, each holding interleaved pairs of two bytes:
    // 641x481 gives 241 rows of 642 bytes.
    const std::size_t chroma_rows = format_.format == FrameFormat::Nv12 ? luma_rows / 2 + luma_rows % 2 : 0;
    const std::size_t chroma_row_bytes = (format_.width / 2 + format_.width % 2) * 2;
    try {
      packed_.resize(row_bytes * luma_rows + chroma_row_bytes * chroma_rows);
    } catch (const std::bad_alloc&) {
      return std::unexpected(CameraError::read_frame("cannot allocate the frame's buffer"));
    }
    const BYTE* end = start + length;
    std::size_t filled = 0;
    auto copy_row = [&](const BYTE* row, std::size_t bytes) {
      // A row counts only if it lies wholly inside the locked range. The first row outside stops
      // all copying, so `filled` can fall short.
      if (row < start || row > end || static_cast<std::size_t>(end - row) < bytes) return false;
      std::memcpy(packed_.data() + filled, row, bytes);
      filled += bytes;
      return true;
    };
    const std::ptrdiff_t step = pitch;
    bool whole = true;
    // With a negative pitch, r * step walks upward through memory, which still delivers rows from
    // the top.
    for (std::size_t r = 0; whole && r < luma_rows; ++r) whole = copy_row(top_row + static_cast<std::ptrdiff_t>(r) * step, row_bytes);
    // Chroma begins one pitch past the last luma row, measured from top_row in the same direction.
    const BYTE* chroma = top_row + static_cast<std::ptrdiff_t>(luma_rows) * step;
    for (std::size_t r = 0; whole && r < chroma_rows; ++r) {
      whole = copy_row(chroma + static_cast<std::ptrdiff_t>(r) * step, chroma_row_bytes);
    }
    // Only the filled prefix is reported; packed_ keeps its capacity for the next frame.
    return frame_of({packed_.data(), filled});
  }

  MediaFoundationScope scope_;  // first in, last out: the objects below need it
  ComPtr<IMFMediaSource> source_;
  ComPtr<IMFSourceReader> reader_;
  CameraFormat format_{};
  LONG default_stride_ = 0;
  // Set by start_capture and cleared by stop_capture; next_frame reads only while it is set.
  bool streaming_ = false;
  // At most one of locked_ and locked_2d_ holds a lock at a time, because release_frame runs
  // before each hold.
  ComPtr<IMFMediaBuffer> locked_;
  ComPtr<IMF2DBuffer2> locked_2d_;
  std::vector<std::uint8_t> packed_;
};

// Each call enters its own Media Foundation scope: list_cameras holds it only for the query, and
// open_camera hands it to the camera it returns.
class MediaFoundationFacility final : public CameraFacility {
 public:
  std::expected<std::vector<CameraInfo>, CameraError> list_cameras() override {
    auto scope = MediaFoundationScope::enter();
    if (!scope) return std::unexpected(scope.error());
    auto devices = DeviceList::enumerate();
    if (!devices) return std::unexpected(devices.error());
    std::vector<CameraInfo> cameras;
    // A camera's index is its position in this enumeration, the same position activate looks up
    // when opening.
    for (UINT32 i = 0; i < devices->count(); ++i) cameras.push_back(CameraInfo{i, friendly_name((*devices)[i])});
    return cameras;
  }

  std::expected<std::unique_ptr<Camera>, CameraError> open_camera(std::uint64_t index, const FormatRequest& request,
                                                                std::span<const FrameFormat> accepted) override {
    const auto device = device_index(index);
    if (!device) return std::unexpected(device.error());
    // The camera takes over this scope of Media Foundation.
    auto scope = MediaFoundationScope::enter();
    if (!scope) return std::unexpected(scope.error());
    auto source = activate(index, *device);
    if (!source) return std::unexpected(source.error());
    ComPtr<IMFSourceReader> reader;
    const HRESULT result = MFCreateSourceReaderFromMediaSource(source->get(), nullptr, reader.put());
    if (FAILED(result)) {
      (*source)->Shutdown();
      return std::unexpected(CameraError::structure("source reader", hresult_text(result)));
    }
    // If configure fails, destroying this unique_ptr shuts down the source and leaves the scope.
    auto camera = std::make_unique<MediaFoundationCamera>(std::move(*scope), std::move(*source), std::move(reader));
    if (auto configured = camera->configure(index, request, accepted); !configured) {
      return std::unexpected(configured.error());
    }
    return camera;
  }

 private:
  // The media source of the device at `device`; the device list is released before
  // the caller goes on.
  static std::expected<ComPtr<IMFMediaSource>, CameraError> activate(std::uint64_t index, std::uint32_t device) {
    // Enumerates afresh, so the index refers to the current order. The list and its references go
    // away on return, while the activated source holds its own.
    auto devices = DeviceList::enumerate();
    if (!devices) return std::unexpected(devices.error());
    if (device >= devices->count()) {
      return std::unexpected(CameraError::open_device(
          device_name(index), fmt::format("no video capture device at this index ({} found)", devices->count())));
    }
    ComPtr<IMFMediaSource> source;
    const HRESULT result = (*devices)[device]->ActivateObject(__uuidof(IMFMediaSource), source.put_void());
    if (FAILED(result)) return std::unexpected(CameraError::open_device(device_name(index), hresult_text(result)));
    return source;
  }
};

}  // namespace

// This build's platform factory returns the Media Foundation facility.
std::unique_ptr<CameraFacility> make_platform_camera_facility() { return std::make_unique<MediaFoundationFacility>(); }

}  // namespace veltrane::camera
