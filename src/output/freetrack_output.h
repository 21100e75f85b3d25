#pragma once
// The process's FreeTrack mapping, shared by its front end and every writer thread.
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "output/freetrack_block.h"
#include "platform/file_mapping.h"
#include "platform/registry.h"
#include "platform/system_error.h"

namespace veltrane::output {

// The mapping "FT_SharedMem" and its writable view; either may be missing, and then
// writers write nothing. One mutex guards both, so two writers never interleave a block.
class FreeTrackOutput {
 public:
  FreeTrackOutput(std::optional<platform::FileMapping> mapping, platform::MappedView view);
  // The last share is gone: drop_freetrack_output.
  ~FreeTrackOutput();
  FreeTrackOutput(const FreeTrackOutput&) = delete;
  FreeTrackOutput& operator=(const FreeTrackOutput&) = delete;

  bool has_mapping() const;
  bool has_view() const;

  // One write of the block under the lock; false, with nothing written, without a view.
  bool write(const FreeTrackAngles& radians);
  // A copy of the block as the last write left it, taken under the lock: for tests and
  // tools. Absent without a view.
  std::optional<FreeTrackBlock> read() const;

 private:
  friend void drop_freetrack_output(FreeTrackOutput& output);
  FreeTrackBlock* block() const { return reinterpret_cast<FreeTrackBlock*>(view_.data()); }

  mutable std::mutex mutex_;
  std::optional<platform::FileMapping> mapping_;
  platform::MappedView view_;
};

using FreeTrackOutputHandle = std::shared_ptr<FreeTrackOutput>;

// Creates (or opens) "FT_SharedMem", maps it for writing, creates the mutex "FT_Mutext"
// and points the FreeTrack and TrackIR clients' registry values at the client folder.
// Never fails as a whole: a failed step leaves its field missing and is logged.
FreeTrackOutputHandle open_freetrack_output();

// Unmaps the view, then closes the mapping, each when present.
void drop_freetrack_output(FreeTrackOutput& output);

// Sets the key's value "Path" to the text as REG_SZ data.
std::expected<void, platform::SystemError> set_path_value(const platform::RegistryKey& key, std::string_view text);

}  // namespace veltrane::output
