#pragma once
// Installation media as the packaging writes them (the archives and Ver.Txt,
// with small stand-ins for the programs), gauges that record what the
// installation shows, and a new installation that tells all that went wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <exception>
#include <string>
#include <vector>

#include "maintenance/folder_archive.h"
#include "setup/system_files_installation.h"
#include "shared/ansi_codec.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {

class RecordingGauges final : public TInstallationGauges {
 public:
  void Status(const std::string& text) override { statuses.push_back(text); }
  void ActivateTaskGauge(const std::string&) override { task = 0; }
  void ActivateOverallGauge(const std::string&) override { overall = 0; }
  void UpdateTaskGauge(int percent) override { task = percent; }
  void UpdateOverallGauge(int percent) override {
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    overall = percent;
  }
  int OverallGauge() const override { return overall; }
  void DeactivateTaskGauge() override { task = 0; }
  void DeactivateOverallGauge() override { overall = 0; }

  std::vector<std::string> statuses;
  int task = 0;
  int overall = 0;
};

inline void WriteProgram(const std::string& path, const std::string& bytes) {
  WriteFileBytes(path, bytes);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// Installation media as the packaging writes them: the archives and Ver.Txt.
class InstallationMedia {
 public:
  // The guide of the media, which shows one picture.
  static constexpr char kGuideHtml[] =
      "<html>guide <img src=\"main-window.png\" alt=\"The main window\"></html>";

  InstallationMedia() {
    TempFolder one;
    for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32.Exe", "Oru64.Exe"})
      WriteProgram(one / program, std::string("program ") + program);
    WriteFileBytes(one / "Length.Tmp", "length values");
    WriteFileBytes(one / "Plate.Tmp", "plate values");
    WriteFileBytes(one / "MkScheme.Tmp", "N");
    Archive(one, "One.Morvane");
    TempFolder two;
    WriteFileBytes(two / "Readme.Txt", "read me");
    Archive(two, "Two.Morvane");
    TempFolder document;
    WriteFileBytes(document / "UserGuide.Htm", kGuideHtml);
    WriteFileBytes(document / "UserGuide.Pdf", "%PDF guide");
    WriteFileBytes(document / "main-window.png", "\x89PNG window");
    Archive(document, "Document.Morvane");
    TempFolder inventory;
    WriteFileBytes(inventory / "Directry", "inventory jobs");
    WriteFileBytes(inventory / "Ww_0001", "stock list");
    Archive(inventory, "Sample-I.Morvane");
    TempFolder samples;
    WriteFileBytes(samples / "Directry", "sample jobs");
    WriteFileBytes(samples / "Ww_0001", "sample job");
    Archive(samples, "Sample-S.Morvane");
    WriteFileBytes(folder / "Ver.Txt", "172\r\n1.72\r\nDecember 2026\r\n");
  }
  void Archive(const TempFolder& content, const std::string& name) {
    ASSERT_TRUE(WriteFolderArchive(content.Path(), folder / name, {}));
  }
  TempFolder folder;
};

// A new installation from the media into target, and all that went wrong,
// in order: each message it showed, then the error that ended it. Empty
// when it showed nothing and completed. An archive that cannot be read is
// told and the installation goes on, until a copy of a file that archive
// holds fails and ends it: that error alone would hide the archive's own.
inline std::string NewInstallationFaults(const std::string& media, const std::string& target) {
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  FakeSleeper sleeper;
  RecordingGauges gauges;
  TInstallationContext context;
  context.Gauges = &gauges;
  std::string ended;
  try {
    InstallSystemFiles(context, 0, media, target);
  } catch (const std::exception& e) {
    ended = e.what();
  }
  std::string faults;
  for (const std::string& text : messages.Texts())
    faults += "The installation showed: " + AnsiToUtf8(text) + "\n";
  if (!ended.empty()) faults += "The installation ended on: " + AnsiToUtf8(ended) + "\n";
  return faults;
}

}  // namespace kv::test
