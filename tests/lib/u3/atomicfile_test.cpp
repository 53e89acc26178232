#include "support/TempDir.h"
#include "u3/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string_view>
#include <unistd.h>

using e3test::ReadWholeFile;
using e3test::TempDir;

namespace {

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d)
        ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

using Naming = u3::AtomicFile::Naming;
constexpr Naming kNamings[] = {Naming::Named, Naming::Unnamed};

const char* NameOf(Naming naming)
{
    return naming == Naming::Named ? "named" : "unnamed";
}

TEST(AtomicFileTest, NewAndReplacedFilesGetTheBytesAndTheRightMode)
{
    TempDir dir;
    const std::string fresh = dir.str() + "/fresh.ini";
    ASSERT_TRUE(u3::WriteFileAtomically(fresh, "a=1\r\n", 0640));
    EXPECT_EQ(ReadWholeFile(fresh), "a=1\r\n");
    EXPECT_EQ(ModeOf(fresh) & 07777, 0640u);

    const std::string old = dir.write("old.ini", "old text that is longer");
    ::chmod(old.c_str(), 0604);
    ASSERT_TRUE(u3::WriteFileAtomically(old, "new", 0600));
    EXPECT_EQ(ReadWholeFile(old), "new");
    EXPECT_EQ(ModeOf(old) & 07777, 0604u);

    // A link to a regular file is replaced by the new file, as a rename does.
    const std::string link = dir.str() + "/link.ini";
    ASSERT_EQ(::symlink(old.c_str(), link.c_str()), 0);
    ASSERT_TRUE(u3::WriteFileAtomically(link, "through the link", 0644));
    EXPECT_TRUE(S_ISREG(ModeOf(link)));
    EXPECT_EQ(ReadWholeFile(old), "new");

    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string> {"fresh.ini", "link.ini", "old.ini"}));
}

// The temporary name is longer than the target's; a target whose name is as
// long as the file system allows must still be writable, synced or not.
TEST(AtomicFileTest, TargetsWithTheLongestNamesCanBeWritten)
{
    TempDir dir;
    const std::string name(NAME_MAX, 'n');
    const std::string target = dir.str() + "/" + name;
    for (const Naming naming : kNamings) {
        for (const auto durability : {u3::AtomicFile::Durability::Synced, u3::AtomicFile::Durability::Unsynced}) {
            // The second round of each naming replaces the file of the first.
            const std::string bytes = std::string(NameOf(naming)) +
                (durability == u3::AtomicFile::Durability::Synced ? " synced" : " unsynced");
            u3::AtomicFile file(target, durability, naming);
            ASSERT_TRUE(file.IsOpen()) << file.Error();
            EXPECT_TRUE(file.Write(bytes));
            EXPECT_TRUE(file.Commit()) << bytes << ": " << file.Error();
            EXPECT_EQ(ReadWholeFile(target), bytes);
        }
    }
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string> {name});
}

TEST(AtomicFileTest, TargetsThatAreNoRegularFileAreLeftAlone)
{
    TempDir dir;
    const std::string fifo = dir.str() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.str() + "/folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Judged by what the link points to: the device stays a device.
    const std::string toDevice = dir.str() + "/null";
    ASSERT_EQ(::symlink("/dev/null", toDevice.c_str()), 0);

    struct Case {
        std::string path;
        int error;
        bool (*isKind)(mode_t);
    };
    const Case cases[] = {
        {fifo, EEXIST, [](mode_t m) { return S_ISFIFO(m); }},
        {folder, EISDIR, [](mode_t m) { return S_ISDIR(m); }},
        {toDevice, EEXIST, [](mode_t m) { return S_ISLNK(m); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(u3::IsReplaceableTarget(c.path)) << c.path;
        errno = 0;
        EXPECT_FALSE(u3::WriteFileAtomically(c.path, "bytes", 0644)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_TRUE(c.isKind(ModeOf(c.path))) << c.path;

        for (const Naming naming : kNamings) {
            u3::AtomicFile file(c.path, u3::AtomicFile::Durability::Synced, naming);
            ASSERT_TRUE(file.IsOpen());
            EXPECT_TRUE(file.Write("streamed"));
            EXPECT_FALSE(file.Commit()) << c.path << " " << NameOf(naming);
            EXPECT_EQ(file.Error(), c.error) << c.path << " " << NameOf(naming);
            EXPECT_TRUE(c.isKind(ModeOf(c.path))) << c.path << " " << NameOf(naming);
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string> {"fifo", "folder", "null"}));
    EXPECT_TRUE(FolderEntries(folder).empty());
}

TEST(AtomicFileTest, AnUncommittedFileLeavesTheTargetAsItWas)
{
    TempDir dir;
    const std::string target = dir.write("t.txt", "old");
    for (const Naming naming : kNamings) {
        {
            u3::AtomicFile file(target, u3::AtomicFile::Durability::Synced, naming);
            ASSERT_TRUE(file.IsOpen());
            EXPECT_TRUE(file.Write("half of the new"));
            EXPECT_TRUE(file.Finish());
            EXPECT_EQ(FolderEntries(dir.str()).size(), file.IsUnnamed() ? 1u : 2u) << NameOf(naming);
        }
        EXPECT_EQ(ReadWholeFile(target), "old") << NameOf(naming);
        EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string> {"t.txt"}) << NameOf(naming);
    }

    // A writer that reopens the file by name: the handle is closed first.
    u3::AtomicFile file(target);
    ASSERT_TRUE(file.Finish());
    std::ofstream(file.TempPath(), std::ios::binary) << "written by name";
    ASSERT_TRUE(file.KeepModeOr(0644));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadWholeFile(target), "written by name");
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string> {"t.txt"});

    // No folder to write into.
    errno = 0;
    EXPECT_FALSE(u3::WriteFileAtomically(dir.str() + "/missing/t.txt", "x", 0644));
    EXPECT_EQ(errno, ENOENT);
    u3::AtomicFile unnamed(dir.str() + "/missing/t.txt", u3::AtomicFile::Durability::Unsynced, Naming::Unnamed);
    EXPECT_FALSE(unnamed.IsOpen());
    EXPECT_EQ(unnamed.Error(), ENOENT);
}

// An unnamed file has no name in the folder while it is written, and when it
// replaces a file no temporary name is left either side of Commit: the folder
// shows the old file and then the new one, with the mode asked for less the
// umask. The old file is replaced, not written over: another link to it keeps
// its bytes.
TEST(AtomicFileTest, AnUnnamedFileShowsNowhereUntilItIsInPlace)
{
    TempDir dir;
    const std::string target = dir.str() + "/new.txt";
    const mode_t mask = ::umask(022);
    {
        u3::AtomicFile file(target, u3::AtomicFile::Durability::Unsynced, Naming::Unnamed, 0666);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        if (!file.IsUnnamed())
            GTEST_SKIP() << "the file system of the scratch folder has no unnamed files";
        EXPECT_TRUE(file.TempPath().empty());
        EXPECT_TRUE(file.Write("first"));
        EXPECT_TRUE(FolderEntries(dir.str()).empty());
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    ::umask(mask);
    EXPECT_EQ(ReadWholeFile(target), "first");
    EXPECT_EQ(ModeOf(target) & 07777, 0644u);
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string> {"new.txt"});

    const std::string other = dir.str() + "/other-link";
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    for (const auto durability : {u3::AtomicFile::Durability::Synced, u3::AtomicFile::Durability::Unsynced}) {
        const std::string bytes = durability == u3::AtomicFile::Durability::Synced ? "synced" : "unsynced";
        u3::AtomicFile file(target, durability, Naming::Unnamed);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        EXPECT_TRUE(file.Write(bytes));
        EXPECT_TRUE(file.SetMode(0604));
        // Finish keeps the handle of a file that has no name to reopen it by.
        EXPECT_TRUE(file.Finish());
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string> {"new.txt", "other-link"}));
        EXPECT_EQ(ReadWholeFile(target), durability == u3::AtomicFile::Durability::Synced ? "first" : "synced");
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_EQ(ReadWholeFile(target), bytes);
        EXPECT_EQ(ModeOf(target) & 07777, 0604u);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadWholeFile(other), "first");
    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string> {"new.txt", "other-link"}));
}

// What the kernel refuses in a child process (a seccomp filter answers the
// call with an error instead).
enum class Refused {
    LinkByHandle, // linkat with AT_EMPTY_PATH, which older kernels keep for privileged callers
    UnnamedFiles, // open with O_TMPFILE, which some file systems lack
    AllLinking,   // every linkat, and /proc missing: an unnamed file can never get a name
};

// Runs body in a forked child where refused is refused; body's result (0 to
// 250), or -1 when the child could not be set up or died.
int RunWhereRefused(Refused refused, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const bool link = refused == Refused::LinkByHandle;
        const unsigned call = link ? __NR_linkat : __NR_openat;
        // The low half of the flags argument (x86-64 and other little-endian machines).
        const auto flagsAt = static_cast<__u32>(offsetof(seccomp_data, args) + (link ? 4 : 2) * sizeof(__u64));
        const unsigned bit = link ? AT_EMPTY_PATH : __O_TMPFILE;
        const unsigned error = link ? ENOENT : EOPNOTSUPP;
        sock_filter byFlag[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsAt),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bit, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_filter noLinks[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_access, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_faccessat, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_faccessat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const bool all = refused == Refused::AllLinking;
        sock_fprog program {static_cast<unsigned short>(all ? std::size(noLinks) : std::size(byFlag)),
                            all ? noLinks : byFlag};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(251);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 250)
        return -1;
    return WEXITSTATUS(status);
}

// Where linking by handle is refused, an unnamed file is linked through its
// /proc/self/fd entry; where the file system has no unnamed files, a named
// one is written; where no unnamed file can ever get a name, the first one's
// bytes go to a named file and later files are named from the start. Either
// way new and replaced files get their bytes, and no temporary name is left.
TEST(AtomicFileTest, UnnamedFilesLandWhereTheKernelRefusesPartOfIt)
{
    for (const Refused refused : {Refused::LinkByHandle, Refused::UnnamedFiles, Refused::AllLinking}) {
        TempDir dir;
        const std::string target = dir.str() + "/t.txt";
        const int result = RunWhereRefused(refused, [&] {
            for (const char* bytes : {"new", "replaced", "again"}) {
                u3::AtomicFile file(target, u3::AtomicFile::Durability::Unsynced, Naming::Unnamed);
                if (!file.IsOpen())
                    return 1;
                const bool first = std::string_view(bytes) == "new";
                const bool unnamed = refused == Refused::LinkByHandle || (refused == Refused::AllLinking && first);
                if (file.IsUnnamed() != unnamed)
                    return 2;
                if (!file.Write(bytes) || !file.Commit())
                    return 3;
                if (ReadWholeFile(target) != bytes)
                    return 4;
            }
            return 0;
        });
        EXPECT_EQ(result, 0) << static_cast<int>(refused) << " (0: link by handle refused, 1: no unnamed files, "
                             << "2: no linking at all)";
        EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string> {"t.txt"});
    }
}

} // namespace
