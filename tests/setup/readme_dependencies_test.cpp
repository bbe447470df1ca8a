// The README's Dependencies table names every Debian package that
// scripts/deps installs, so that a shop's administrator who runs the script
// as root knows all that it brings onto the machine. A package added to the
// script without its row fails here.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace kv::test {
namespace {

const std::string kSourceRoot = std::string(KV_TEST_SOURCE_DIR) + "/..";

// The packages of the script's lists, `packages=(` and `packages+=(`, over
// one line or several up to the closing parenthesis; comments are left out
// and an architecture suffix (":i386") is taken off.
std::set<std::string> PackagesOfDepsScript(const std::string& script) {
  std::set<std::string> packages;
  std::istringstream lines(script);
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    if (!inList) {
      const std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos) continue;
      for (const char* opening : {"packages=(", "packages+=("}) {
        if (line.compare(start, std::string(opening).size(), opening) == 0) {
          inList = true;
          line = line.substr(start + std::string(opening).size());
          break;
        }
      }
      if (!inList) continue;
    }
    const std::size_t close = line.find(')');
    if (close != std::string::npos) {
      line = line.substr(0, close);
      inList = false;
    }
    std::istringstream words(line);
    for (std::string word; words >> word;) packages.insert(word.substr(0, word.find(':')));
  }
  return packages;
}

// What a section of a Markdown file (from its heading to the next heading
// of the same level) quotes in backticks.
std::set<std::string> QuotedInSection(const std::string& markdown, const std::string& heading) {
  std::set<std::string> quoted;
  const std::size_t begin = markdown.find("\n" + heading + "\n");
  if (begin == std::string::npos) return quoted;
  const std::size_t end = markdown.find("\n## ", begin + heading.size() + 2);
  const std::string section = markdown.substr(begin, end == std::string::npos ? end : end - begin);
  for (std::size_t open = section.find('`'); open != std::string::npos;) {
    const std::size_t close = section.find('`', open + 1);
    if (close == std::string::npos) break;
    quoted.insert(section.substr(open + 1, close - open - 1));
    open = section.find('`', close + 1);
  }
  return quoted;
}

TEST(ReadmeDependencies, ThePackageListsAreReadAndNothingElse) {
  const std::string script =
      "sudo_cmd=()\n"
      "[ \"$(id -u)\" -eq 0 ] || sudo_cmd=(sudo)\n"
      "packages=(\n"
      "  cmake ninja-build  # the build\n"
      "  # the reference of a benchmark, not-a-package\n"
      "  zip\n"
      ")\n"
      "if [ \"${1:-}\" = --i386 ]; then\n"
      "  packages+=(g++-i686-linux-gnu qt6-base-dev:i386)\n"
      "fi\n"
      "missing=()\n"
      "for p in \"${packages[@]}\"; do missing+=(\"$p\"); done\n";
  EXPECT_EQ(PackagesOfDepsScript(script),
            (std::set<std::string>{"cmake", "ninja-build", "zip", "g++-i686-linux-gnu", "qt6-base-dev"}));
}

TEST(ReadmeDependencies, TheTableNamesEveryPackageTheScriptInstalls) {
  const std::set<std::string> installed = PackagesOfDepsScript(ReadFileBytes(kSourceRoot + "/scripts/deps"));
  // Packages of both lists today: the reading of the script must find them.
  for (const char* known : {"qt6-base-dev", "openbox", "bindfs", "zip", "g++-i686-linux-gnu"})
    EXPECT_EQ(installed.count(known), 1u) << "the reading of scripts/deps missed " << known;

  const std::set<std::string> named =
      QuotedInSection(ReadFileBytes(kSourceRoot + "/README.md"), "## Dependencies");
  for (const std::string& package : installed)
    EXPECT_EQ(named.count(package), 1u) << "the README's Dependencies table does not name " << package;
}

}  // namespace
}  // namespace kv::test
