#include "u3/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace u3 {
namespace {

// NAME_MAX less the dot and ".XXXXXX" of the temporary name.
constexpr std::size_t kMaxNameForTemp = NAME_MAX - 8;

// ENOENT and friends mean there is nothing to replace; anything but a regular
// file means there is something that must stay.
int ReplaceCheck(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
}

// The folder of target ("." when it names none) and the template of its
// temporary names. The temporary name adds a dot in front and seven
// characters behind: a target whose name is already as long as a name can be
// gets a shortened one, or it could not be written at all.
std::pair<std::string, std::string> FolderAndTempTemplate(const std::string& target)
{
    const auto slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > kMaxNameForTemp)
        name.resize(kMaxNameForTemp);
    std::string templ = folder + "/." + name + ".XXXXXX";
    return {std::move(folder), std::move(templ)};
}

// Linking a file by its handle alone needs a privilege on older kernels;
// through its /proc/self/fd link it works for anybody. Once the first way was
// refused, only the second is tried.
std::atomic<bool> gLinkByHandleRefused {false};
// Without /proc and without that privilege an unnamed file could never be put
// in place: later files are made named from the start.
std::atomic<bool> gUnnamedUnusable {false};

// Gives the unnamed file open as fd the name path; 0 or the errno.
int LinkHandle(int fd, const std::string& path)
{
    const bool tryHandle = !gLinkByHandleRefused.load(std::memory_order_relaxed);
    if (tryHandle) {
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
    }
    char procPath[48];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, procPath, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (tryHandle)
            gLinkByHandleRefused.store(true, std::memory_order_relaxed);
        return 0;
    }
    const int error = errno;
    if (error == ENOENT && ::access("/proc/self/fd", X_OK) != 0)
        gUnnamedUnusable.store(true, std::memory_order_relaxed);
    return error;
}

// Puts the unnamed file open as fd over the regular file target: linking
// never replaces a name, so it is linked under a temporary name first and
// that is renamed over the target. 0 or the errno.
int ReplaceByHandle(int fd, const std::string& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random {std::random_device {}()};
    const std::string templ = FolderAndTempTemplate(target).second;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = templ;
        for (std::size_t i = temp.size() - 6; i < temp.size(); ++i)
            temp[i] = kLetters[random() % (sizeof kLetters - 1)];
        const int error = LinkHandle(fd, temp);
        if (error == EEXIST)
            continue;
        if (error)
            return error;
        if (::rename(temp.c_str(), target.c_str()) == 0)
            return 0;
        const int renameError = errno;
        ::unlink(temp.c_str());
        return renameError;
    }
    return EEXIST;
}

} // namespace

bool IsReplaceableTarget(const std::string& path)
{
    const int refused = ReplaceCheck(path);
    if (refused)
        errno = refused;
    return refused == 0;
}

AtomicFile::AtomicFile(std::string target, Durability durability, Naming naming, mode_t unnamedMode)
    : target_(std::move(target))
    , durability_(durability)
{
    auto [folder, templ] = FolderAndTempTemplate(target_);
    if (naming == Naming::Unnamed && !gUnnamedUnusable.load(std::memory_order_relaxed)) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, unnamedMode);
        if (fd_ >= 0) {
            unnamed_ = true;
            return;
        }
        // EOPNOTSUPP: the file system has no unnamed files; EISDIR: the
        // kernel does not know O_TMPFILE.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            error_ = errno;
            return;
        }
    }
    fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    temp_ = std::move(templ);
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

bool AtomicFile::Fail(int error)
{
    error_ = error;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    errno = error;
    return false;
}

bool AtomicFile::Write(std::string_view data)
{
    if (fd_ < 0)
        return Fail(error_ ? error_ : EBADF);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFile::SetMode(mode_t mode)
{
    if (unnamed_ ? fd_ < 0 : temp_.empty())
        return Fail(error_ ? error_ : EBADF);
    const int rc = fd_ >= 0 ? ::fchmod(fd_, mode) : ::chmod(temp_.c_str(), mode);
    return rc == 0 || Fail(errno);
}

bool AtomicFile::KeepModeOr(mode_t fallback)
{
    struct stat st {};
    return SetMode(::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback);
}

bool AtomicFile::Finish()
{
    if (unnamed_) {
        if (fd_ < 0)
            return Fail(error_ ? error_ : EBADF);
        return durability_ == Durability::Unsynced || ::fsync(fd_) == 0 || Fail(errno);
    }
    if (fd_ < 0)
        return !temp_.empty() || Fail(error_ ? error_ : EBADF);
    if (durability_ == Durability::Synced && ::fsync(fd_) != 0)
        return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
}

bool AtomicFile::Commit()
{
    if (unnamed_)
        return CommitUnnamed();
    if (temp_.empty())
        return Fail(error_ ? error_ : EBADF);
    if (fd_ >= 0 && !Finish())
        return false;
    if (const int refused = ReplaceCheck(target_))
        return Fail(refused);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(errno);
    temp_.clear();
    return true;
}

bool AtomicFile::CommitUnnamed()
{
    if (fd_ < 0 || !Finish())
        return Fail(error_ ? error_ : EBADF);
    int error = LinkHandle(fd_, target_);
    if (error == EEXIST) {
        // Something is there already: it is judged as a rename would find it.
        if (const int refused = ReplaceCheck(target_))
            return Fail(refused);
        error = ReplaceByHandle(fd_, target_);
    }
    if (error == ENOENT && gUnnamedUnusable.load(std::memory_order_relaxed)) {
        // No way to give this file a name: its bytes go to a named one.
        if (const int moved = MoveToNamedTemp())
            return Fail(moved);
        return Commit();
    }
    if (error)
        return Fail(error);
    // The file is in place; a failing close still means its bytes may not be.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
}

// Copies the unnamed file into a named temporary file with its mode, which
// then takes its place; 0 or the errno.
int AtomicFile::MoveToNamedTemp()
{
    std::string templ = FolderAndTempTemplate(target_).second;
    const int out = ::mkostemp(templ.data(), O_CLOEXEC);
    if (out < 0)
        return errno;
    int error = 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || ::fchmod(out, st.st_mode & 07777) != 0)
        error = errno;
    char buffer[65536];
    for (off_t offset = 0; !error;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : EIO;
            else
                done += w;
        }
        offset += n;
    }
    if (!error && durability_ == Durability::Synced && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(templ.c_str());
        return error;
    }
    ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    temp_ = std::move(templ);
    return 0;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t modeForNew)
{
    AtomicFile file(path);
    if (!file.IsOpen()) {
        errno = file.Error();
        return false;
    }
    return file.KeepModeOr(modeForNew) && file.Write(bytes) && file.Commit();
}

} // namespace u3
