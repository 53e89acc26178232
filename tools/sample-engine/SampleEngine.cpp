/*
 * Plays a scripted engine for test clients. Call logs each request and dispatches ExecuteEvent,
 * GetFile or SetFile while holding lock_. It then collects the faults from the matched rule, the
 * scenario and the options. After releasing the lock it applies delays and exit, and stores the
 * first remaining fault in the answer. ExecuteEvent advances the scenario state, GetFile serves
 * forms, images, whole files and chunked downloads, and SetFile writes uploads. Chunked downloads
 * keep a per-path offset in downloads_, and file paths from clients are resolved below a
 * configured root through PathUnder.
 */
#include "SampleEngine.h"

#include "u3/Base64.h"
#include "u3/StrLib.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace sampleengine {
namespace {

// ok only reports whether the file could be opened, and a failed open returns an empty string.
std::string ReadFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok)
        return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// stat follows links, so a link to a regular file counts as one. An empty path is never regular,
// which is why paths that PathUnder rejected fall through to "snil".
bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A form or image name is one plain file name: no folders, no "..".
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
        name.find('\0') == std::string::npos;
}

// Two 32-bit random values become sixteen hex digits after "SE", for example "SE0000001A000000FF".
std::string MadeUpUserID()
{
    std::random_device device;
    char text[32];
    std::snprintf(text, sizeof text, "SE%08X%08X", device(), device());
    return text;
}

// A target of "*" matches every key, and any other target is compared without regard to case.
bool FaultMatches(const Fault& fault, const std::string& key)
{
    return fault.target == "*" || u3::SameText(fault.target, key);
}

} // namespace

// Splits serverPath on '/' and '\\' and skips empty and "." components. It rejects the whole path
// on "..", on an embedded NUL, or on any component that is already a symlink on disk. Components
// that do not exist yet pass, because lstat fails for them. For example, root "/r" with
// "a//./b\\c" gives "/r/a/b/c", while "a/../b" or "" gives an empty string.
std::string PathUnder(const std::string& root, const std::string& serverPath)
{
    if (root.empty())
        return {};
    std::string path = root;
    std::string component;
    bool any = false;
    // The appended '/' makes the loop flush the last component too.
    const std::string text = serverPath + "/";
    for (char ch : text) {
        if (ch != '/' && ch != '\\') {
            component += ch;
            continue;
        }
        if (component.empty() || component == ".") {
            component.clear();
            continue;
        }
        if (component == ".." || component.find('\0') != std::string::npos)
            return {};
        path += "/" + component;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return {};
        component.clear();
        any = true;
    }
    return any ? path : std::string();
}

SampleEngine::SampleEngine(EngineOptions options) : options_(std::move(options))
{
    serverUserID_ = options_.serverUserID.empty() ? MadeUpUserID() : options_.serverUserID;
    state_ = options_.scenario.startState;
    // With a partSize of 0, every Part read would take zero bytes and its offset would never
    // advance.
    if (options_.partSize == 0)
        options_.partSize = 1;
    if (!options_.logFile.empty()) {
        log_.open(options_.logFile, std::ios::binary | std::ios::app);
        if (!log_)
            throw std::runtime_error("cannot write the log " + options_.logFile);
    }
}

std::string SampleEngine::State() const
{
    std::lock_guard guard(lock_);
    return state_;
}

// Keeps each log record on one line with tabs as the only separators. For example, a tab inside an
// argument becomes "\\t", and byte 0x1B becomes "\\x1B". Bytes 0x80 and above pass through
// unchanged.
std::string SampleEngine::EscapeForLog(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char ch : text) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            if (ch < 0x20 || ch == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", ch);
                out += hex;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out;
}

// Writes one tab-separated record per call: front, user id, request id, operation, then each
// argument. Call holds lock_ while this runs, so records never interleave, and the flush puts each
// record on disk before the reply.
void SampleEngine::Log(const Caller& caller, const std::string& operation, const std::vector<std::string>& args)
{
    if (!log_.is_open())
        return;
    std::string line = caller.front + "\t" + EscapeForLog(caller.serverUserID) + "\t" + EscapeForLog(caller.requestID) +
        "\t" + operation;
    for (const std::string& arg : args)
        line += "\t" + EscapeForLog(arg);
    line += "\n";
    log_ << line;
    log_.flush();
}

Answer SampleEngine::Call(const Caller& caller, const std::string& operation, const std::vector<std::string>& args)
{
    Answer answer;
    std::vector<Fault> faults;
    {
        std::lock_guard guard(lock_);
        Log(caller, operation, args);
        const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
        // For ExecuteEvent, faults match on the event name in the fourth argument, and otherwise
        // on the operation. So "drop@GetFile" hits every GetFile call.
        const std::string key = operation == "ExecuteEvent" ? arg(3) : operation;
        // Any other operation, such as OnMessage or CreateInstance, leaves the text empty and is
        // only logged and checked for faults.
        if (operation == "ExecuteEvent")
            answer.text = ExecuteEvent(args, faults);
        else if (operation == "GetFile")
            answer.text = GetFile(arg(0), arg(1), arg(2));
        else if (operation == "SetFile")
            answer.text = SetFile(arg(0), arg(1), arg(2));
        // The matched rule's faults come first, then scenario-wide ones, then those from the
        // options. That order decides which fault ends up in the answer.
        for (const Fault& fault : options_.scenario.faults)
            if (FaultMatches(fault, key))
                faults.push_back(fault);
        for (const Fault& fault : options_.faults)
            if (FaultMatches(fault, key))
                faults.push_back(fault);
    }
    // This runs after the lock is released, so a delay stalls only this caller. Delays add up and
    // do not count as the answer's fault. Exit flushes the C streams and ends the process with
    // status 3 without running destructors.
    for (const Fault& fault : faults) {
        if (fault.kind == FaultKind::kDelay) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(fault.arg)));
        } else if (fault.kind == FaultKind::kExit) {
            std::fflush(nullptr);
            ::_exit(3);
        } else if (answer.fault == FaultKind::kNone) {
            answer.fault = fault.kind;
            answer.faultText = fault.arg;
        }
    }
    return answer;
}

// The rule is looked up by event (args[3]), sender (args[1]) and the current state. With no match
// the reply is empty and the state stays the same. A matched goto changes the state before the
// reply is built, and placeholders are filled from the request block in args[4].
std::string SampleEngine::ExecuteEvent(const std::vector<std::string>& args, std::vector<Fault>& faults)
{
    const std::string sender = args.size() > 1 ? args[1] : std::string();
    const std::string event = args.size() > 3 ? args[3] : std::string();
    const Rule* rule = options_.scenario.Find(event, sender, state_);
    if (!rule)
        return "";
    faults = rule->faults;
    if (!rule->next.empty())
        state_ = rule->next;
    return BuildRuleReply(*rule, RequestEntries(args.size() > 4 ? args[4] : std::string()));
}

// "snil" is the answer for anything that cannot be served. A form tries name.dfm, then name.txt,
// and returns the raw text. An image tries the bare name, then name.png, and returns Base64.
std::string SampleEngine::GetFile(const std::string& name, const std::string& type, const std::string& path)
{
    bool ok = false;
    if (type == "Form") {
        if (!IsPlainName(name) || options_.formsDir.empty())
            return "snil";
        for (const char* extension : {".dfm", ".txt"}) {
            const std::string file = options_.formsDir + "/" + name + extension;
            if (!IsRegularFile(file))
                continue;
            std::string text = ReadFile(file, ok);
            if (ok)
                return text;
        }
        return "snil";
    }
    if (type == "Image") {
        if (!IsPlainName(name) || options_.formsDir.empty())
            return "snil";
        for (const std::string& file : {options_.formsDir + "/" + name, options_.formsDir + "/" + name + ".png"}) {
            if (!IsRegularFile(file))
                continue;
            std::string bytes = ReadFile(file, ok);
            if (ok)
                return u3::StringToBase64(bytes);
        }
        return "snil";
    }
    const std::string file = PathUnder(options_.filesDir, path);
    if (type == "File") {
        if (!IsRegularFile(file))
            return "snil";
        const std::string bytes = ReadFile(file, ok);
        return ok ? u3::StringToBase64(bytes) : "snil";
    }
    // BPart restarts a download at offset 0, and Part continues from the offset stored under the
    // client's path string. For example, with partSize 4 and a 10-byte file, BPart sends bytes
    // 0-3, then Part sends 4-7 and then 8-9. The next Part sees offset 10 >= size, forgets the
    // path and answers "snil". A Part without an earlier BPart also gets "snil".
    if (type == "BPart" || type == "Part") {
        if (type == "BPart")
            downloads_.erase(path);
        if (!IsRegularFile(file))
            return "snil";
        const auto known = downloads_.find(path);
        if (type == "Part" && known == downloads_.end())
            return "snil";
        const std::uint64_t offset = type == "BPart" ? 0 : known->second;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return "snil";
        in.seekg(0, std::ios::end);
        const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
        // Only BPart distinguishes an empty file; a Part on a file that has shrunk to zero reaches
        // the offset check instead.
        if (type == "BPart" && size == 0)
            return "sizezero";
        if (offset >= size) {
            downloads_.erase(path);
            return "snil";
        }
        const std::uint64_t count = std::min<std::uint64_t>(options_.partSize, size - offset);
        std::string part(static_cast<std::size_t>(count), '\0');
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(part.data(), static_cast<std::streamsize>(count));
        if (!in)
            return "snil";
        downloads_[path] = offset + count;
        return u3::StringToBase64(part);
    }
    return "snil";
}

// The first argument carries the Base64 content, not a file name. File and PartStart create or
// truncate the target, while Part and PartEnd append to a file that must already exist.
std::string SampleEngine::SetFile(const std::string& data, const std::string& type, const std::string& path)
{
    if (type != "File" && type != "PartStart" && type != "Part" && type != "PartEnd")
        return "ERROR";
    // A missing local file arrives as "snil": nothing to keep.
    if (type == "File" && data == "snil")
        return "snil";
    const std::string file = PathUnder(options_.receivedDir, path);
    if (file.empty())
        return "ERROR";
    std::string bytes;
    try {
        // Bad Base64 is rejected before any directory or file is touched.
        bytes = u3::Base64ToString(data);
    } catch (const std::exception&) {
        return "ERROR";
    }
    std::error_code ec;
    // Errors from creating directories are ignored here; a failed open below still ends in
    // "ERROR".
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    if (PathUnder(options_.receivedDir, path).empty()) // a link made meanwhile
        return "ERROR";
    const bool fresh = type == "File" || type == "PartStart";
    if (!fresh && !IsRegularFile(file))
        return "ERROR";
    std::ofstream out(file, std::ios::binary | (fresh ? std::ios::trunc : std::ios::app));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream is checked after close, so both a failed write and a failed close answer "ERROR".
    return out ? "OK" : "ERROR";
}

} // namespace sampleengine
