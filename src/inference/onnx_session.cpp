/*
 * Turns the runtime that init_onnx_runtime loaded into working sessions. build_onnx_session gets
 * that runtime through detail::loaded_runtime, configures options and providers, creates the
 * session and reads the names of its first input and first output. OnnxSession binds one
 * InputTensor per run and keeps the single output value until the next run or its own destruction.
 * make_input_tensor wraps caller memory, using the runtime's CPU memory info. Each runtime status
 * passes through detail::failure_text, and each owner type releases its handle in its destructor
 * or on move-assignment, leaving a moved-from object null.
 */
#include <array>
#include <utility>

#include "inference/execution_providers.h"
#include "inference/onnx_runtime.h"
#include "inference/runtime.h"
#include "platform/path_text.h"

namespace veltrane::inference {
namespace {

// The CPU provider's own memory arena stays off: the runtime's default allocator serves.
constexpr int cpu_use_arena = 0;
// Passed as the DirectML provider's device index.
constexpr int dml_device_id = 0;

// Returns nothing when the provider was appended, else a reason. A null export (the symbol lookup
// in load_runtime found nothing) is reported by its name without calling anything, and a failed
// call yields the runtime's message through failure_text.
std::optional<std::string> append_provider(const OrtApi& ort, detail::AppendProvider append, const char* export_name,
                                           OrtSessionOptions* options, int argument) {
  if (append == nullptr) return fmt::format("the runtime library does not export {}", export_name);
  return detail::failure_text(ort, append(options, argument));
}

// Names the element type for read_output's error. The listed cases are common non-float types, and
// any other type is shown by its enum number.
std::string element_type_name(ONNXTensorElementDataType type) {
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16:
      return "16-bit floats";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
      return "64-bit floats";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
      return "64-bit integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
      return "32-bit integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
      return "bytes";
    default:
      return fmt::format("elements of type {}", static_cast<int>(type));
  }
}

// Owns the options handle so that every return from build_onnx_session, early or late, releases
// it. It can be neither copied nor moved, so the release happens in one place. ort_ is a
// reference, which is valid because the runtime's OrtApi is never released.
class SessionOptions {
 public:
  SessionOptions(const OrtApi& ort, OrtSessionOptions* options) : ort_(ort), options_(options) {}
  SessionOptions(const SessionOptions&) = delete;
  SessionOptions& operator=(const SessionOptions&) = delete;
  ~SessionOptions() { ort_.ReleaseSessionOptions(options_); }
  OrtSessionOptions* get() const { return options_; }

 private:
  const OrtApi& ort_;
  OrtSessionOptions* options_;
};

}  // namespace

namespace detail {

// Reads the name of the session's first input (input true) or first output. The runtime allocates
// the name with its default allocator, so the name is copied into a std::string and freed back to
// that allocator. A model with zero inputs or outputs is an error rather than an empty name.
std::expected<std::string, std::string> first_name(const OrtApi& ort, OrtSession* session, bool input) {
  std::size_t count = 0;
  if (auto failure = failure_text(
          ort, input ? ort.SessionGetInputCount(session, &count) : ort.SessionGetOutputCount(session, &count))) {
    return std::unexpected(*failure);
  }
  if (count == 0) return std::unexpected(std::string(input ? "the model has no input" : "the model has no output"));
  OrtAllocator* allocator = nullptr;
  if (auto failure = failure_text(ort, ort.GetAllocatorWithDefaultOptions(&allocator))) {
    return std::unexpected(*failure);
  }
  char* name = nullptr;
  if (auto failure = failure_text(ort, input ? ort.SessionGetInputName(session, 0, allocator, &name)
                                             : ort.SessionGetOutputName(session, 0, allocator, &name))) {
    return std::unexpected(*failure);
  }
  // A null name becomes empty, because constructing a std::string from a null pointer is undefined
  // behaviour.
  std::string text = name != nullptr ? name : "";
  // A failure to free is turned into text and dropped: the name is already copied, so it cannot
  // change the result.
  failure_text(ort, ort.AllocatorFree(allocator, name));
  return text;
}

}  // namespace detail

// The steps run in a fixed order: the options are made and configured, the providers are appended,
// and only then is the session created from those options. Each failure returns an EngineError
// whose prefix names the step.
std::expected<OnnxSession, EngineError> build_onnx_session(const std::filesystem::path& model_path, bool cpu_only) {
  const auto loaded = detail::loaded_runtime();
  // Fails here when init_onnx_runtime was never called or failed; the reason says which.
  if (loaded.runtime == nullptr) return std::unexpected(EngineError::make("session builder: {}", loaded.reason));
  const detail::Runtime& runtime = *loaded.runtime;
  const OrtApi& ort = *runtime.api;

  OrtSessionOptions* raw_options = nullptr;
  if (auto failure = detail::failure_text(ort, ort.CreateSessionOptions(&raw_options))) {
    return std::unexpected(EngineError::make("session builder: {}", *failure));
  }
  // From here on, every return releases the options.
  const SessionOptions options(ort, raw_options);

  if (auto failure = detail::failure_text(ort, ort.SetSessionGraphOptimizationLevel(options.get(), ORT_ENABLE_ALL))) {
    return std::unexpected(EngineError::make("opt level: {}", *failure));
  }
  // The intra-op threads would otherwise spin while idle between runs: at 30 frames a
  // second that costs about twice the CPU per frame, and beside a game on two free
  // cores the tracker all but stops. Thread counts stay the runtime's own.
  if (auto failure =
          detail::failure_text(ort, ort.AddSessionConfigEntry(options.get(), detail::intra_op_spinning_key, "0"))) {
    return std::unexpected(EngineError::make("session config: {}", *failure));
  }

  // The attempts capture ort, runtime and options by reference. They are only invoked inside
  // add_execution_providers below, while all of those are alive.
  const ProviderAttempt cpu = [&] {
    return append_provider(ort, runtime.append_cpu, detail::cpu_provider_export, options.get(), cpu_use_arena);
  };
  const ProviderAttempt dml = [&] {
    return append_provider(ort, runtime.append_dml, detail::dml_provider_export, options.get(), dml_device_id);
  };
  // GPU mode appends DirectML before the CPU. If DirectML is refused (export missing or call
  // failed), the session still builds on the CPU. Only when both are refused does this step fail,
  // and then with the CPU's reason, because it was the last attempt.
  if (cpu_only) {
    const std::array attempts{cpu};
    if (auto added = add_execution_providers(attempts); !added) {
      return std::unexpected(EngineError::make("set EP (cpu): {}", added.error()));
    }
  } else {
    const std::array attempts{dml, cpu};
    if (auto added = add_execution_providers(attempts); !added) {
      return std::unexpected(EngineError::make("set EP (gpu): {}", added.error()));
    }
  }

  OrtSession* session = nullptr;
  // path::c_str gives the platform's native character type, which is wide on Windows and matches
  // what CreateSession takes there.
  if (auto failure =
          detail::failure_text(ort, ort.CreateSession(runtime.env, model_path.c_str(), options.get(), &session))) {
    return std::unexpected(EngineError::make("load model {}: {}", platform::path_text(model_path), *failure));
  }
  auto input_name = detail::first_name(ort, session, true);
  // The output name is looked up only when the input name was found, so the error reported is the
  // first one that occurred.
  auto output_name = input_name ? detail::first_name(ort, session, false) : std::expected<std::string, std::string>();
  if (!input_name || !output_name) {
    // Released by hand because no OnnxSession owns the session yet.
    ort.ReleaseSession(session);
    return std::unexpected(EngineError::make("load model {}: {}", platform::path_text(model_path),
                                             !input_name ? input_name.error() : output_name.error()));
  }
  return OnnxSession(ort, session, std::move(*input_name), std::move(*output_name));
}

OnnxSession::OnnxSession(const OrtApi& ort, OrtSession* session, std::string input_name, std::string output_name)
    : api_(&ort),
      session_(session), input_name_(std::move(input_name)), output_name_(std::move(output_name)) {}

// Takes the session and output handles and leaves them null in other, so other's destructor
// releases nothing. api_ is copied rather than cleared, because it is never released.
OnnxSession::OnnxSession(OnnxSession&& other) noexcept
    : api_(other.api_),
      session_(std::exchange(other.session_, nullptr)),
      input_name_(std::move(other.input_name_)),
      output_name_(std::move(other.output_name_)),
      output_(std::exchange(other.output_, nullptr)),
      shape_(std::move(other.shape_)) {}

// Releases this object's own output and session before taking other's, so overwriting a live
// session does not leak either one.
OnnxSession& OnnxSession::operator=(OnnxSession&& other) noexcept {
  if (this != &other) {
    release_output();
    if (session_ != nullptr) api_->ReleaseSession(session_);
    api_ = other.api_;
    session_ = std::exchange(other.session_, nullptr);
    input_name_ = std::move(other.input_name_);
    output_name_ = std::move(other.output_name_);
    output_ = std::exchange(other.output_, nullptr);
    shape_ = std::move(other.shape_);
  }
  return *this;
}

OnnxSession::~OnnxSession() {
  release_output();
  if (session_ != nullptr) api_->ReleaseSession(session_);
}

// Nulls output_ after releasing it, so a later call or the destructor does not release it twice.
void OnnxSession::release_output() {
  if (output_ != nullptr) api_->ReleaseValue(output_);
  output_ = nullptr;
}

// Drops the previous output first, so spans from an earlier read_output are invalid as soon as run
// is called, even if run then fails. Exactly one input and one output are bound, by the names
// found at build time.
std::expected<void, std::string> OnnxSession::run(const InputTensor& input) {
  release_output();
  const char* input_names[] = {input_name_.c_str()};
  const char* output_names[] = {output_name_.c_str()};
  const OrtValue* inputs[] = {input.value()};
  OrtValue* outputs[] = {nullptr};
  const OrtApi& ort = *api_;
  if (auto failure =
          detail::failure_text(ort, ort.Run(session_, nullptr, input_names, inputs, 1, output_names, 1, outputs))) {
    // The runtime may have filled the slot despite failing; releasing it keeps output_ null, so
    // read_output reports that there is no output.
    if (outputs[0] != nullptr) ort.ReleaseValue(outputs[0]);
    return std::unexpected(*failure);
  }
  output_ = outputs[0];
  return {};
}

// Checks that the kept output is a float tensor, copies its dimensions into shape_, and returns
// spans over the runtime's own data and over shape_. The next run invalidates both. The
// type-and-shape info is released on every path once it has been obtained.
std::expected<FloatOutput, std::string> OnnxSession::read_output() {
  if (output_ == nullptr) return std::unexpected(std::string("the model gave no output"));
  const OrtApi& ort = *api_;
  int is_tensor = 0;
  if (auto failure = detail::failure_text(ort, ort.IsTensor(output_, &is_tensor))) return std::unexpected(*failure);
  if (is_tensor == 0) return std::unexpected(std::string("the first output is not a tensor"));

  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (auto failure = detail::failure_text(ort, ort.GetTensorTypeAndShape(output_, &info))) {
    return std::unexpected(*failure);
  }
  // Each later query runs only while no failure has occurred, so the info is released in one
  // place, whichever step failed.
  std::optional<std::string> failure;
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  std::size_t rank = 0;
  std::size_t count = 0;
  failure = detail::failure_text(ort, ort.GetTensorElementType(info, &type));
  if (!failure && type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    failure = fmt::format("the first output holds {}, not 32-bit floats", element_type_name(type));
  }
  if (!failure) failure = detail::failure_text(ort, ort.GetDimensionsCount(info, &rank));
  if (!failure) {
    // shape_ keeps its capacity from earlier reads, so an output of the same rank resizes without
    // allocating. A rank-0 scalar leaves shape_ empty.
    shape_.resize(rank);
    failure = detail::failure_text(ort, ort.GetDimensions(info, shape_.data(), rank));
  }
  // The element count is the product of the dimensions: shape [1, 3, 4] gives 12 floats, and any
  // zero dimension gives 0.
  if (!failure) failure = detail::failure_text(ort, ort.GetTensorShapeElementCount(info, &count));
  ort.ReleaseTensorTypeAndShapeInfo(info);
  if (failure) return std::unexpected(*failure);

  void* data = nullptr;
  // An empty tensor skips the data query and yields a zero-length span over a null pointer, which
  // std::span allows.
  if (count > 0) {
    if (auto data_failure = detail::failure_text(ort, ort.GetTensorMutableData(output_, &data))) {
      return std::unexpected(*data_failure);
    }
  }
  return FloatOutput{std::span<const float>(static_cast<const float*>(data), count), shape_};
}

// The tensor points at data rather than owning it. size_bytes is the float count times four: shape
// [1, 3, 224, 224] needs 150528 floats, or 602112 bytes.
std::expected<InputTensor, std::string> make_input_tensor(std::span<float> data, std::span<const std::int64_t> shape) {
  const auto loaded = detail::loaded_runtime();
  if (loaded.runtime == nullptr) return std::unexpected(loaded.reason);
  const OrtApi& ort = *loaded.runtime->api;
  OrtValue* value = nullptr;
  if (auto failure = detail::failure_text(
          ort, ort.CreateTensorWithDataAsOrtValue(loaded.runtime->cpu_memory, data.data(), data.size_bytes(),
                                                  shape.data(), shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT,
                                                  &value))) {
    return std::unexpected(*failure);
  }
  return InputTensor(ort, value);
}

// Leaves other's value null, so only this object releases the tensor.
InputTensor::InputTensor(InputTensor&& other) noexcept
    : api_(other.api_), value_(std::exchange(other.value_, nullptr)) {}

// Releases the tensor it held before taking other's.
InputTensor& InputTensor::operator=(InputTensor&& other) noexcept {
  if (this != &other) {
    if (value_ != nullptr) api_->ReleaseValue(value_);
    api_ = other.api_;
    value_ = std::exchange(other.value_, nullptr);
  }
  return *this;
}

InputTensor::~InputTensor() {
  if (value_ != nullptr) api_->ReleaseValue(value_);
}

}  // namespace veltrane::inference
