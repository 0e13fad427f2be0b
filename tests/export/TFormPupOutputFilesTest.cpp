/*
 * Runs full exports through ExportHarness when an output name is already taken and checks what the
 * run leaves behind. The name may be taken by a file locked by another run, a symbolic link to a
 * file or to nowhere, a reader that cannot be synced, or an older file readable by all. Each case
 * sets up three recipients at two per file, so the run writes two data files and then the C
 * parameter file, in that order. The obstacle sits at the second data file or at the parameter
 * file. expectFailedBefore checks that a failing run shows one message, keeps its position and
 * finishes every file it wrote before the obstacle.
 */
#include "export/TFormPup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/export/ExportHarness.h"
#include "tests/support/FifoReader.h"
#include "tests/support/HeldFileLock.h"

// What a run does with its output files when another run or another program stands in its way.
namespace brelunt {
namespace {

using test::ExportHarness;
using test::ExportPosition;
using test::FifoReader;
using test::HeldFileLock;
using test::TempFolder;

// The only message a failing run may show; it is compared with the whole list of shown message
// texts, so any extra message fails the check.
const char* const kFailed = "Plik z danymi nie został poprawnie zapisany.";
// Second data file of a run whose start number is 57; the first is the same name ending in 000001.
const char* const kSecondDataFile = "OPS12C0-57000002.xml";

// Where the obstacle is placed: the second data file, opened after the first is finished, or the C
// parameter file, opened after both data files.
enum class Target { SecondDataFile, ParamFile };

// Three recipients of a full transfer, two to a file: data files 000001 and 000002, then paror_c.
void prepareThreeRecipients(ExportHarness& h) {
  // Recipients 1 to 3; at two persons per file the first file takes 1 and 2 and the second takes
  // 3.
  h.addRecipients(1, 3);
  h.writeIni(h.fullTransfer("2"));
}

// Full path of the taken name: the data folder joined with the second file's name, or the
// configured paror_c path.
std::string pathOf(const ExportHarness& h, Target target) {
  return target == Target::SecondDataFile ? h.dataFolder() + kSecondDataFile : h.paramFileC();
}

// A file counts as finished only if it ends with the root's closing tag and CRLF; the size check
// keeps compare in range, so a text shorter than 12 characters, e.g. an empty file, counts as
// unfinished.
bool complete(const std::string& text) {
  return text.size() >= 12 && text.compare(text.size() - 12, 12, "</Obiekty>\r\n") == 0;
}

// The failure path: one message, the position as it was, and what the run wrote before the target.
void expectFailedBefore(ExportHarness& h, Target target, const std::string& label) {
  EXPECT_EQ(h.ui.messageTexts(), std::vector<std::string>{kFailed}) << label;
  // The start number 57 stays stored, because a failed run must not move the position.
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57})) << label;
  EXPECT_TRUE(complete(h.dataFile("OPS12C0-57000001.xml"))) << label;
  // With the obstacle at the parameter file, both data files were finished first; with it at the
  // second data file, the run stopped before the parameter file existed.
  if (target == Target::ParamFile) {
    EXPECT_TRUE(complete(h.dataFile(kSecondDataFile))) << label;
  } else {
    EXPECT_FALSE(TempFolder::exists(h.paramFileC())) << label;
  }
}

TEST(TFormPupOutputFilesTest, AFileHeldByAnotherRunOrALinkAtItsNameEndsTheExportAndIsLeftAlone) {
  enum class Obstacle { LockedByAnotherRun, LinkToAFileOutside, DanglingLink };
  struct Case {
    const char* label;
    Target target;
    Obstacle obstacle;
  };
  const Case cases[] = {
      {"locked data file", Target::SecondDataFile, Obstacle::LockedByAnotherRun},
      {"locked parameter file", Target::ParamFile, Obstacle::LockedByAnotherRun},
      {"data file linked outside", Target::SecondDataFile, Obstacle::LinkToAFileOutside},
      {"parameter file linked outside", Target::ParamFile, Obstacle::LinkToAFileOutside},
      {"dangling link at a data file", Target::SecondDataFile, Obstacle::DanglingLink},
      {"dangling link at the parameter file", Target::ParamFile, Obstacle::DanglingLink},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so one case's files, links and locks cannot reach the next.
    ExportHarness h;
    prepareThreeRecipients(h);
    const std::string path = pathOf(h, c.target);
    const std::string outside = h.dir.file("outside.txt");
    // The lock is held for the whole run and released when the pointer leaves scope at the end of
    // the iteration.
    std::unique_ptr<HeldFileLock> otherRun;
    switch (c.obstacle) {
      case Obstacle::LockedByAnotherRun:
        TempFolder::write(path, "another run's file\r\n");
        otherRun = std::make_unique<HeldFileLock>(path);
        break;
      case Obstacle::LinkToAFileOutside:
        TempFolder::write(outside, "outside\r\n");
        // The name links to an existing file, so a run that followed the link would overwrite
        // outside.txt.
        std::filesystem::create_symlink(outside, path);
        break;
      case Obstacle::DanglingLink:
        // The link points at outside.txt, which does not exist, so a run that followed it would
        // create that file.
        std::filesystem::create_symlink(outside, path);
        break;
    }

    h.run();

    expectFailedBefore(h, c.target, c.label);
    switch (c.obstacle) {
      case Obstacle::LockedByAnotherRun:
        // The locked file keeps its content byte for byte.
        EXPECT_EQ(TempFolder::read(path), "another run's file\r\n") << c.label;
        break;
      case Obstacle::LinkToAFileOutside:
        // The link itself must still be there, not replaced by a regular file, and its target must
        // be unchanged.
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << c.label;
        EXPECT_EQ(TempFolder::read(outside), "outside\r\n") << c.label;
        break;
      case Obstacle::DanglingLink:
        // Opening through the dangling link would have created the target, so its absence shows
        // the run never followed the link.
        EXPECT_FALSE(TempFolder::exists(outside)) << c.label;
        break;
    }
  }
}

TEST(TFormPupOutputFilesTest, AFileThatCannotBeSyncedEndsTheExportBeforeThePositionMoves) {
  for (const Target target : {Target::SecondDataFile, Target::ParamFile}) {
    const std::string label = target == Target::ParamFile ? "parameter file" : "data file";
    ExportHarness h;
    prepareThreeRecipients(h);
    // Takes the file's few lines but has nowhere to store them.
    FifoReader unsyncable(pathOf(h, target));

    h.run();

    // The failure must come before the position is stored, so expectFailedBefore still sees start
    // number 57.
    expectFailedBefore(h, target, label);
    EXPECT_NE(unsyncable.readAvailable(), "") << label;  // it was written, only not synced
  }
}

TEST(TFormPupOutputFilesTest, DataFilesAreForTheirOwnerOnlyAlsoWhenTheyReplaceAnOlderFile) {
  ExportHarness h;
  prepareThreeRecipients(h);
  const std::string older = h.dataFolder() + kSecondDataFile;
  // The older file is readable by all; replacing it must not carry its 0644 mode over to the new
  // file.
  TempFolder::write(older, "an earlier run's file, readable by all\r\n");
  ::chmod(older.c_str(), 0644);
  // umask returns the previous mask, so setting 0 and restoring it at once reads the mask without
  // changing it for the run; with a mask of 022 the parameter file is expected at 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);

  h.run();

  EXPECT_TRUE(h.ui.shown.empty());
  ASSERT_EQ(h.dataFiles(), (std::vector<std::string>{"OPS12C0-57000001.xml", kSecondDataFile}));
  const auto modeOf = [](const std::string& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::mask);
  };
  // Both data files are owner read and write only, whatever the umask.
  for (const std::string& name : h.dataFiles()) EXPECT_EQ(modeOf(h.dataFolder() + name), 0600u) << name;
  EXPECT_TRUE(complete(h.dataFile(kSecondDataFile)));
  // The parameter file holds paths and numbers only: the usual mode.
  EXPECT_EQ(modeOf(h.paramFileC()), 0666u & ~mask);
  // The run succeeded in spite of the older file, so the position moved from 57 to 5.
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 5}));
}

}  // namespace
}  // namespace brelunt
