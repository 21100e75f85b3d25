#pragma once
// ONNX Runtime, loaded at run time through its C API: the process-wide set-up, the
// building of one inference session per model file, and running a session with one
// float tensor in and its first output read back as floats with their shape.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tracking/records/engine_error.h"

struct OrtApi;
struct OrtSession;
struct OrtValue;

namespace veltrane::inference {

using tracking::pipeline::EngineError;

// Loads the runtime library (the copy beside the executable when one is there, else
// by name through the system's search) and creates the process-wide environment
// "veltrane". Called once by the entry point of a tracking mode, before any session
// is built; a later call gives the first call's result again. On failure the error
// is "ORT init failed: " with the cause, and every later build_onnx_session fails.
// What it creates is never released: threads that outlive main may still use it.
std::expected<void, EngineError> init_onnx_runtime();

// A float tensor over memory the caller owns and keeps alive (and in place) for the
// tensor's whole life; built once, it can be handed to every run.
class InputTensor {
 public:
  InputTensor(InputTensor&& other) noexcept;
  InputTensor& operator=(InputTensor&& other) noexcept;
  InputTensor(const InputTensor&) = delete;
  InputTensor& operator=(const InputTensor&) = delete;
  ~InputTensor();

  const OrtValue* value() const { return value_; }

 private:
  friend std::expected<InputTensor, std::string> make_input_tensor(std::span<float>,
                                                                   std::span<const std::int64_t>);
  InputTensor(const OrtApi& api, OrtValue* value) : api_(&api), value_(value) {}
  const OrtApi* api_ = nullptr;
  OrtValue* value_ = nullptr;
};

// Wraps `data` as a tensor of `shape` in CPU memory; the error is the runtime's text.
std::expected<InputTensor, std::string> make_input_tensor(std::span<float> data, std::span<const std::int64_t> shape);

// A model's first output as floats, with its shape. Valid until the session's next run.
struct FloatOutput {
  std::span<const float> values;
  std::span<const std::int64_t> shape;
};

// One inference session, used only by the thread that built it.
class OnnxSession {
 public:
  OnnxSession(OnnxSession&& other) noexcept;
  OnnxSession& operator=(OnnxSession&& other) noexcept;
  OnnxSession(const OnnxSession&) = delete;
  OnnxSession& operator=(const OnnxSession&) = delete;
  ~OnnxSession();

  // The name the model gives its first input, to which every run binds its tensor.
  const std::string& input_name() const { return input_name_; }

  // Runs the model with `input` bound to its first input and keeps its first output
  // for read_output. The error is the runtime's text.
  std::expected<void, std::string> run(const InputTensor& input);
  // The first output of the last successful run, read as 32-bit floats.
  std::expected<FloatOutput, std::string> read_output();

 private:
  friend std::expected<OnnxSession, EngineError> build_onnx_session(const std::filesystem::path&, bool);
  OnnxSession(const OrtApi& api, OrtSession* session, std::string input_name, std::string output_name);
  void release_output();

  const OrtApi* api_ = nullptr;
  OrtSession* session_ = nullptr;
  std::string input_name_;
  std::string output_name_;
  OrtValue* output_ = nullptr;
  std::vector<std::int64_t> shape_;  // reused from run to run
};

// Builds a session from the model file with every graph optimisation: on the CPU
// alone, or with DirectML (device 0) first and the CPU as fallback. A provider the
// runtime refuses is left out without a word.
std::expected<OnnxSession, EngineError> build_onnx_session(const std::filesystem::path& model_path, bool cpu_only);

}  // namespace veltrane::inference
