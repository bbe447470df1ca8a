// The user's guide that the media carry: every chapter or section that a
// message of the program names is a heading of docs/UserGuide.Htm. The
// messages are read from the source tree, so a new message that names a
// chapter fails here until the guide has it; and every caption a chapter
// quotes is one of the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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

// Runs of white space made one blank.
std::string OneBlankEach(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (!blank)
      out += c;
    else if (out.empty() || out.back() != ' ')
      out += ' ';
  }
  return out;
}

// The program's own words: every string literal of the sources of one area
// (a folder of src, its forms included), with the mnemonic marks of
// captions taken out ("&Ok" is the button Ok) and runs of white space made
// one blank.
std::set<std::string> CaptionsOfArea(const std::string& area) {
  std::set<std::string> captions;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot + "/src/" + area)) {
    const std::string extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    for (const std::string& text : JoinedStringLiterals(ReadFileBytes(entry.path()))) {
      std::string caption;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        if (text[i] == '&') ++i;
        caption += text[i];
      }
      captions.insert(OneBlankEach(caption));
    }
  }
  return captions;
}

// A quoted caption stands in the program as it is, with the colon of a
// label or the full stop of an option, or begins one that goes on after a
// blank ("Repeat Previous Entry" of "Repeat Previous Entry (F5)").
bool IsCaptionOf(const std::string& quoted, const std::set<std::string>& captions) {
  for (auto it = captions.lower_bound(quoted); it != captions.end() && it->rfind(quoted, 0) == 0; ++it) {
    const std::string rest = it->substr(quoted.size());
    if (rest.empty() || rest == ":" || rest == "." || rest[0] == ' ') return true;
  }
  return false;
}

// What a chapter shows in bold is what the user looks for on the screen:
// menu items (a path such as "File > Site Information" names each step),
// buttons, options, dialog titles and folders. Each chapter's are the
// program's own words, found in the areas whose windows the chapter
// describes; a caption the program renames, or one the guide misquotes
// ("OK" for "Ok", "Abort" for "Cancel"), fails here.
TEST(UserGuide, EveryCaptionAChapterQuotesIsInItsAreas) {
  const std::map<std::string, std::vector<std::string>> areasOfChapter{
      {"start", {"main", "store", "shared", "files", "hold", "start", "maintenance"}},
      {"folders", {"main", "maintenance"}},
      {"install", {"setup", "shared", "files", "hold", "start"}},
      {"entry", {"main", "processing"}},
      {"sorting", {"main", "processing"}},
      {"estimating", {"main", "processing"}},
      {"nesting", {"main", "nesting"}},
      {"buylist", {"main", "nesting"}},
      {"shipping", {"main", "reports"}},
      {"sequencing", {"main"}},
      {"exchange", {"main", "exchange"}},
      {"printing", {"main", "reports"}},
      {"backup", {"main", "maintenance"}},
      {"removing", {"uninstall", "shared", "files", "hold", "start"}},
  };
  const std::string guide = ReadFileBytes(kSourceRoot + "/docs/UserGuide.Htm");
  std::vector<std::pair<std::string, std::size_t>> chapters;
  const std::string chapterStart = "<h2 id=\"";
  for (std::size_t at = guide.find(chapterStart); at != std::string::npos;
       at = guide.find(chapterStart, at + 1)) {
    const std::size_t id = at + chapterStart.size();
    chapters.emplace_back(guide.substr(id, guide.find('"', id) - id), at);
  }
  ASSERT_EQ(chapters.size(), areasOfChapter.size() + 1) << "a chapter of the guide has no areas here";

  std::map<std::string, std::set<std::string>> captionsOfArea;
  std::set<std::string> quoted;
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    const auto& [id, begin] = chapters[c];
    if (id == "contents") continue;
    ASSERT_EQ(areasOfChapter.count(id), 1u) << "chapter " << id << " has no areas here";
    const std::vector<std::string>& areas = areasOfChapter.at(id);
    for (const std::string& area : areas)
      if (captionsOfArea.count(area) == 0) captionsOfArea[area] = CaptionsOfArea(area);
    const std::size_t end = c + 1 < chapters.size() ? chapters[c + 1].second : guide.size();
    const std::string chapter = guide.substr(begin, end - begin);
    for (std::size_t open = chapter.find("<b>"); open != std::string::npos;
         open = chapter.find("<b>", open + 1)) {
      const std::size_t close = chapter.find("</b>", open);
      ASSERT_NE(close, std::string::npos) << "chapter " << id << " has a <b> without its </b>";
      const std::string text = OneBlankEach(PlainText(chapter.substr(open + 3, close - open - 3)));
      for (std::size_t from = 0;;) {
        const std::size_t to = text.find(" > ", from);
        const std::string step = text.substr(from, to == std::string::npos ? to : to - from);
        quoted.insert(step);
        EXPECT_TRUE(
            std::any_of(areas.begin(), areas.end(),
                        [&](const std::string& area) { return IsCaptionOf(step, captionsOfArea[area]); }))
            << "chapter " << id << " quotes \"" << step << "\", which its areas do not have";
        if (to == std::string::npos) break;
        from = to + 3;
      }
    }
  }
  // Captions the guide quotes today: the scan must find at least these.
  for (const char* known : {"Site Information", "Set Default Grades", "Begin Nest", "Ship Balance of Job"})
    EXPECT_EQ(quoted.count(known), 1u) << "the scan of the guide missed " << known;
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
