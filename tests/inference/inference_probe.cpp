// Sets the runtime up as the entry point does and tries to build one session, from
// wherever this executable was copied to; prints what each step gave.
#include <fmt/format.h>

#include "inference/onnx_runtime.h"
#include "platform/console.h"
#include "platform/process_paths.h"

int main() {
  using namespace veltrane;
  const auto initialised = inference::init_onnx_runtime();
  platform::write_stdout(fmt::format("init: {}\n", initialised ? std::string("ok") : initialised.error().text()));
  const auto model = platform::executable_folder().value_or(".") / "missing.onnx";
  const auto session = inference::build_onnx_session(model, true);
  platform::write_stdout(fmt::format("build: {}\n", session ? std::string("ok") : session.error().text()));
  return 0;
}
