#include "main/engine_links.h"

namespace veltrane::main {

// PLACEHOLDER: removed with the declaration when the tracking session is in the tree.
void headless_session_thread(SessionParams params) { params.status->fail("tracking session not built yet"); }

}  // namespace veltrane::main
