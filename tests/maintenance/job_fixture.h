/*
 * Every file helper resolves a bare name through File to a path in folder 7 below a temporary
 * root, and SetUp makes that folder before the test body runs.
 */
#pragma once
// A data root with folder 7, for tests that write old job files into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv::test {

class OldJobFixture : public ::testing::Test {
 protected:
  static constexpr int kFolder = 7;
  // A derived fixture that overrides this must call it too, or folder 7 is not made.
  void SetUp() override { std::filesystem::create_directories(Folder()); }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string File(const std::string& name) const { return Folder() + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(File(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(File(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  TempFolder root_;
  FakeSleeper sleeper_;
};

}  // namespace kv::test
