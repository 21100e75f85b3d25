#include "output/freetrack_output.h"

#include <array>
#include <cstring>
#include <vector>

#include "log/log.h"
#include "platform/named_mutex.h"

namespace veltrane::output {
namespace {

constexpr std::string_view log_target = "veltrane::output";

// Games look for this mutex beside the mapping; the system only creates it and keeps it.
constexpr std::string_view freetrack_mutex_name = "FT_Mutext";

// Where the game's side looks for the client libraries, under both clients' keys.
constexpr std::string_view client_folder = "C:\\Veltrane\\";
constexpr std::array<std::string_view, 2> client_keys = {
    "Software\\Freetrack\\FreetrackClient",
    "Software\\NaturalPoint\\NATURALPOINT\\NPClient Location",
};
constexpr std::string_view path_value_name = "Path";

// Handles of "FT_Mutext" stay open until the process ends. Never destroyed: writer
// threads may outlive main.
void keep_until_exit(platform::NamedMutex mutex) {
  static auto* const lock = new std::mutex();
  static auto* const kept = new std::vector<platform::NamedMutex>();
  std::lock_guard guard(*lock);
  kept->push_back(std::move(mutex));
}

FreeTrackOutputHandle make_output(std::optional<platform::FileMapping> mapping, platform::MappedView view) {
  return std::make_shared<FreeTrackOutput>(std::move(mapping), std::move(view));
}

}  // namespace

FreeTrackOutput::FreeTrackOutput(std::optional<platform::FileMapping> mapping, platform::MappedView view)
    : mapping_(std::move(mapping)), view_(std::move(view)) {}

FreeTrackOutput::~FreeTrackOutput() { drop_freetrack_output(*this); }

bool FreeTrackOutput::has_mapping() const {
  std::lock_guard lock(mutex_);
  return mapping_.has_value();
}

bool FreeTrackOutput::has_view() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(view_);
}

bool FreeTrackOutput::write(const FreeTrackAngles& radians) {
  std::lock_guard lock(mutex_);
  if (!view_) return false;
  write_freetrack_block(*block(), radians);
  return true;
}

std::optional<FreeTrackBlock> FreeTrackOutput::read() const {
  std::lock_guard lock(mutex_);
  if (!view_) return std::nullopt;
  FreeTrackBlock copy;
  std::memcpy(&copy, view_.data(), sizeof copy);
  return copy;
}

void drop_freetrack_output(FreeTrackOutput& output) {
  std::lock_guard lock(output.mutex_);
  output.view_ = platform::MappedView();
  output.mapping_.reset();
}

std::expected<void, platform::SystemError> set_path_value(const platform::RegistryKey& key, std::string_view text) {
  return key.set_string(path_value_name, text);
}

FreeTrackOutputHandle open_freetrack_output() {
  auto mapping = platform::FileMapping::create(freetrack_mapping_name, freetrack_mapping_size, platform::NameApi::Wide);
  if (!mapping) {
    log::error(log_target, "CreateFileMappingW failed for FT_SharedMem");
    return make_output(std::nullopt, platform::MappedView());
  }
  auto view = mapping->map(platform::FileMapping::Access::Write, freetrack_mapping_size);
  if (!view) {
    log::error(log_target, "MapViewOfFile failed for FT_SharedMem");
    return make_output(std::move(*mapping), platform::MappedView());
  }

  if (auto mutex = platform::NamedMutex::create(freetrack_mutex_name, false, platform::NameApi::Ansi)) {
    keep_until_exit(std::move(mutex->mutex));
  }

  // Each key on its own: a failure is ignored and the next key is still tried.
  for (const auto sub_key : client_keys) {
    if (auto key = platform::RegistryKey::create_current_user(sub_key)) {
      (void)set_path_value(*key, client_folder);
    }
  }

  return make_output(std::move(*mapping), std::move(*view));
}

}  // namespace veltrane::output
