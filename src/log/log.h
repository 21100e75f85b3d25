#pragma once
// The process-wide log: events with a level, a target (the emitting module's path,
// "veltrane" or "veltrane::...") and a message, filtered and written to standard
// error and to "veltrane.log" in the user's temporary folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace veltrane::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

// The environment variable that replaces the default filter.
inline constexpr std::string_view filter_variable = "VELTRANE_LOG";
inline constexpr std::string_view default_filter_text = "veltrane=info";
inline constexpr std::string_view log_file_name = "veltrane.log";

// A list of directives "prefix=level"; a bare "level" passes every target at that
// level. The directive with the longest prefix matching the target decides.
class Filter {
 public:
  struct Directive {
    std::string prefix;
    Level level;
  };
  static std::optional<Filter> parse(std::string_view text);
  static Filter default_filter();
  bool passes(Level level, std::string_view target) const;

 private:
  std::vector<Directive> directives_;
};

// One line of either sink: "2026-03-01T08:15:42.123456Z  WARN veltrane: message\n".
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message);

// The log path: the user's temporary folder joined with "veltrane.log".
std::optional<std::filesystem::path> log_path();

// Installs the process-wide destination: the filter from the environment (else the
// default) and the two sinks. Called once by the entry point before any event.
void setup();

// What setup() installs, spelled out; tests install their own.
struct Destination {
  Filter filter = Filter::default_filter();
  std::optional<std::filesystem::path> file;  // left out silently when it cannot be created
  std::function<void(std::string_view)> stderr_sink;  // the process's standard error when empty
};
void install(Destination destination);

// Emits one event; discarded when no destination is installed or the filter drops it.
void emit(Level level, std::string_view target, std::string_view message);
// Cheap pre-check so callers skip formatting an event that would be dropped.
bool enabled(Level level, std::string_view target);

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Error, target)) emit(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Warn, target)) emit(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace veltrane::log
