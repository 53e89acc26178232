/*
 * Lets a root test run code as the unprivileged ids kNobodyUid and kNobodyGid: GiveToUnprivileged
 * hands a path tree to them first, then RunAsUnprivileged forks, drops privileges in the child and
 * reports the body's exit code.
 */
#include "support/RunAsUnprivileged.h"

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e3test {
namespace {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

} // namespace

void GiveToUnprivileged(const std::string& path)
{
    if (::geteuid() != 0)
        return;
    ::lchown(path.c_str(), kNobodyUid, kNobodyGid);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        ::lchown(it->path().c_str(), kNobodyUid, kNobodyGid);
}

int RunAsUnprivileged(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int code = 255;
        if (::geteuid() == 0) {
            // The last setuid(0) must fail; if root can be regained the drop did not hold, so the
            // child stops with 254.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGid) != 0 || ::setuid(kNobodyUid) != 0 ||
                ::setuid(0) == 0)
                ::_exit(254);
        }
        try {
            code = body();
        } catch (...) {
            code = 253;
        }
        // _exit: the child must not run the parent's exit handlers or flush its buffers twice.
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!WIFEXITED(status))
        return -1;
    const int code = WEXITSTATUS(status);
    // Codes from 253 up mark the child's own failures (254 for the drop, 253 for an exception), so
    // they, like death by a signal, read as -1.
    return code >= 253 ? -1 : code;
}

} // namespace e3test
