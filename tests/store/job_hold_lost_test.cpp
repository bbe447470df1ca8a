// What a writer refused for a lost hold on the open job tells the user: what
// was not written, in the words of that writer, and what is left to do. Only
// the save of the job's lines speaks of a save and of lines to copy; every
// text names the job and says why, with two spaces between sentences.
#include "store/job_hold_lost.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace kv {
namespace {

TEST(JobHoldLostText, EachWriterTellsWhatItDidNotWriteAndWhatTheUserCanDo) {
  const struct {
    JobWrite what;
    const char* first;
    const char* next;
  } cases[] = {
      {JobWrite::Lines, "Job \"Beams\" was not saved.", "copy them to the clipboard"},
      {JobWrite::Entries, "What you entered was not written to job \"Beams\".",
       "It is still in this window."},
      {JobWrite::Defaults, "The default values were not loaded into job \"Beams\".",
       "The job keeps the values it had."},
      {JobWrite::Sort, "Job \"Beams\" was not sorted.", "Its lines are as they were."},
      {JobWrite::Prices, "The prices of job \"Beams\" were not all written.",
       "The types priced before keep their new prices"},
      {JobWrite::Merge, "Nothing was merged into job \"Beams\".", "Its lines are as they were."},
      {JobWrite::Nest, "Job \"Beams\" was not nested.", "nest it once more"},
      {JobWrite::Report, "The report was neither printed nor shown", "print once more"},
      {JobWrite::PrintoutOptions, "The printout options of job \"Beams\" were not written.",
       "print once more"},
      {JobWrite::Ticket, "The shipping ticket was not stored in the shipping history of job \"Beams\".",
       "print the ticket once more"},
  };
  for (const auto& c : cases) {
    const std::string text = JobHoldLostText("Beams", c.what);
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.starts_with(c.first));
    EXPECT_NE(text.find("\"Beams\""), std::string::npos);
    EXPECT_NE(text.find("This computer's hold on the job was lost"), std::string::npos);
    EXPECT_NE(text.find(c.next), std::string::npos);
    if (c.what != JobWrite::Lines) {
      EXPECT_EQ(text.find("saved"), std::string::npos);
      EXPECT_EQ(text.find("clipboard"), std::string::npos);
    }
    EXPECT_FALSE(std::regex_search(text, std::regex("[.:] [A-Z]")));
  }
}

}  // namespace
}  // namespace kv
