#pragma once
// What a test reads back from the shell: its console texts and its log lines.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "log/log.h"
#include "main/dependencies.h"

namespace veltrane::main::testing {

class Captured {
 public:
  void append(std::string& to, std::string_view bytes) {
    {
      std::lock_guard lock(mutex_);
      to.append(bytes);
    }
    grew_.notify_all();
  }
  std::string out() const {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err() const {
    std::lock_guard lock(mutex_);
    return err_;
  }
  bool wait_for_err(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    return grew_.wait_for(lock, limit, [&] { return err_.find(text) != std::string::npos; });
  }

  // A console writing here; it keeps this record alive for threads that outlive the test.
  static Console console(const std::shared_ptr<Captured>& captured) {
    return Console{[captured](std::string_view bytes) { captured->append(captured->out_, bytes); },
                   [captured](std::string_view bytes) { captured->append(captured->err_, bytes); }};
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable grew_;
  std::string out_;
  std::string err_;
};

// Installs a log destination with the default filter whose lines land in a string.
class CapturedLog {
 public:
  CapturedLog() : lines_(std::make_shared<Lines>()) {
    log::install({log::Filter::default_filter(), std::nullopt, [lines = lines_](std::string_view line) {
                    std::lock_guard lock(lines->mutex);
                    lines->text.append(line);
                  }});
  }
  std::string text() const {
    std::lock_guard lock(lines_->mutex);
    return lines_->text;
  }

 private:
  struct Lines {
    std::mutex mutex;
    std::string text;
  };
  std::shared_ptr<Lines> lines_;
};

}  // namespace veltrane::main::testing
