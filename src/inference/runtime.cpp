/*
 * Loads ONNX Runtime once per process and keeps it for the process's lifetime. On its first call,
 * init_onnx_runtime runs load_runtime under a mutex and stores either a heap-allocated Runtime or
 * the failure text. loaded_runtime then hands the session code that Runtime or a reason.
 * load_runtime finds the library, checks its version string and API level, looks up the optional
 * provider exports, installs the DXCore fallback, and creates the environment, with a logger that
 * forwards runtime records to the program's log, plus the CPU memory info used for input tensors.
 * failure_text turns each runtime status into text and frees it.
 */
#include <charconv>
#include <mutex>
#include <string_view>
#include <system_error>

#include "inference/dxcore_fallback.h"
#include "inference/onnx_runtime.h"
#include "inference/runtime.h"
#include "log/log.h"
#include "platform/dynamic_library.h"
#include "platform/path_text.h"
#include "platform/process_paths.h"

namespace veltrane::inference {
namespace {

// onnxruntime.dll on Windows, libonnxruntime.so.1 in the native build.
constexpr std::string_view runtime_library_stem = "onnxruntime";
constexpr std::string_view runtime_abi_version = "1";
constexpr const char* api_base_export = "OrtGetApiBase";
// The API struct version requested from GetApi. It matches least_minor, so the version-string
// check rejects older libraries before GetApi is asked.
constexpr std::uint32_t api_version = 22;
constexpr int required_major = 1;
constexpr int least_minor = 22;
constexpr const char* environment_name = "veltrane";
// The runtime's own records go to the log under a target of their own, which the
// default filter drops.
constexpr std::string_view runtime_log_target = "onnxruntime";

// Maps runtime severities onto log levels. Error, fatal and any value outside the enum all fall
// through to Error.
log::Level log_level(OrtLoggingLevel severity) {
  switch (severity) {
    case ORT_LOGGING_LEVEL_VERBOSE:
      return log::Level::Trace;
    case ORT_LOGGING_LEVEL_INFO:
      return log::Level::Info;
    case ORT_LOGGING_LEVEL_WARNING:
      return log::Level::Warn;
    case ORT_LOGGING_LEVEL_ERROR:
    case ORT_LOGGING_LEVEL_FATAL:
      break;
  }
  return log::Level::Error;
}

// The logger parameter and the category, id and location strings are ignored; a null message is
// logged as empty.
void ORT_API_CALL forward_runtime_record(void*, OrtLoggingLevel severity, const char*, const char*, const char*,
                                         const char* message) noexcept {
  // Called from the runtime's threads, through C: nothing may escape.
  try {
    log::emit(log_level(severity), runtime_log_target, message != nullptr ? message : "");
  } catch (...) {
  }
}

// The least severe level the installed filter lets through, so the runtime does not
// produce records that would only be dropped.
OrtLoggingLevel least_severity_logged() {
  // Checks from the most verbose level upward. If the filter enables Warn but not Info for this
  // target, WARNING is chosen and verbose and info records are never produced. If none of the
  // three is enabled, ERROR is used.
  for (auto severity : {ORT_LOGGING_LEVEL_VERBOSE, ORT_LOGGING_LEVEL_INFO, ORT_LOGGING_LEVEL_WARNING}) {
    if (log::enabled(log_level(severity), runtime_log_target)) return severity;
  }
  return ORT_LOGGING_LEVEL_ERROR;
}

// "1.N..." with N at least 22.
bool version_supported(std::string_view version) {
  // For example, "1.22.0" parses major 1, stops at the dot, reads minor 22 and is accepted.
  // "1.21.3" fails the minor test, "2.0" fails the major test, and "1" with nothing after it
  // fails, as does non-numeric text such as "unknown". Anything after the minor number is ignored.
  int major = 0;
  int minor = 0;
  const char* end = version.data() + version.size();
  auto [after_major, major_error] = std::from_chars(version.data(), end, major);
  if (major_error != std::errc() || after_major == end || *after_major != '.') return false;
  auto [after_minor, minor_error] = std::from_chars(after_major + 1, end, minor);
  if (minor_error != std::errc()) return false;
  return major == required_major && minor >= least_minor;
}

std::filesystem::path library_location() {
  // The file name is built by the platform helper from the stem and ABI version. A copy in the
  // folder given by executable_folder_or_working_directory is preferred over any copy on the
  // search path.
  const std::string runtime_library_name = platform::library_file_name(runtime_library_stem, runtime_abi_version);
  auto beside = platform::executable_folder_or_working_directory() / runtime_library_name;
  std::error_code error;
  // Anything of that name there whose metadata can be read counts: it is loaded from
  // exactly that path (and fails there if it is no library).
  if (std::filesystem::exists(std::filesystem::status(beside, error))) return beside;
  // A bare file name leaves the search to the system loader.
  return std::filesystem::path(runtime_library_name);
}

std::expected<detail::Runtime, std::string> load_runtime() {
  const auto location = library_location();
  auto library = platform::DynamicLibrary::load(location);
  if (!library) {
    return std::unexpected(fmt::format("cannot load {}: {}", platform::path_text(location), library.error().message));
  }

  using GetApiBase = const OrtApiBase*(ORT_API_CALL*)();
  // The one entry point resolved by name here; the runtime API is reached through the tables it
  // returns.
  auto get_api_base = reinterpret_cast<GetApiBase>(library->symbol(api_base_export));
  if (get_api_base == nullptr) {
    return std::unexpected(fmt::format("{} does not export {}", platform::path_text(location), api_base_export));
  }
  const OrtApiBase* base = get_api_base();
  // A null base or null version function is treated as version "unknown", which version_supported
  // rejects. This means base is never dereferenced below when it is null.
  const char* version = base != nullptr && base->GetVersionString != nullptr ? base->GetVersionString() : nullptr;
  const std::string_view version_text = version != nullptr ? version : "unknown";
  if (!version_supported(version_text)) {
    return std::unexpected(
        fmt::format("ONNX Runtime {} is not supported: version {}.{} or later of 1.x is needed", version_text,
                    required_major, least_minor));
  }
  const OrtApi* api = base->GetApi(api_version);
  if (api == nullptr) {
    return std::unexpected(fmt::format("ONNX Runtime {} does not offer API version {}", version_text, api_version));
  }

  detail::Runtime runtime;
  runtime.api = api;
  // The library moves into the Runtime, so it stays loaded for as long as the Runtime lives, which
  // is the whole process because init_onnx_runtime never frees it.
  runtime.library.emplace(std::move(*library));
  // The provider append functions may be null. append_provider reports a null one as a refusal, so
  // a missing export does not fail the load.
  runtime.append_cpu = reinterpret_cast<detail::AppendProvider>(runtime.library->symbol(detail::cpu_provider_export));
  runtime.append_dml = reinterpret_cast<detail::AppendProvider>(runtime.library->symbol(detail::dml_provider_export));
  install_dxcore_fallback();
  // The runtime's level is taken from the log filter only once, here; later filter changes do not
  // alter which records the runtime produces.
  if (auto failure = detail::failure_text(*api, api->CreateEnvWithCustomLogger(forward_runtime_record, nullptr,
                                                                              least_severity_logged(),
                                                                              environment_name, &runtime.env))) {
    return std::unexpected(fmt::format("create environment: {}", *failure));
  }
  if (auto failure = detail::failure_text(
          *api, api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &runtime.cpu_memory))) {
    // Releases the environment just created, so a failed load does not leave it behind.
    api->ReleaseEnv(runtime.env);
    return std::unexpected(fmt::format("create CPU memory info: {}", *failure));
  }
  return runtime;
}

// attempted becomes true on the first call whatever the outcome, so a failed load is never
// retried. runtime and failure hold that outcome and are read under the mutex by init_onnx_runtime
// and loaded_runtime.
struct InitState {
  std::mutex mutex;
  bool attempted = false;
  const detail::Runtime* runtime = nullptr;
  std::string failure;  // the cause, when the attempt failed
};

// Never destroyed: sessions on threads that outlive main still reach the runtime.
InitState& init_state() {
  // A function-local static, so the object is created once even when first callers race.
  static InitState& state = *new InitState;
  return state;
}

}  // namespace

std::expected<void, EngineError> init_onnx_runtime() {
  auto& state = init_state();
  std::lock_guard lock(state.mutex);
  // The load runs while the mutex is held, so concurrent first callers wait and then all see the
  // same outcome.
  if (!state.attempted) {
    state.attempted = true;
    auto runtime = load_runtime();
    if (runtime) {
      // Allocated on the heap and never deleted, so the pointer that loaded_runtime hands out
      // stays valid for the whole process.
      state.runtime = new detail::Runtime(std::move(*runtime));
    } else {
      state.failure = std::move(runtime.error());
    }
  }
  if (state.runtime == nullptr) return std::unexpected(EngineError::make("ORT init failed: {}", state.failure));
  return {};
}

namespace detail {

// Returns the Runtime, or a reason that tells never-initialised apart from failed. It takes the
// mutex, so every session build and input tensor creation locks once.
RuntimeOrReason loaded_runtime() {
  auto& state = init_state();
  std::lock_guard lock(state.mutex);
  if (state.runtime != nullptr) return {state.runtime, {}};
  if (!state.attempted) return {nullptr, "ONNX Runtime has not been initialised"};
  return {nullptr, fmt::format("ONNX Runtime is not loaded: {}", state.failure)};
}

// A null status means success. Otherwise the message is copied before ReleaseStatus frees it, and
// a null or empty message becomes "unknown error".
std::optional<std::string> failure_text(const OrtApi& api, OrtStatus* status) {
  if (status == nullptr) return std::nullopt;
  const char* message = api.GetErrorMessage(status);
  std::string text = message != nullptr && *message != '\0' ? message : "unknown error";
  api.ReleaseStatus(status);
  return text;
}

}  // namespace detail
}  // namespace veltrane::inference
