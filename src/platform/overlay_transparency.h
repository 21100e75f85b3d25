#pragma once
// The calibration overlay's see-through background: its window is found through the
// system and given a colour key, so that every pure-black pixel shows what lies below.

namespace veltrane::platform {

// Body of the overlay's transparency thread: every 100 ms, at most 60 times, looks for
// this process's first visible top-level window larger than 300 × 300 and makes it a
// layered window keyed on black, then ends. Nothing is reported; a window that is not
// found in time stays opaque black. Does nothing where there are no such windows.
void make_overlay_transparent();

}  // namespace veltrane::platform
