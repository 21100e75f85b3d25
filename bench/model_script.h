#pragma once
// The project's model script, which the session benchmarks run at their start into a
// folder of their own: tools/make_test_models.py under Debian's Python, whose onnx
// package it needs.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrane::bench {

// Runs a Python script with its arguments, each quoted; true when it exits with 0.
inline bool run_python(const std::filesystem::path& script, const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/python3 '" + script.string() + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  return std::system(command.c_str()) == 0;
}

// Writes the models of the script's mode (no options: the test models) into `folder`.
inline bool make_models(const std::filesystem::path& folder, std::vector<std::string> options = {}) {
  std::filesystem::create_directories(folder);
  const auto script = std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / "make_test_models.py";
  options.push_back(folder.string());
  return run_python(script, options);
}

}  // namespace veltrane::bench
