/*
 * Runs the inference_probe executable from a fresh test folder as a child process, with the
 * runtime library either reachable through the system's library search path or not, and checks the
 * two lines it prints. run_probe copies the probe in and starts it with the folder as working
 * directory. It then splits the output into the init and build lines. The tests show which copy of
 * the runtime the probe loads, and what its errors say when none loads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_folder.h"
#if defined(_WIN32)
#include "support/child_process.h"
#endif

namespace veltrane::inference {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

#if defined(_WIN32)
constexpr const char* probe_file = "inference_probe.exe";
constexpr const char* runtime_file = "onnxruntime.dll";
#else
constexpr const char* probe_file = "inference_probe";
constexpr const char* runtime_file = "libonnxruntime.so.1";
#endif

struct ProbeOutput {
  std::string init;
  std::string build;
};

// Runs the probe copied into the folder, with the folder as its working directory
// and, when asked, bin/ (which holds the runtime) on the system's library search path.
ProbeOutput run_probe(const testing::TestFolder& folder, bool runtime_on_search_path) {
  const auto probe = folder.copy_from_bin(probe_file);
  std::string out;
#if defined(_WIN32)
  testing::ChildOptions options;
  options.working_folder = folder.path();
  if (runtime_on_search_path) {
    const wchar_t* path = _wgetenv(L"PATH");
    // bin/ comes first on PATH, ahead of whatever PATH held; an unset PATH adds nothing.
    options.environment[L"PATH"] = testing::bin_folder().wstring() + L";" + (path != nullptr ? path : L"");
  } else {
    // Only the system folders, so bin/ and its runtime are out of reach.
    options.environment[L"PATH"] = L"C:\\windows\\system32;C:\\windows";
  }
  const auto result = testing::run_child(probe, options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  out = result.out;
#else
  // LD_LIBRARY_PATH is set to bin/, or to empty, for this one command, and 2>&1 folds the probe's
  // error output into what is read.
  const std::string command = "cd '" + folder.path().string() + "' && " +
                              (runtime_on_search_path ? "LD_LIBRARY_PATH='" + testing::bin_folder().string() + "' "
                                                      : std::string("LD_LIBRARY_PATH= ")) +
                              "'" + probe.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // If no pipe opens, both lines stay empty and the tests' expectations fail on them.
  if (pipe == nullptr) return {};
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pclose(pipe), 0) << out;
#endif
  ProbeOutput lines;
  const auto first_end = out.find('\n');
  // Output of "init: ok\nbuild: load model x\n" gives init "init: ok" and build "build: load model
  // x"; with no newline, all of it goes to init.
  if (first_end == std::string::npos) return {out, {}};
  lines.init = out.substr(0, first_end);
  lines.build = out.substr(first_end + 1);
  if (!lines.build.empty() && lines.build.back() == '\n') lines.build.pop_back();
  return lines;
}

TEST(RuntimeLoading, WithoutTheLibraryInitFailsAndEveryBuildSaysWhy) {
  const testing::TestFolder folder;
  const auto output = run_probe(folder, false);
  EXPECT_THAT(output.init, StartsWith(std::string("init: ORT init failed: cannot load ") + runtime_file + ": "));
  EXPECT_THAT(output.build, StartsWith("build: session builder: ONNX Runtime is not loaded: cannot load "));
}

TEST(RuntimeLoading, WithoutACopyBesideTheExecutableTheSearchByNameFindsOne) {
  const testing::TestFolder folder;
  const auto output = run_probe(folder, true);
  EXPECT_EQ(output.init, "init: ok");
  EXPECT_THAT(output.build, StartsWith("build: load model "));
  EXPECT_THAT(output.build, HasSubstr("missing.onnx: "));
}

TEST(RuntimeLoading, TheCopyBesideTheExecutableWinsOverTheSearchPath) {
  // A file that is no library beside the probe, a working runtime on the search path:
  // the one beside it is the one loaded, and so the set-up fails naming its path.
  const testing::TestFolder folder;
  const auto beside = folder.write(runtime_file, "not a library");
  const auto output = run_probe(folder, true);
  EXPECT_THAT(output.init, StartsWith("init: ORT init failed: cannot load "));
  EXPECT_THAT(output.init, HasSubstr(beside.filename().string()));
  EXPECT_THAT(output.init, HasSubstr(folder.path().filename().string()));
}

}  // namespace
}  // namespace veltrane::inference
