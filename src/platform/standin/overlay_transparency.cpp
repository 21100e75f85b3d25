#include "platform/overlay_transparency.h"

namespace veltrane::platform {

// The stand-in has no windows to look for.
void make_overlay_transparent() {}

}  // namespace veltrane::platform
