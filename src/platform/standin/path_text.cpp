/*
 * Gives a path's native text unchanged, since paths here are already narrow byte strings.
 */
#include "platform/path_text.h"

namespace veltrane::platform {

std::string path_text(const std::filesystem::path& path) { return path.native(); }

}  // namespace veltrane::platform
