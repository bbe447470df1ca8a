// kv_lockholder FILE MODE: holds FILE open in MODE as a second process, so
// tests can see share modes work between programs. MODE is an open mode
// number (0, 2, 16, 18, 32) or text-read / text-write. Prints "held" once the
// file is open, then keeps it until standard input ends or reads "stop".
#include <iostream>
#include <string>

#include "files/file_variable.h"
#include "shared/kv_error.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kv_lockholder FILE MODE\n";
    return 64;
  }
  const std::string mode = argv[2];
  kv::FileVariable file(mode.rfind("text-", 0) == 0 ? kv::FileKind::Text : kv::FileKind::Untyped);
  try {
    kv::AssignFile(file, argv[1]);
    if (mode == "text-read") {
      kv::ResetText(file);
    } else if (mode == "text-write") {
      kv::AppendText(file);
    } else {
      kv::ScopedOpenMode scoped(static_cast<std::uint8_t>(std::stoi(mode)));
      kv::Reset(file, 1);
    }
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 2;
  }
  std::cout << "held" << std::endl;
  std::string line;
  while (std::getline(std::cin, line) && line != "stop") {
  }
  kv::CloseFile(file);
  return 0;
}
