#include "pms/MZip.h"

#include "support/ChildProcess.h"
#include "support/SeededBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using enginelink::TMiniZip;
using enginelink::UnzipArchive;

const std::string kZips = E3_TEST_DATA_DIR "/zip/";

// Every file below root, by its path relative to root, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = e3test::ReadWholeFile(entry.path().string());
    }
    return files;
}

// The last-write time of every file below root, by its path relative to root.
std::map<std::string, std::time_t> WriteTimes(const fs::path& root)
{
    std::map<std::string, std::time_t> times;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0)
            times[fs::relative(entry.path(), root).string()] = st.st_mtime;
    }
    return times;
}

// The names in folder that its files would not have: hidden temporary ones.
std::vector<std::string> HiddenNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.')
            names.push_back(name);
    }
    return names;
}

std::map<std::string, std::string> UnzipTool(const std::string& option, const std::string& zip, const fs::path& dest)
{
    fs::create_directories(dest);
    const auto [code, out] = e3test::RunProgram({"unzip", option, "-qq", zip, "-d", dest.string()});
    EXPECT_TRUE(code == 0 || code == 1) << "unzip " << option << " " << zip << ": " << code << "\n" << out;
    return Tree(dest);
}

struct Fixture {
    const char* file;
    const char* made;
};

class UnzipAgainstInfoZip : public ::testing::TestWithParam<Fixture> {};

// Our unpacking gives the same files with the same bytes as Info-ZIP's unzip,
// with paths (-o) and without (-jo): folder entries, duplicate names, zip64,
// data descriptors, UTF-8 names and names that try to leave the folder.
TEST_P(UnzipAgainstInfoZip, GivesTheSameFilesAsUnzip)
{
    const std::string zip = kZips + GetParam().file;
    for (const bool withoutPath : {true, false}) {
        SCOPED_TRACE(withoutPath ? "without paths" : "with paths");
        e3test::TempDir dir;
        const fs::path ours = dir.path() / "ours";
        fs::create_directories(ours);
        TMiniZip unzip;
        unzip.UzWithoutPath = withoutPath;
        unzip.SetZipFileName(zip);
        ASSERT_TRUE(unzip.UnzipAll(ours.string()));
        const auto expected = UnzipTool(withoutPath ? "-jo" : "-o", zip, dir.path() / "theirs");
        EXPECT_EQ(Tree(ours), expected);
        EXPECT_FALSE(expected.empty());
        // Nothing escaped into the scratch folder beside the two destinations.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_TRUE(entry.path().filename() == "ours" || entry.path().filename() == "theirs") << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnzipAgainstInfoZip,
                         ::testing::Values(Fixture {"py_tree.zip", "zipfile"}, Fixture {"py_duplicates.zip", "zipfile"},
                                           Fixture {"py_slip.zip", "zipfile"}, Fixture {"py_utf8.zip", "zipfile"},
                                           Fixture {"py_zip64.zip", "zipfile"},
                                           Fixture {"py_descriptor.zip", "zipfile"}, Fixture {"py_dos.zip", "zipfile"},
                                           Fixture {"zip_tree.zip", "zip"}, Fixture {"zip_stream.zip", "zip"}),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// An archive of a few MB whose entries are stored and deflated, small and
// larger than any read of the archive, so that reading moves back and forth
// between the central directory and the entries far apart in the file. The
// entries share a handful of dates, some of them apart by no more than the
// smallest step of a zip date, one in a summer and one in a winter.
TEST(UnzipArchive, ALargeArchiveOfMixedEntriesGivesTheSameFilesAsUnzip)
{
    e3test::TempDir dir;
    std::vector<std::string> stored = {"zip", "-q", "-j", "-0", (dir.path() / "mixed.zip").string()};
    std::vector<std::string> deflated = {"zip", "-q", "-j", (dir.path() / "mixed.zip").string()};
    // Zip dates count local time in steps of two seconds.
    const std::time_t dates[] = {1624190400, 1624190402, 1624276800, 1608465600, 1608465602, 1700000000};
    for (unsigned i = 0; i < 240; ++i) {
        const std::size_t size = i % 40 == 0 ? 300000 + i * 101 : 50 + i * 37;
        std::string bytes = e3test::SeededBytes(size, i);
        if (i % 2)
            for (std::size_t k = 0; k < bytes.size(); k += 2)
                bytes[k] = static_cast<char>('a' + k % 26);
        const std::string name = "f" + std::to_string(i) + ".bin";
        const std::string path = dir.write("src/" + name, bytes);
        const std::time_t when = dates[(i * 7) % std::size(dates)];
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        (i % 3 ? deflated : stored).push_back(path);
    }
    ASSERT_EQ(e3test::RunProgram(stored).first, 0);
    ASSERT_EQ(e3test::RunProgram(deflated).first, 0);
    const std::string zip = (dir.path() / "mixed.zip").string();
    ASSERT_GT(fs::file_size(zip), 2u << 20);

    const fs::path ours = dir.path() / "ours";
    ASSERT_TRUE(UnzipArchive(zip, ours.string(), ""));
    const auto expected = UnzipTool("-o", zip, dir.path() / "theirs");
    EXPECT_EQ(expected.size(), 240u);
    EXPECT_EQ(Tree(ours), expected);
    const auto expectedTimes = WriteTimes(dir.path() / "theirs");
    EXPECT_EQ(WriteTimes(ours), expectedTimes);
    EXPECT_EQ(expectedTimes.at("f1.bin"), dates[7 % std::size(dates)]);

    // Cut in the middle, it has lost its directory: nothing is written.
    fs::resize_file(zip, fs::file_size(zip) / 2);
    const fs::path cut = dir.path() / "cut";
    EXPECT_FALSE(UnzipArchive(zip, cut.string(), ""));
    EXPECT_FALSE(fs::exists(cut) && !fs::is_empty(cut));
}

TEST(UnzipArchive, PutsEveryFileDirectlyIntoTheFolderAndTheLaterDuplicateWins)
{
    e3test::TempDir dir;
    ASSERT_TRUE(UnzipArchive(kZips + "py_tree.zip", dir.str(), ""));
    ASSERT_TRUE(UnzipArchive(kZips + "py_duplicates.zip", dir.str(), ""));
    const std::map<std::string, std::string> expected {
        {"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}, {"same.txt", "second\n"}};
    EXPECT_EQ(Tree(dir.path()), expected);
}

TEST(UnzipArchive, NamesWithoutTheUtf8FlagAreCodePage437)
{
    e3test::TempDir dir;
    ASSERT_TRUE(UnzipArchive(kZips + "py_cp437.zip", dir.str(), ""));
    const std::map<std::string, std::string> expected {{"caf\u00e9.txt", "cp437\n"}, {"\u00e4.txt", "ae\n"}};
    EXPECT_EQ(Tree(dir.path()), expected);
}

TEST(UnzipArchive, OneEntryIsFoundByNameWithoutRegardToCase)
{
    e3test::TempDir dir;
    EXPECT_TRUE(UnzipArchive(kZips + "py_tree.zip", dir.str(), "SUB/A.TXT"));
    EXPECT_FALSE(UnzipArchive(kZips + "py_tree.zip", dir.str(), "missing.txt"));
    const std::map<std::string, std::string> expected {{"a.txt", "alpha\n"}};
    EXPECT_EQ(Tree(dir.path()), expected);
}

// A damaged entry fails the run and leaves neither the file nor a temporary
// copy of it; a damaged or missing archive writes nothing.
TEST(UnzipArchive, DamagedArchivesFailWithoutLeavingCorruptFiles)
{
    {
        e3test::TempDir dir;
        EXPECT_FALSE(UnzipArchive(kZips + "py_badcrc.zip", dir.str(), ""));
        const std::map<std::string, std::string> expected {{"good.txt", "fine\n"}};
        EXPECT_EQ(Tree(dir.path()), expected);
    }
    {
        // A good earlier copy of the damaged entry stays as it was.
        e3test::TempDir dir;
        dir.write("bad.txt", "earlier copy");
        EXPECT_FALSE(UnzipArchive(kZips + "py_badcrc.zip", dir.str(), ""));
        EXPECT_EQ(e3test::ReadWholeFile((dir.path() / "bad.txt").string()), "earlier copy");
        EXPECT_EQ(Tree(dir.path()).size(), 2u);
    }
    for (const char* zip : {"py_truncated.zip", "does-not-exist.zip", "make_fixtures.py"}) {
        SCOPED_TRACE(zip);
        e3test::TempDir dir;
        EXPECT_FALSE(UnzipArchive(kZips + zip, dir.str(), ""));
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(UnzipArchive, AnArchiveWithoutEntriesSucceeds)
{
    e3test::TempDir dir;
    EXPECT_TRUE(UnzipArchive(kZips + "py_empty.zip", dir.str(), ""));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The folder never shows a file that is being written, under its own name or
// a temporary one: whenever an event runs, it holds nothing but whole files.
TEST(TMiniZip, OverwriteRuleAndEvents)
{
    e3test::TempDir dir;
    dir.write("b.txt", "kept");
    const fs::path otherLink = dir.path() / "other-link";
    fs::create_hard_link(dir.path() / "b.txt", otherLink);
    TMiniZip zip;
    zip.UzWithoutPath = true;
    zip.UzOverwrite = false;
    zip.SetZipFileName(kZips + "py_tree.zip");
    std::vector<std::string> asked;
    std::vector<std::string> seen;
    zip.OnUnzipFile = [&](TMiniZip&, std::time_t, uint64_t size, uint64_t, const std::string& dest, bool&) {
        asked.push_back(fs::path(dest).filename().string() + ":" + std::to_string(size));
        for (const std::string& name : HiddenNames(dir.path()))
            seen.push_back(name);
    };
    // An existing file that may not be replaced stops the run.
    EXPECT_FALSE(zip.UnzipAll(dir.str()));
    EXPECT_EQ(e3test::ReadWholeFile((dir.path() / "b.txt").string()), "kept");
    EXPECT_EQ(asked, (std::vector<std::string> {"a.txt:6", "b.txt:6"}));
    EXPECT_EQ(e3test::ReadWholeFile((dir.path() / "a.txt").string()), "alpha\n");

    // The event may allow it; progress reports every byte written.
    std::vector<std::string> partial;
    zip.OnUnzipFile = [&](TMiniZip&, std::time_t, uint64_t, uint64_t, const std::string&, bool& canOverwrite) {
        canOverwrite = true;
        for (const std::string& name : HiddenNames(dir.path()))
            seen.push_back(name);
    };
    int64_t progress = 0;
    zip.OnProgress = [&](TMiniZip&, enginelink::PrgsType kind, int64_t bytes, const std::string& name) {
        EXPECT_EQ(kind, enginelink::PrgsType::ptUnzip);
        progress += bytes;
        for (const std::string& hidden : HiddenNames(dir.path()))
            seen.push_back(hidden);
        const std::string now = e3test::ReadWholeFile(name);
        if (now != "alpha\n" && now != "kept")
            partial.push_back(name + ": " + now);
    };
    EXPECT_TRUE(zip.UnzipAll(dir.str()));
    EXPECT_EQ(e3test::ReadWholeFile((dir.path() / "b.txt").string()), "bravo\n");
    EXPECT_EQ(progress, 12);
    EXPECT_EQ(seen, std::vector<std::string> {});
    EXPECT_EQ(partial, std::vector<std::string> {});
    // b.txt was replaced, not written over.
    EXPECT_EQ(e3test::ReadWholeFile(otherLink.string()), "kept");
    const std::map<std::string, std::string> expected {
        {"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}, {"other-link", "kept"}};
    EXPECT_EQ(Tree(dir.path()), expected);
}

// An entry extracted to the memory stream lands there, and only once its CRC
// was right; no file or folder is made for it.
TEST(TMiniZip, EntriesCanBeUnpackedIntoTheMemoryStream)
{
    e3test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    TMiniZip zip;
    zip.SetZipFileName(kZips + "py_tree.zip");
    EXPECT_TRUE(zip.UnzipFile("SUB/A.TXT", enginelink::kWriteToMemStream));
    EXPECT_EQ(zip.MemStream(), "alpha\n");
    EXPECT_TRUE(zip.UnzipFile("b.txt", std::string(enginelink::kWriteToMemStream) + "/"));
    EXPECT_EQ(zip.MemStream(), "bravo\n");

    zip.SetZipFileName(kZips + "py_badcrc.zip");
    EXPECT_TRUE(zip.UnzipFile("good.txt", enginelink::kWriteToMemStream));
    EXPECT_EQ(zip.MemStream(), "fine\n");
    EXPECT_FALSE(zip.UnzipFile("bad.txt", enginelink::kWriteToMemStream));
    EXPECT_EQ(zip.MemStream(), "fine\n");
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TMiniZip, ListFilesNamesEveryEntryInArchiveOrder)
{
    TMiniZip zip;
    zip.SetZipFileName(kZips + "py_tree.zip");
    std::vector<std::string> listed;
    zip.OnListFile = [&](TMiniZip&, std::time_t when, uint64_t size, uint64_t, const std::string& name, bool&) {
        EXPECT_NE(when, static_cast<std::time_t>(-1));
        listed.push_back(name + ":" + std::to_string(size));
    };
    EXPECT_TRUE(zip.ListFiles());
    EXPECT_EQ(listed, (std::vector<std::string> {"sub/:0", "sub/a.txt:6", "b.txt:6"}));
    zip.SetZipFileName(kZips + "does-not-exist.zip");
    EXPECT_FALSE(zip.ListFiles());
}

// A folder or FIFO where an entry's file would go is never replaced, even
// when overwriting is allowed: the run stops there and nothing is written,
// not even a temporary copy.
TEST(TMiniZip, EntriesAreNotWrittenOverFoldersOrFifos)
{
    struct Case {
        const char* what;
        int (*make)(const char* path);
        bool (*isKind)(mode_t);
    };
    const Case cases[] = {
        {"folder", [](const char* path) { return ::mkdir(path, 0700); }, [](mode_t m) { return S_ISDIR(m); }},
        {"fifo", [](const char* path) { return ::mkfifo(path, 0600); }, [](mode_t m) { return S_ISFIFO(m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e3test::TempDir dir;
        const fs::path target = dir.path() / "a.txt";
        ASSERT_EQ(c.make(target.c_str()), 0);
        TMiniZip zip;
        zip.UzWithoutPath = true;
        zip.SetZipFileName(kZips + "py_tree.zip");
        EXPECT_FALSE(zip.UnzipAll(dir.str()));
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(c.isKind(st.st_mode));
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            names.push_back(fs::relative(entry.path(), dir.path()).string());
        EXPECT_EQ(names, std::vector<std::string> {"a.txt"});
    }
}

TEST(TMiniZip, FilesTakeTheEntryDateAndTheUsualPermissions)
{
    e3test::TempDir dir;
    ASSERT_TRUE(UnzipArchive(kZips + "py_zip64.zip", dir.str(), "two.txt"));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "two.txt").c_str(), &st), 0);
    std::tm local {};
    ::localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 1980);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(SafeEntryPath, NeverLeavesTheDestination)
{
    struct Case {
        const char* name;
        bool withoutPath;
        const char* expected;
    };
    const Case cases[] = {
        {"a/b/c.txt", false, "a/b/c.txt"},
        {"a/b/c.txt", true, "c.txt"},
        {"../../x", false, "x"},
        {"../../x", true, "x"},
        {"/etc/passwd", false, "etc/passwd"},
        {"a\\..\\b", false, "a\\..\\b"},
        {"sub/", false, "sub/"},
        {"sub/", true, ""},
        {"..", false, ""},
        {"a/..", true, "a"},
        {"././/x", false, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enginelink::SafeEntryPath(c.name, c.withoutPath), c.expected) << c.name << " " << c.withoutPath;
}

TEST(ForceDirs, MakesMissingLevelsAndFailsWhereNoFolderCanBe)
{
    e3test::TempDir dir;
    const std::string deep = (dir.path() / "one" / "two" / "three").string();
    EXPECT_TRUE(enginelink::ForceDirs(deep + "/"));
    EXPECT_TRUE(enginelink::DirExists(deep));
    EXPECT_TRUE(enginelink::ForceDirs(deep));
    const std::string file = dir.write("plain", "x");
    EXPECT_FALSE(enginelink::ForceDirs(file + "/below"));
    EXPECT_FALSE(enginelink::ForceDirs(""));
    EXPECT_FALSE(enginelink::DirExists(file));
    EXPECT_EQ(enginelink::ParentDir("/a/b/"), "/a");
    EXPECT_EQ(enginelink::AddBackslash("/a"), "/a/");
    EXPECT_EQ(enginelink::AddBackslash(""), "");
}

} // namespace
