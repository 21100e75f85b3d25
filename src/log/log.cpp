/*
 * Parses filter text into prefix directives, formats each event as a UTC time-stamped line, and
 * writes it to a standard-error sink and an optional shared log file. install builds each
 * destination on the heap and publishes it through one atomic pointer. enabled and emit read that
 * pointer without a lock, and only file writes are serialised, by the destination's own mutex.
 * Earlier destinations are chained through previous and never freed, so a thread still holding an
 * old pointer keeps using live memory. setup takes the filter from the environment and keeps the
 * default when the variable is unset or does not parse.
 */
#include "log/log.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/process_paths.h"
#include "platform/shared_file.h"

namespace veltrane::log {
namespace {

// Strips only spaces and tabs from both ends; other whitespace stays part of the item.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Lowercases ASCII letters only, so "WARN" and "Warn" both match, while "warning" or an empty item
// gives nothing.
std::optional<Level> parse_level(std::string_view text) {
  std::string lower;
  for (char c : text) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  if (lower == "trace") return Level::Trace;
  return std::nullopt;
}

// Allows letters, digits, underscore and colon, as in "veltrane::log"; an empty target is refused,
// so "=info" makes the whole filter fail.
bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  for (char c : target) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
    if (!ok) return false;
  }
  return true;
}

std::string_view level_text(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return " WARN";
    case Level::Info:
      return " INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "?????";
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, int& year, unsigned& month, unsigned& day) {
  // Shifts the count so days run from a March start, putting each leap day at the end of its year;
  // eras are 400-year blocks of 146097 days. Example, z = 0: 719468, era 4, doe 135080, yoe 369,
  // doy 306, mp 10, giving day 1, month 1, year 369 + 1600 + 1 = 1970.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so mp 10 and 11 are January and February; these belong to the
  // next civil year, which is why the year adds 1 for them.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

// One installed destination. The mutex guards only the file; the stderr sink is called without it.
struct Installed {
  Filter filter;
  std::function<void(std::string_view)> stderr_sink;
  std::optional<platform::SharedWriteFile> file;
  std::mutex file_mutex;
  Installed* previous = nullptr;  // kept, and reachable, for threads that still hold it
};

// Never destroyed: threads that outlive main still log through it. A later install
// (tests only) leaves the previous destination in place for threads that hold it.
std::atomic<Installed*> installed{nullptr};

}  // namespace

// Splits on commas, and every item must parse or the whole text is refused. Example: "info,
// veltrane::log=trace" gives {"" info} and {"veltrane::log" trace}. An empty text or a trailing
// comma leaves an empty item, which is no level, so it fails.
std::optional<Filter> Filter::parse(std::string_view text) {
  Filter filter;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view item = trim(text.substr(0, comma));
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) {
      const auto level = parse_level(item);
      if (!level) return std::nullopt;
      filter.directives_.push_back({"", *level});
    } else {
      const std::string_view target = trim(item.substr(0, equals));
      const auto level = parse_level(trim(item.substr(equals + 1)));
      if (!valid_target(target) || !level) return std::nullopt;
      filter.directives_.push_back({std::string(target), *level});
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return filter;
}

// Dereferences without a check: default_filter_text has to parse.
Filter Filter::default_filter() { return *parse(default_filter_text); }

// The longest prefix that starts the target wins, and among prefixes of equal length the first
// listed stays. Levels run Error = 1 to Trace = 5, so a directive at Info passes Error, Warn and
// Info. A bare level has prefix "", which matches any target. With no matching directive the event
// is dropped.
bool Filter::passes(Level level, std::string_view target) const {
  const Directive* best = nullptr;
  for (const auto& d : directives_) {
    if (target.starts_with(d.prefix) && (best == nullptr || d.prefix.size() > best->prefix.size())) best = &d;
  }
  return best != nullptr && level <= best->level;
}

std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message) {
  using namespace std::chrono;
  // Division truncates toward zero, so a time before the epoch gives a negative remainder that is
  // borrowed from the next unit. Example: -1 µs gives fraction 999999 and second -1, then second
  // of day 86399 and day -1, which formats as 1969-12-31T23:59:59.999999Z.
  const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = micros / 1'000'000;
  std::int64_t fraction = micros % 1'000'000;
  if (fraction < 0) {
    fraction += 1'000'000;
    seconds -= 1;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  int year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z {} {}: {}\n", year, month, day,
                     second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60, fraction,
                     level_text(level), target, message);
}

std::optional<std::filesystem::path> log_path() {
  auto folder = platform::temp_folder();
  if (!folder) return std::nullopt;
  return *folder / log_file_name;
}

// The file path is absent when the temporary folder is unknown; install then writes to stderr
// only.
void setup() {
  Destination destination;
  if (auto value = platform::environment_variable(filter_variable)) {
    if (auto filter = Filter::parse(*value)) destination.filter = std::move(*filter);
  }
  destination.file = log_path();
  install(std::move(destination));
}

void install(Destination destination) {
  // A file that cannot be created leaves file empty, and events then go to the stderr sink alone.
  auto* next = new Installed{std::move(destination.filter), std::move(destination.stderr_sink), std::nullopt, {}, nullptr};
  if (!next->stderr_sink) next->stderr_sink = [](std::string_view line) { platform::write_stderr(line); };
  if (destination.file) {
    if (auto file = platform::SharedWriteFile::create_truncated(*destination.file)) next->file.emplace(std::move(*file));
  }
  // The store comes after the destination is fully built, and release pairs with the acquire loads
  // in enabled and emit, so a reader sees the filter, sink and file already set.
  next->previous = installed.load(std::memory_order_acquire);
  installed.store(next, std::memory_order_release);
}

bool enabled(Level level, std::string_view target) {
  const Installed* dest = installed.load(std::memory_order_acquire);
  return dest != nullptr && dest->filter.passes(level, target);
}

void emit(Level level, std::string_view target, std::string_view message) {
  Installed* dest = installed.load(std::memory_order_acquire);
  if (dest == nullptr || !dest->filter.passes(level, target)) return;
  // Formatting happens before any lock, so threads build their lines in parallel; only the file
  // write is serialised.
  const std::string line = format_line(std::chrono::system_clock::now(), level, target, message);
  dest->stderr_sink(line);
  if (dest->file) {
    std::lock_guard lock(dest->file_mutex);
    dest->file->write(line);
  }
}

}  // namespace veltrane::log
