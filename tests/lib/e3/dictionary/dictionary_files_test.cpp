// Replacing a dictionary file: the backup is made without taking the file
// away, so a failure to put the new file in place leaves the old one there.
#include "e3/dictionary/DictionaryFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace e3;

namespace {

const auto kFailingStep = [](u3::AtomicFile&) { return false; };

} // namespace

TEST(DictionaryFiles, AFailedReplaceLeavesTheOldFileInPlaceBesideItsBackup)
{
    e3test::TempDir dir;
    const std::string path = dir.write("program.lgf", "old words");
    dir.write("program.~lgf", "older words");

    EXPECT_NE(ReplaceFileKeepingBackup(path, "new words", kFailingStep), "");
    EXPECT_EQ(e3test::ReadWholeFile(path), "old words");
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/program.~lgf"), "old words");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);

    EXPECT_EQ(ReplaceFileKeepingBackup(path, "new words"), "");
    EXPECT_EQ(e3test::ReadWholeFile(path), "new words");
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/program.~lgf"), "old words");
    // The backup is its own file, not a second name of the new one.
    struct stat file {
    }, backup {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat((dir.str() + "/program.~lgf").c_str(), &backup), 0);
    EXPECT_NE(file.st_ino, backup.st_ino);

    // A first save has nothing to back up.
    const std::string fresh = dir.str() + "/fresh";
    EXPECT_EQ(ReplaceFileKeepingBackup(fresh, "first"), "");
    EXPECT_EQ(e3test::ReadWholeFile(fresh), "first");
    EXPECT_FALSE(std::filesystem::exists(fresh + "~"));
}
