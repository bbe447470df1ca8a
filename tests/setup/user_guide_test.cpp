// The user's guide that the media carry: every chapter or section that a
// message of the program names is a heading of docs/UserGuide.Htm. The
// messages are read from the source tree, so a new message that names a
// chapter fails here until the guide has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "setup/user_guide_pictures.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

const std::string kSourceRoot = std::string(KV_TEST_SOURCE_DIR) + "/..";

// The string literals of a C++ source, those of one argument joined as the
// compiler joins them (a + between two literals joins them too); arguments
// and statements are separated by a line break. Comments and character
// literals are skipped.
std::vector<std::string> JoinedStringLiterals(const std::string& source) {
  std::vector<std::string> texts(1);
  std::size_t i = 0;
  const std::size_t n = source.size();
  while (i < n) {
    const char c = source[i];
    if (c == '/' && i + 1 < n && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == 'R' && i + 1 < n && source[i + 1] == '"') {
      const std::size_t open = source.find('(', i + 2);
      const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = source.find(close, open);
      texts.back() += source.substr(open + 1, end - open - 1);
      i = end + close.size();
    } else if (c == '"' || c == '\'') {
      std::string literal;
      for (++i; i < n && source[i] != c; ++i) {
        if (source[i] == '\\' && i + 1 < n) ++i;
        literal += source[i];
      }
      ++i;
      if (c == '"') texts.back() += literal;
    } else {
      if ((c == ',' || c == ';' || c == '{' || c == '}') && !texts.back().empty()) texts.emplace_back();
      ++i;
    }
  }
  return texts;
}

// What the messages send the user to: chapter names, numbered sections
// ("3-7") and named sections.
std::set<std::string> GuideReferencesOfTheMessages() {
  const std::regex chapter(R"(the ([A-Z][\w-]*(?: [A-Z][\w-]*)*) chapter\b)");
  const std::regex chapters(
      R"(the ([A-Z][\w-]*(?: [A-Z][\w-]*)*) and ([A-Z][\w-]*(?: [A-Z][\w-]*)*) chapters)");
  const std::regex numbered(R"(Section (\d+-\d+))");
  const std::regex named(R"(see the ([A-Z][^.]*?) section)");
  std::set<std::string> references;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot + "/src")) {
    const std::string extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    for (const std::string& text : JoinedStringLiterals(ReadFileBytes(entry.path()))) {
      if (text.find("Guide") == std::string::npos && text.find("Help menu") == std::string::npos) continue;
      for (const std::regex* pattern : {&chapter, &chapters, &numbered, &named}) {
        for (std::sregex_iterator m(text.begin(), text.end(), *pattern), end; m != end; ++m)
          for (std::size_t group = 1; group < m->size(); ++group) references.insert((*m)[group].str());
      }
    }
  }
  return references;
}

std::string PlainText(std::string html) {
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  for (const auto& [entity, character] : {std::pair{"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}})
    html = std::regex_replace(html, std::regex(entity), character);
  return html;
}

std::vector<std::string> GuideHeadings() {
  const std::string guide = ReadFileBytes(kSourceRoot + "/docs/UserGuide.Htm");
  const std::regex heading(R"(<h([1-4])[^>]*>([\s\S]*?)</h\1>)");
  std::vector<std::string> headings;
  for (std::sregex_iterator m(guide.begin(), guide.end(), heading), end; m != end; ++m)
    headings.push_back(PlainText((*m)[2].str()));
  return headings;
}

TEST(UserGuide, EveryChapterAMessageNamesIsAHeading) {
  const std::set<std::string> references = GuideReferencesOfTheMessages();
  // The references known today: the scan must find at least these.
  for (const char* known :
       {"External Data Interface", "Production-Control", "Job Sequencing", "Building a Buy List", "3-7"})
    EXPECT_EQ(references.count(known), 1u) << "the scan of the messages missed " << known;

  const std::vector<std::string> headings = GuideHeadings();
  for (const std::string& reference : references) {
    const bool isSectionNumber = std::regex_match(reference, std::regex(R"(\d+-\d+)"));
    bool found = false;
    for (const std::string& heading : headings)
      found = found || (isSectionNumber ? heading.rfind(reference + " ", 0) == 0
                                        : heading.find(reference) != std::string::npos);
    EXPECT_TRUE(found) << "a message names \"" << reference << "\", which no heading of the guide has";
  }
}

// The ticket's refusals tell the user to read about them in the guide: it
// has a part on each.
TEST(UserGuide, TheTicketsRefusalsHaveTheirSections) {
  const std::vector<std::string> headings = GuideHeadings();
  for (const char* title : {"Duplicate Major Marks", "Bad Detail Item Quantities"}) {
    bool found = false;
    for (const std::string& heading : headings) found = found || heading == title;
    EXPECT_TRUE(found) << title;
  }
}

// Every picture the guide shows lies beside it, so that the media carry it;
// it says in words what it shows, and fits a 1366 x 768 laptop screen.
TEST(UserGuide, EveryPictureLiesBesideTheGuideAndFitsALaptopScreen) {
  const std::string guide = ReadFileBytes(kSourceRoot + "/docs/UserGuide.Htm");
  const std::vector<std::string> names = UserGuidePictureNames(guide);
  for (const char* shown : {"main-window.png", "entry-form.png", "report-page.png", "nest.png"})
    EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end()) << shown;
  for (const std::string& name : names) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_TRUE(std::regex_search(guide, std::regex("<img [^>]*src=\"" + name + "\"[^>]*alt=\"[^\"]{10,}\"")))
        << name << " has no alt text";
    const std::string png = ReadFileBytes(kSourceRoot + "/docs/" + name);
    ASSERT_GE(png.size(), 24u) << name;
    ASSERT_EQ(png.substr(1, 3), "PNG") << name;
    const auto bigEndian = [&png](std::size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_LE(bigEndian(16), 1366u) << name;
    EXPECT_LE(bigEndian(20), 768u) << name;
  }
}

// The names the media take: every <img>, once, whatever its other
// attributes.
TEST(UserGuide, PictureNamesAreTheSourcesOfTheImages) {
  EXPECT_EQ(UserGuidePictureNames(
                "<p><img alt=\"a\" src=\"a.png\"><IMG SRC=\"b.png\" width=\"9\"> <img src=\"a.png\">"
                "<image src=\"c.png\"> src=\"d.png\"</p>"),
            (std::vector<std::string>{"a.png", "b.png"}));
}

}  // namespace
}  // namespace kv::test
