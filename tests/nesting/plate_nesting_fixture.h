/*
 * Builds jobs and stock in memory, runs the engine on them and hands back what it wrote. A test
 * makes lines with PlateLine, wraps them with PlatesOnly, adds sheets from StockSheet and passes
 * all of it to Run, which returns the outcome, the raw file and the parsed result together.
 */
#pragma once
// Plate lines, stock plates and a run of the plate-nesting engine in a
// temporary folder, for the engine's tests.
#include <gtest/gtest.h>

#include <string>

#include "nesting/plate_nesting_engine.h"
#include "nesting/plate_nesting_files.h"
#include "support/temp_folder.h"

namespace kv::test {

// Sizes are in sixteenths of an inch, so a foot is 12 x 16 = 192.
constexpr int kFoot = 192;
constexpr int kInch = 16;

// The default thickness and grade equal those of StockSheet, so a line and a sheet match unless a
// test changes one.
inline TMaterialItem PlateLine(int width, int length, int quantity, int thickness = 8, int grade = 36) {
  TMaterialItem line;
  line.MaterialType = kTypePlate;
  line.Quantity = quantity;
  line.Desc1 = thickness;
  line.Desc2 = width;
  line.ItemLength = length;
  line.Grade = grade;
  return line;
}

inline StockPlateRecord StockSheet(int width, int length, int quantity, bool flip = true, int kerf = 0,
                                   int thickness = 8, int grade = 36) {
  StockPlateRecord p;
  p.mattype = kTypePlate;
  p.quantity = quantity;
  p.descrip1 = thickness;
  p.descrip2 = width;
  p.length = length;
  p.grade = grade;
  p.flip_indicator = flip;
  p.cut_or_kerf = kerf;
  return p;
}

inline PlateNestingJobLines PlatesOnly(std::vector<TMaterialItem> lines) {
  PlateNestingJobLines job;
  job.TypesPresent[0] = true;
  job.Lines[0] = std::move(lines);
  return job;
}

// Thresholds under which nothing is sheared.
inline TShearingThresholds NothingSheared() {
  TShearingThresholds t;
  for (auto& f : t.Families) f = {-1, -1, true};
  return t;
}

struct EngineRun {
  PlateNestingOutcome outcome;
  std::string bytes;
  PlateNestingResult result;
};

class PlateEngineTest : public ::testing::Test {
 protected:
  PlateNestingFileNames Files() const {
    return {folder_ / "Plates_0001.Nst", folder_ / "1_Plate-_0001.Wip", folder_ / "1_Plate-_0001.Bst",
            folder_ / "1_Plate-_0001.Non"};
  }

  // Reading the file at once keeps its bytes in the returned value, since the next run in the same
  // test writes to the same names. An aborted run leaves no file to read.
  EngineRun Run(const PlateNestingJobLines& job, const TPlateNestingValues& values,
                const TShearingThresholds& thresholds, int intensity = 1, std::int64_t stepsPerSecond = 20) {
    NestingRunControl control;
    control.WorkStepsPerSecond = stepsPerSecond;
    EngineRun run;
    run.outcome = PlateNesting(job, values, thresholds, intensity, Files(), control);
    run.bytes = ReadFileBytes(Files().Result);
    run.result = ParsePlateNestingResult(run.bytes, Files().Result);
    return run;
  }

  TempFolder folder_;
};

}  // namespace kv::test
