#pragma once

namespace veltrane::main {

// The body of the headless mode's hot-key thread: F9 sets the recenter event of the
// running trackers. Ends at once, with a warning, when F9 cannot be registered; else
// it runs until the process ends.
void recenter_hotkey_loop();

}  // namespace veltrane::main
