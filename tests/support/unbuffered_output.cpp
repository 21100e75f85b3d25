// Compiled into every test program: its standard output goes out unbuffered. A process
// that ends abnormally then still shows how far it got, and a failed test with no
// output at all is one whose process never ran (tools/test.sh runs only those again).
#include <cstdio>

namespace {

[[maybe_unused]] const bool unbuffered = [] {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return true;
}();

}  // namespace
