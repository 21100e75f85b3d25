#pragma once
// Inside the inference module: the loaded runtime that sessions and tensors use.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <onnxruntime_c_api.h>

#include "platform/dynamic_library.h"

namespace veltrane::inference::detail {

// The library's exports that add the two execution providers to session options.
inline constexpr const char* cpu_provider_export = "OrtSessionOptionsAppendExecutionProvider_CPU";
inline constexpr const char* dml_provider_export = "OrtSessionOptionsAppendExecutionProvider_DML";
using AppendProvider = OrtStatus*(ORT_API_CALL*)(OrtSessionOptions* options, int argument);

// Created once per process and never released: the library stays loaded and the
// environment alive while any thread may still run a session.
struct Runtime {
  std::optional<platform::DynamicLibrary> library;
  const OrtApi* api = nullptr;
  OrtEnv* env = nullptr;
  OrtMemoryInfo* cpu_memory = nullptr;
  // The provider exports of the library; null when it has none of that name.
  AppendProvider append_cpu = nullptr;
  AppendProvider append_dml = nullptr;
};

// The runtime once init_onnx_runtime has loaded it; else why there is none.
struct RuntimeOrReason {
  const Runtime* runtime = nullptr;
  std::string reason;
};
RuntimeOrReason loaded_runtime();

// The error text of a failed call, which it releases; nothing for success.
std::optional<std::string> failure_text(const OrtApi& api, OrtStatus* status);

// The session entry that keeps idle intra-op threads from spinning ("0" turns it off).
inline constexpr const char* intra_op_spinning_key = "session.intra_op.allow_spinning";

// The name of a session's first input or output.
std::expected<std::string, std::string> first_name(const OrtApi& ort, OrtSession* session, bool input);

}  // namespace veltrane::inference::detail
