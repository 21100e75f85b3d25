#pragma once
#include "calibration/overlay/overlay_seams.h"
#include "calibration/overlay/overlay_state.h"

namespace veltrane::calibration::overlay {

// One frame of the overlay on the window's thread: keeps the frames coming, places the
// window over its monitor, handles Escape and Space, reads the raw pose, buffers it,
// captures the current dot on a click or a long enough hold, and paints the screen.
void update_overlay(CalibrationOverlay& overlay, OverlayFrame& frame);

// Captures the dot as the mean of the buffered poses; nothing happens while none are
// buffered. The sixth capture finishes the run.
void capture_dot(CalibrationOverlay& overlay, Dot dot, Instant now);

}  // namespace veltrane::calibration::overlay
