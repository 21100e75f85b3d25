/*
 * Starts a child process with its standard streams on pipes and collects what it writes. start
 * builds a quoted command line and an environment block, creates the process with the child's pipe
 * ends, writes any stdin bytes and closes stdin. It then starts two reader threads that append
 * stdout and stderr into a shared State under its mutex and notify grew on each chunk. wait and
 * the destructor end a running child if needed and then call finish_reading, which waits for the
 * readers and joins them. run_child wraps start and wait, and ProcessSandbox gives a child its own
 * folder, temp folder and copies of test binaries.
 */
#include "support/child_process.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/test_folder.h"

namespace veltrane::testing {

// Owned by the Child. The reader threads hold a raw pointer to it, so finish_reading must join
// them before the Child's destructor ends.
struct Child::State {
  PROCESS_INFORMATION process{};
  mutable std::mutex mutex;
  // Notified on each appended chunk and when a reader ends. wait_for_err and finish_reading wait
  // on it.
  mutable std::condition_variable grew;
  std::string out;
  std::string err;
  std::thread out_reader;
  std::thread err_reader;
  int readers_done = 0;  // under mutex
  // Atomic because the readers poll it outside the mutex.
  std::atomic<bool> stop_reading{false};
};

namespace {

std::wstring quote(const std::wstring& arg) {
  // An empty argument is quoted as "" so that it still counts as an argument.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
    else quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// Copies the current environment into a map, lets extra override it, and writes the result as
// name=value entries, each ending in a zero, with one more zero ending the block. The map orders
// names case-sensitively.
std::vector<wchar_t> environment_block(const std::map<std::wstring, std::wstring>& extra) {
  std::map<std::wstring, std::wstring> vars;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* p = current; *p != L'\0'; p += wcslen(p) + 1) {
    std::wstring entry(p);
    // The search starts at index 1 because some entries begin with '=', and that '=' stays part of
    // the name.
    const auto eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(current);
  for (const auto& [name, value] : extra) {
    for (auto it = vars.begin(); it != vars.end();) {
      // Removes any spelling of the name that differs only in case, so an old "Temp" cannot sit
      // beside a new "TEMP".
      it = _wcsicmp(it->first.c_str(), name.c_str()) == 0 ? vars.erase(it) : std::next(it);
    }
    vars[name] = value;
  }
  std::vector<wchar_t> block;
  for (const auto& [name, value] : vars) {
    const std::wstring entry = name + L"=" + value;
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// Reads until every process holding the pipe's write end has ended, or until told to
// stop once nothing is left to read. Polling rather than a blocking read, so that a
// process that inherited the pipe and lives on (under Wine, the desktop process it
// may start for the child) cannot hold the test.
void read_all(HANDLE pipe, std::string& into, Child::State& state) {
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // the writers have gone
    // Reading stops on request only when nothing is waiting, so data already in the pipe is
    // drained first.
    if (available == 0) {
      if (state.stop_reading.load()) break;
      Sleep(2);
      continue;
    }
    DWORD n = 0;
    // Asking for no more than is available keeps ReadFile from blocking.
    if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr) || n == 0) break;
    {
      std::lock_guard lock(state.mutex);
      // The lock is needed because err_so_far and wait_for_err read the same strings from other
      // threads.
      into.append(buffer, n);
    }
    state.grew.notify_all();
  }
  CloseHandle(pipe);
  {
    std::lock_guard lock(state.mutex);
    ++state.readers_done;
  }
  state.grew.notify_all();
}

// After the child has ended: its output is complete once the pipes end, which a
// process that inherited them delays. Past the limit the reading stops.
constexpr auto pipe_end_limit = std::chrono::seconds(5);

void finish_reading(Child::State& state) {
  {
    std::unique_lock lock(state.mutex);
    // Waits up to pipe_end_limit for both readers to see the end of their pipe. If another process
    // still holds a write end, stop_reading then makes the readers quit once drained.
    state.grew.wait_for(lock, pipe_end_limit, [&] { return state.readers_done == 2; });
  }
  state.stop_reading = true;
  if (state.out_reader.joinable()) state.out_reader.join();
  if (state.err_reader.joinable()) state.err_reader.join();
}


// The test's own standard streams (ctest's pipes) are not for its children: one that
// lives on, or a process it starts in turn, would keep ctest waiting for their end.
void keep_own_streams_from_children() {
  // The static initializer runs once per process, even when several threads start children.
  static const bool done = [] {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      const HANDLE handle = GetStdHandle(which);
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    return true;
  }();
  (void)done;
}

}  // namespace

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Child> Child::start(const std::filesystem::path& program, const ChildOptions& options) {
  keep_own_streams_from_children();
  // All pipe ends are made inheritable. The parent's ends are then made non-inheritable so that
  // the child gets only its own; a child holding in_write would never see the end of its input.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write, in_read, in_write;
  CreatePipe(&out_read, &out_write, &inherit, 0);
  CreatePipe(&err_read, &err_write, &inherit, 0);
  CreatePipe(&in_read, &in_write, &inherit, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;

  std::wstring command = quote(program.wstring());
  for (const auto& arg : options.arguments) command += L" " + quote(arg);
  auto env = environment_block(options.environment);
  const std::wstring folder = options.working_folder ? options.working_folder->wstring() : std::wstring();

  auto state = std::make_unique<State>();
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.no_window ? CREATE_NO_WINDOW : 0);
  // Passing TRUE lets the child inherit its pipe ends, and also any other inheritable handle,
  // which is why the test's own streams are made non-inheritable first.
  const BOOL ok = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, flags, env.data(),
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &state->process);
  // The parent closes its copies of the child's ends at once, success or not. Otherwise the out
  // and err pipes would never end while this process still holds a write end.
  CloseHandle(out_write);
  CloseHandle(err_write);
  CloseHandle(in_read);
  if (!ok) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    CloseHandle(in_write);
    return nullptr;
  }
  DWORD written = 0;
  if (!options.stdin_bytes.empty())
    WriteFile(in_write, options.stdin_bytes.data(), static_cast<DWORD>(options.stdin_bytes.size()), &written, nullptr);
  // Closing in_write gives the child the end of its input.
  CloseHandle(in_write);
  State* s = state.get();
  // Each reader captures the State pointer, which stays valid because the Child owns State on the
  // heap until after the joins.
  s->out_reader = std::thread([s, out_read] { read_all(out_read, s->out, *s); });
  s->err_reader = std::thread([s, err_read] { read_all(err_read, s->err, *s); });
  return std::unique_ptr<Child>(new Child(std::move(state)));
}

// A zero timeout only polls the process without waiting.
bool Child::running() const { return WaitForSingleObject(state_->process.hProcess, 0) == WAIT_TIMEOUT; }

std::string Child::err_so_far() const {
  std::lock_guard lock(state_->mutex);
  return state_->err;
}

bool Child::wait_for_err(const std::string& text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  // The predicate is checked under the mutex each time grew is notified. The call returns false if
  // the limit passes without the text appearing.
  return state_->grew.wait_for(lock, limit, [&] { return state_->err.find(text) != std::string::npos; });
}

ChildResult Child::wait(std::chrono::milliseconds limit) {
  ChildResult result;
  // Any result but WAIT_OBJECT_0 counts as a timeout. The child is then terminated with exit code
  // 259 and waited for, so the exit code read next is final.
  if (WaitForSingleObject(state_->process.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    result.timed_out = true;
    TerminateProcess(state_->process.hProcess, 259);
    WaitForSingleObject(state_->process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(state_->process.hProcess, &code);
  result.exit_code = code;
  // The pipes end when the child and every process that inherited them have ended.
  finish_reading(*state_);
  std::lock_guard lock(state_->mutex);
  result.out = state_->out;
  result.err = state_->err;
  return result;
}

// Ends a still-running child the same way wait does. After wait has already run, finish_reading
// returns at once, since readers_done is already 2 and neither thread is joinable.
Child::~Child() {
  if (running()) {
    TerminateProcess(state_->process.hProcess, 259);
    WaitForSingleObject(state_->process.hProcess, INFINITE);
  }
  finish_reading(*state_);
  CloseHandle(state_->process.hProcess);
  CloseHandle(state_->process.hThread);
}

// A failed start is reported as exit code 0xFFFFFFFF with a fixed error text, not as an exception.
ChildResult run_child(const std::filesystem::path& program, const ChildOptions& options,
                      std::chrono::milliseconds limit) {
  auto child = Child::start(program, options);
  if (!child) {
    ChildResult failed;
    failed.exit_code = 0xFFFFFFFF;
    failed.err = "CreateProcessW failed";
    return failed;
  }
  return child->wait(limit);
}

ProcessSandbox::ProcessSandbox(const std::filesystem::path& folder) : folder_(folder), temp_(folder / "temp") {
  // Creates the sandbox folder and its temp folder together.
  std::filesystem::create_directories(temp_);
}

std::filesystem::path ProcessSandbox::add_from_bin(const std::string& name) const {
  const auto target = folder_ / name;
  // overwrite_existing lets the same binary be added again, replacing the old copy.
  std::filesystem::copy_file(bin_folder() / name, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

ChildOptions ProcessSandbox::options(std::vector<std::wstring> arguments) const {
  ChildOptions options;
  options.arguments = std::move(arguments);
  // GetTempPathW under Wine follows the Windows environment's TMP and TEMP.
  std::wstring temp = temp_.wstring();
  // The temp path is given a trailing backslash when it has none.
  if (!temp.empty() && temp.back() != L'\\') temp += L'\\';
  options.environment[L"TMP"] = temp;
  options.environment[L"TEMP"] = temp;
  // The child runs inside the sandbox folder.
  options.working_folder = folder_;
  return options;
}

}  // namespace veltrane::testing
