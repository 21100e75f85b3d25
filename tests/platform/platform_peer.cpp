// A second process for the cross-process tests:
//   platform_peer mapping <mapping> <wait_event> <answer_event>
//     waits for <wait_event>, prints the mapping's first float, sets <answer_event>;
//   platform_peer cat <file>
//     prints the file's bytes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/file_mapping.h"
#include "platform/named_event.h"

using namespace veltrane::platform;

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "mapping") == 0) {
    auto wait_event = NamedEvent::create(argv[3], NameApi::Wide);
    if (!wait_event || wait_event->wait(std::chrono::seconds(10)) != NamedEvent::WaitResult::Signalled) return 3;
    auto mapping = FileMapping::open_read(argv[2]);
    if (!mapping) return 4;
    auto view = mapping->map(FileMapping::Access::Read, 4);
    if (!view) return 5;
    float value;
    std::memcpy(&value, view->data(), sizeof value);
    write_stdout(std::to_string(value));
    auto answer = NamedEvent::open_for_modify(argv[4]);
    if (!answer || !answer->set()) return 6;
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "cat") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return 7;
    std::ostringstream text;
    text << in.rdbuf();
    write_stdout(text.str());
    return 0;
  }
  return 2;
}
