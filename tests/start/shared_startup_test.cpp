#include "start/shared_startup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "files/environment.h"
#include "shared/date_time.h"
#include "shared/page_margins.h"

namespace kv {
namespace {

TEST(SharedStartup, SetsMarginsFormatsAndSystemValues) {
  // Whatever happened before: a comma locale, margins and offsets written by a report.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  PageMarginOffsets = {120, 30, 40, 40};
  OperatingSystemMajorVersion = 0;

  InitializeSharedUtilities();

  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 1.5);
  const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_STREQ(text, "1.50");
  EXPECT_EQ(numeric, "C");
  if (!commaLocale) std::printf("note: de_DE.UTF-8 is not installed; the locale part ran under C\n");

  EXPECT_EQ(DefaultPageMargins.Left, 0.525);
  EXPECT_EQ(DefaultPageMargins.Top, 0.25);
  EXPECT_EQ(DefaultPageMargins.Right, 0.335);
  EXPECT_EQ(DefaultPageMargins.Bottom, 0.335);
  EXPECT_EQ(PageMarginOffsets.Left, 0);
  EXPECT_EQ(PageMarginOffsets.Top, 0);
  EXPECT_EQ(PageMarginOffsets.Right, 0);
  EXPECT_EQ(PageMarginOffsets.Bottom, 0);

  EXPECT_EQ(ProcessDateSettings().ShortDateFormat, "m/d/yyyy");
  EXPECT_EQ(ProcessDateSettings().DateSeparator, '/');
  EXPECT_EQ(ProcessDateSettings().TwoDigitYearFirst, 1980);
  EXPECT_GT(OperatingSystemMajorVersion, 0);
}

TEST(SharedStartup, MarginsHoldTheirValuesBeforeStartUp) {
  // A report dialog created by a test or a tool without the start-up still
  // lays out pages with the system's margins.
  EXPECT_EQ(DefaultPageMargins.Left, 0.525);
  EXPECT_EQ(DefaultPageMargins.Bottom, DefaultPageMargins.Right);
  EXPECT_LT(DefaultPageMargins.Top, DefaultPageMargins.Right);
}

}  // namespace
}  // namespace kv
