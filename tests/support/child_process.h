#pragma once
// Windows only: start a second process the way a user or another program would,
// read its standard streams and exit code, and never leave it running.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::testing {

struct ChildOptions {
  std::vector<std::wstring> arguments;             // after the program itself
  std::map<std::wstring, std::wstring> environment;  // added to (or replacing in) the test's own
  std::optional<std::filesystem::path> working_folder;
  bool no_window = true;                            // CREATE_NO_WINDOW
  std::string stdin_bytes;
};

struct ChildResult {
  std::uint32_t exit_code = 0;
  bool timed_out = false;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

// A running child. Its streams are read by background threads; the destructor ends
// the child (TerminateProcess) when it still runs, so no test leaves one behind.
class Child {
 public:
  static std::unique_ptr<Child> start(const std::filesystem::path& program, const ChildOptions& options);
  ~Child();

  // Waits for the child to end on its own; ends it and reports timed_out past the limit.
  ChildResult wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Standard error read so far.
  std::string err_so_far() const;
  // Waits until standard error holds the text (or the limit passes).
  bool wait_for_err(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool running() const;

  struct State;

 private:
  explicit Child(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts the program and waits for it (with the limit only to catch hangs).
ChildResult run_child(const std::filesystem::path& program, const ChildOptions& options,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));

// A process-level sandbox: a folder of the test's own holding copies of the
// executables and files it names, with its own temporary folder (TMP and TEMP in the
// environment of every child started from it).
class ProcessSandbox {
 public:
  explicit ProcessSandbox(const std::filesystem::path& folder);
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& temp() const { return temp_; }
  // Copies a file of the test executables' folder into the sandbox.
  std::filesystem::path add_from_bin(const std::string& name) const;
  ChildOptions options(std::vector<std::wstring> arguments = {}) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path temp_;
};

}  // namespace veltrane::testing
