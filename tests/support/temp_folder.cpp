/*
 * Makes and removes a test's own directory, and moves whole files to and from strings in binary
 * mode, byte for byte.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kv::test {

TempFolder::TempFolder() {
  std::string base = std::filesystem::temp_directory_path().string() + "/kv_test_XXXXXX";
  // mkdtemp overwrites the six X's in base itself, so path_ is taken only afterwards.
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempFolder::~TempFolder() {
  // A filesystem error thrown out of a destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows here too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace kv::test
