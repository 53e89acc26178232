/*
 * Writes timestamped, level-tagged lines to a log file named after the running executable, doing
 * one open, append and close per line under a mutex. ApplicationLogger supplies the shared logger,
 * and LogErrorIn formats error reports through it.
 */
#include "u3/Logger.h"

#include "u3/Files.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace u3 {
namespace {

// Cuts the text after the last dot only when that dot comes after the last slash. So "tool.bin"
// gives "tool_ext.log", while "a.d/tool" gives "a.d/tool_ext.log".
std::string ReplaceExtension(const std::string& path, const std::string& newTail)
{
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    std::string stem =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
    return stem + newTail;
}

std::string TimeStamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Milliseconds since the epoch, taken modulo 1000, supply the fraction that the whole-second
    // time_t drops.
    const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[64];
    // Prints day, month, four-digit year, then hours, minutes, seconds and milliseconds, each
    // zero-padded.
    std::snprintf(text, sizeof(text), "%02d-%02d-%04d %02d:%02d:%02d.%03d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return text;
}

} // namespace

// A nonzero noFile leaves FileName empty, so Log writes nothing. With a file, levels up to 2 are
// written.
TApplicationLogger::TApplicationLogger(int noFile) : MaxLevel(1)
{
    if (noFile == 0) {
        MaxLevel = 2;
        const std::string exe = GetExeName();
        auto slash = exe.rfind('/');
        const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
        FileName = LogFilePath(ReplaceExtension(name, "_ext.log"));
    }
}

void TApplicationLogger::Log(int level, const std::string& msg)
{
    if (level <= MaxLevel && !FileName.empty()) {
        const std::string line = TimeStamp() + " L" + std::to_string(level) + " " + msg + " \r\n";
        std::lock_guard<std::mutex> guard(lock_);
        // One write in append mode: a whole line lands at the end even when
        // another process appends to the same log.
        int fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ssize_t written = ::write(fd, line.data(), line.size());
            (void)written; // a line that cannot be written is lost, by design
            ::close(fd);
        }
    }
    // Level 10 throws msg as a runtime_error whether or not the line was written.
    if (level == 10)
        throw std::runtime_error(msg);
}

TApplicationLogger& ApplicationLogger()
{
    // Built on first use, with file logging switched on.
    static TApplicationLogger logger(0);
    return logger;
}

void LogErrorIn(const std::string& operation, const std::string& message)
{
    ApplicationLogger().Log(1, "An error occured in " + operation + ". Message: " + message);
}

} // namespace u3
