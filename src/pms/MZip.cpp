#include "pms/MZip.h"

#include "u3/AtomicFile.h"
#include "u3/StrLib.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace enginelink {
namespace {

constexpr std::size_t kCopyBufferSize = 64 * 1024;
// Longer names are refused by the file systems we write to anyway, but a
// truncated name must never be mistaken for a real one.
constexpr std::size_t kMaxEntryName = 65535;
constexpr uLong kUtf8NameFlag = 0x800;
// The Info-ZIP Unicode path extra field: version 1, the CRC-32 of the name as
// stored in the header, then the name in UTF-8.
constexpr unsigned kUnicodePathField = 0x7075;
// Hosts of "version made by" whose names use "\\" between folders.
constexpr uLong kHostFAT = 0;
constexpr uLong kHostNTFS = 11;
constexpr uLong kHostVFAT = 14;

unzFile Handle(void* handle)
{
    return static_cast<unzFile>(handle);
}

bool IsValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (extra == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// The UTF-8 name of a Unicode path extra field that belongs to rawName.
std::string UnicodePathName(const unsigned char* extra, std::size_t extraSize, const std::string& rawName)
{
    std::size_t at = 0;
    while (at + 4 <= extraSize) {
        const unsigned id = extra[at] | (extra[at + 1] << 8);
        const std::size_t size = extra[at + 2] | (extra[at + 3] << 8);
        const std::size_t data = at + 4;
        if (data + size > extraSize)
            break;
        if (id == kUnicodePathField && size >= 5 && extra[data] == 1) {
            const uLong stored = extra[data + 1] | (extra[data + 2] << 8) | (extra[data + 3] << 16) |
                (static_cast<uLong>(extra[data + 4]) << 24);
            const uLong actual =
                crc32(0L, reinterpret_cast<const Bytef*>(rawName.data()), static_cast<uInt>(rawName.size()));
            if (stored == actual)
                return std::string(reinterpret_cast<const char*>(&extra[data + 5]), size - 5);
        }
        at = data + size;
    }
    return {};
}

std::time_t EntryTime(const unz_file_info64& info)
{
    std::tm tm {};
    tm.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    tm.tm_min = static_cast<int>(info.tmu_date.tm_min);
    tm.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    tm.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    tm.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    tm.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// minizip refuses an archive without entries, which is nothing but its end
// record: that one is unpacked by doing nothing.
bool IsEmptyArchive(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char record[22];
    const ssize_t n = ::read(fd, record, sizeof record);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof record) || std::memcmp(record, "PK\x05\x06", 4) != 0)
        return false;
    for (int i = 8; i < 20; ++i) {
        if (record[i] != 0)
            return false;
    }
    return true;
}

// The archive as minizip reads it: through windows of its own filled by
// pread. minizip seeks and reads in small steps, going back and forth between
// the central directory (the next entry) and the entry's own header and data;
// through stdio every one of those steps cost a system call. One window
// follows each of the two places.
struct TArchiveWindow {
    ZPOS64_T start = 0;
    std::size_t length = 0;
    std::vector<char> bytes;
};

struct TArchiveFile {
    int fd = -1;
    ZPOS64_T size = 0;
    ZPOS64_T pos = 0;
    int error = 0;
    TArchiveWindow windows[2];
    int lastUsed = 0;
};

constexpr std::size_t kArchiveWindow = 64 * 1024;

voidpf ZCALLBACK OpenArchiveFile(voidpf, const void* fileName, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !fileName)
        return nullptr;
    const int fd = ::open(static_cast<const char*>(fileName), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new TArchiveFile;
    file->fd = fd;
    file->size = static_cast<ZPOS64_T>(st.st_size);
    for (auto& window : file->windows)
        window.bytes.resize(kArchiveWindow);
    return file;
}

// Up to length bytes at offset; 0 at the end, -1 on an error.
ssize_t ReadAt(TArchiveFile& file, char* out, std::size_t length, ZPOS64_T offset)
{
    for (;;) {
        const ssize_t n = ::pread(file.fd, out, length, static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            file.error = errno;
            return -1;
        }
    }
}

uLong ZCALLBACK ReadArchiveFile(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto& file = *static_cast<TArchiveFile*>(stream);
    auto* out = static_cast<char*>(buffer);
    // Most reads are a few bytes of a header, one by one, inside the window
    // used last.
    const TArchiveWindow& last = file.windows[file.lastUsed];
    if (file.pos >= last.start && file.pos - last.start + size <= last.length) {
        const char* from = last.bytes.data() + (file.pos - last.start);
        if (size == 1)
            *out = *from;
        else
            std::memcpy(out, from, size);
        file.pos += size;
        return size;
    }
    uLong done = 0;
    while (done < size) {
        bool copied = false;
        for (int i = 0; i < 2 && !copied; ++i) {
            const TArchiveWindow& window = file.windows[i];
            if (file.pos < window.start || file.pos >= window.start + window.length)
                continue;
            const std::size_t at = static_cast<std::size_t>(file.pos - window.start);
            const std::size_t n = std::min<std::size_t>(size - done, window.length - at);
            std::memcpy(out + done, window.bytes.data() + at, n);
            done += static_cast<uLong>(n);
            file.pos += n;
            file.lastUsed = i;
            copied = true;
        }
        if (copied)
            continue;
        // The window used less lately moves here.
        const int refill = 1 - file.lastUsed;
        TArchiveWindow& window = file.windows[refill];
        window.length = 0;
        const ssize_t n = ReadAt(file, window.bytes.data(), window.bytes.size(), file.pos);
        if (n <= 0)
            break;
        window.start = file.pos;
        window.length = static_cast<std::size_t>(n);
        file.lastUsed = refill;
    }
    return done;
}

uLong ZCALLBACK WriteArchiveFile(voidpf, voidpf, const void*, uLong)
{
    return 0; // opened for reading only
}

ZPOS64_T ZCALLBACK TellArchiveFile(voidpf, voidpf stream)
{
    return static_cast<TArchiveFile*>(stream)->pos;
}

long ZCALLBACK SeekArchiveFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto& file = *static_cast<TArchiveFile*>(stream);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: file.pos = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: file.pos += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: file.pos = file.size + offset; return 0;
    default: return -1;
    }
}

int ZCALLBACK CloseArchiveFile(voidpf, voidpf stream)
{
    auto* file = static_cast<TArchiveFile*>(stream);
    const int rc = ::close(file->fd);
    delete file;
    return rc;
}

int ZCALLBACK ArchiveFileError(voidpf, voidpf stream)
{
    return static_cast<TArchiveFile*>(stream)->error;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

std::string CP437ToUtf8(const std::string& bytes)
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return bytes;
    iconv_t cd = ::iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return bytes;
    std::string out(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        return bytes;
    out.resize(out.size() - outLeft);
    return out;
}

std::string SafeEntryPath(const std::string& entryName, bool withoutPath)
{
    const std::string& name = entryName;
    const bool folder = !name.empty() && name.back() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos)
            parts.push_back(std::move(part));
        start = end + 1;
    }
    if (parts.empty())
        return {};
    if (withoutPath)
        return folder ? std::string() : parts.back();
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty())
            path += '/';
        path += part;
    }
    if (folder)
        path += '/';
    return path;
}

// ---- folder helpers ------------------------------------------------------------------

std::string AddBackslash(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + '/';
}

std::string RemoveBackslash(const std::string& folder)
{
    std::string result = folder;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Decision: a name that begins or ends with "." is not refused here. Those
// rules skip the "." and ".." entries of a folder search on the original
// platform; here "." and ".." are real folders and a hidden folder begins with
// ".", so only the folder test itself decides.
bool DirExists(const std::string& name)
{
    if (name.empty())
        return false;
    struct stat st {};
    return ::stat(RemoveBackslash(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentDir(const std::string& folder)
{
    const std::string trimmed = RemoveBackslash(folder);
    const std::size_t cut = trimmed.rfind('/');
    if (cut == std::string::npos)
        return {};
    if (cut == 0)
        return "/";
    return trimmed.substr(0, cut);
}

bool ForceDirs(const std::string& folder)
{
    const std::string path = RemoveBackslash(folder);
    if (path.empty() || path == "/")
        return false;
    if (DirExists(path))
        return true;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return DirExists(path);
}

// ---- TMiniZip -------------------------------------------------------------------------

TMiniZip::TMiniZip() : buffer_(kCopyBufferSize) {}

TMiniZip::~TMiniZip()
{
    CloseArchive();
}

void TMiniZip::SetZipFileName(const std::string& name)
{
    if (name == zipFileName_)
        return;
    CloseArchive();
    zipFileName_ = name;
}

bool TMiniZip::OpenArchive()
{
    if (handle_)
        return true;
    if (zipFileName_.empty())
        return false;
    zlib_filefunc64_def io {};
    io.zopen64_file = OpenArchiveFile;
    io.zread_file = ReadArchiveFile;
    io.zwrite_file = WriteArchiveFile;
    io.ztell64_file = TellArchiveFile;
    io.zseek64_file = SeekArchiveFile;
    io.zclose_file = CloseArchiveFile;
    io.zerror_file = ArchiveFileError;
    handle_ = unzOpen2_64(zipFileName_.c_str(), &io);
    return handle_ != nullptr;
}

void TMiniZip::CloseArchive()
{
    if (handle_) {
        unzClose(Handle(handle_));
        handle_ = nullptr;
    }
}

std::string TMiniZip::CurrentEntryName()
{
    unz_file_info64 info {};
    std::string name;
    return ReadCurrentHeader(info, name) == UNZ_OK ? name : std::string();
}

int TMiniZip::ReadCurrentHeader(unz_file_info64_s& info, std::string& name)
{
    name.clear();
    if (!handle_)
        return UNZ_PARAMERROR;
    // minizip reads the header anew on every call: buffers that fit most
    // names and extra fields let one call do.
    constexpr std::size_t kUsualSize = 1024;
    if (rawName_.size() < kUsualSize) {
        rawName_.resize(kUsualSize);
        extra_.resize(kUsualSize);
    }
    int result = unzGetCurrentFileInfo64(Handle(handle_), &info, rawName_.data(), static_cast<uLong>(rawName_.size()),
                                         extra_.data(), static_cast<uLong>(extra_.size()), nullptr, 0);
    if (result != UNZ_OK)
        return result;
    if (info.size_filename > kMaxEntryName)
        return UNZ_OK;
    if (info.size_filename > rawName_.size() || info.size_file_extra > extra_.size()) {
        rawName_.resize(std::max<std::size_t>(rawName_.size(), info.size_filename));
        extra_.resize(std::max<std::size_t>(extra_.size(), info.size_file_extra));
        result = unzGetCurrentFileInfo64(Handle(handle_), &info, rawName_.data(), static_cast<uLong>(rawName_.size()),
                                         extra_.data(), static_cast<uLong>(extra_.size()), nullptr, 0);
        if (result != UNZ_OK)
            return result;
    }
    const std::string raw(rawName_.data(), info.size_filename);
    if ((info.flag & kUtf8NameFlag) != 0) {
        name = IsValidUtf8(raw) ? raw : CP437ToUtf8(raw);
        return UNZ_OK;
    }
    std::string unicode = UnicodePathName(extra_.data(), info.size_file_extra, raw);
    if (!unicode.empty() && IsValidUtf8(unicode)) {
        name = std::move(unicode);
        return UNZ_OK;
    }
    // Zip programs on other systems store names in their own encoding,
    // today UTF-8, without the flag; DOS and Windows ones use code page 437.
    const uLong host = info.version >> 8;
    name = host != kHostFAT && host != kHostNTFS && host != kHostVFAT && IsValidUtf8(raw) ? raw : CP437ToUtf8(raw);
    return UNZ_OK;
}

std::time_t TMiniZip::TRun::TimeOf(const unz_file_info64_s& info)
{
    const auto [at, added] = times.try_emplace(info.dosDate);
    if (added)
        at->second = EntryTime(info);
    return at->second;
}

TMiniZip::TRun TMiniZip::StartRun()
{
    TRun run;
    run.fileMode = 0666u & ~static_cast<unsigned>(CurrentUmask());
    return run;
}

int TMiniZip::ExtractCurrentFile(const std::string& destDir)
{
    TRun run = StartRun();
    return Extract(destDir, run);
}

int TMiniZip::Extract(const std::string& destDir, TRun& run)
{
    unz_file_info64 info {};
    std::string entryName;
    int result = ReadCurrentHeader(info, entryName);
    if (result != UNZ_OK)
        return result;
    if (entryName.empty())
        return UNZ_BADZIPFILE;
    // Archives made on DOS or Windows separate folders with "\\"; elsewhere
    // it is an ordinary character of a name.
    std::string name = entryName;
    const uLong host = info.version >> 8;
    if (host == kHostFAT || host == kHostNTFS || host == kHostVFAT) {
        for (char& c : name) {
            if (c == '\\')
                c = '/';
        }
    }
    if (RemoveBackslash(destDir) == kWriteToMemStream)
        return ExtractCurrentToMemory(info, entryName);
    const std::string relative = SafeEntryPath(name, UzWithoutPath);
    // Folder entries carry no data: with paths the folder is made, without
    // them there is nothing to write. An entry whose name holds nothing but
    // "." and ".." parts cannot be placed anywhere safe.
    if (relative.empty())
        return 0;
    if (relative.back() == '/')
        return ForceDirs(destDir + relative) ? 0 : UNZ_ERRNO;

    const std::string destFile = destDir + relative;
    const std::string folder = ParentDir(destFile);
    if (folder != run.madeFolder) {
        if (!ForceDirs(folder))
            return UNZ_ERRNO;
        run.madeFolder = folder;
    }

    bool canOverwrite = UzOverwrite;
    const std::time_t when = run.TimeOf(info);
    if (OnUnzipFile)
        OnUnzipFile(*this, when, info.uncompressed_size, info.compressed_size, destFile, canOverwrite);
    struct stat existing {};
    if (!canOverwrite && ::lstat(destFile.c_str(), &existing) == 0)
        return 1;

    // A folder, FIFO or device where the file would go stays as it is.
    if (!u3::IsReplaceableTarget(destFile))
        return UNZ_ERRNO;

    result = unzOpenCurrentFile(Handle(handle_));
    if (result != UNZ_OK)
        return result;

    // The file has no name until it is complete and takes the target's
    // place: a damaged entry leaves an earlier copy as it was, and nothing
    // half written ever shows in the folder. Unpacked files can be unpacked
    // again, so they are not synced one by one, which would make unpacking
    // many small files many times slower.
    u3::AtomicFile out(destFile, u3::AtomicFile::Durability::Unsynced, u3::AtomicFile::Naming::Unnamed,
                       static_cast<mode_t>(run.fileMode));
    if (!out.IsOpen()) {
        unzCloseCurrentFile(Handle(handle_));
        return UNZ_ERRNO;
    }
    result = ReadCurrent(destFile, [&](std::string_view bytes) { return out.Write(bytes); });
    if (result != UNZ_OK)
        return result;

    // An unnamed file was made with the mode already.
    if (!out.IsUnnamed() && !out.SetMode(static_cast<mode_t>(run.fileMode)))
        return UNZ_ERRNO;
    if (when != static_cast<std::time_t>(-1)) {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ::futimens(out.Handle(), times);
    }
    return out.Commit() ? 0 : UNZ_ERRNO;
}

int TMiniZip::ReadCurrent(const std::string& name, const std::function<bool(std::string_view)>& take)
{
    for (;;) {
        const int read = unzReadCurrentFile(Handle(handle_), buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (read < 0) {
            unzCloseCurrentFile(Handle(handle_));
            return read;
        }
        if (read == 0)
            break;
        if (!take(std::string_view(buffer_.data(), static_cast<std::size_t>(read)))) {
            unzCloseCurrentFile(Handle(handle_));
            return UNZ_ERRNO;
        }
        if (OnProgress)
            OnProgress(*this, PrgsType::ptUnzip, read, name);
    }
    return unzCloseCurrentFile(Handle(handle_));
}

int TMiniZip::ExtractCurrentToMemory(const unz_file_info64_s& info, const std::string& entryName)
{
    int result = unzOpenCurrentFile(Handle(handle_));
    if (result != UNZ_OK)
        return result;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<uint64_t>(info.uncompressed_size, 64u << 20)));
    // The stream takes the bytes only once the CRC has been checked.
    result = ReadCurrent(entryName, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    if (result != UNZ_OK)
        return result;
    memStream_.swap(bytes);
    return 0;
}

bool TMiniZip::ListFiles()
{
    if (!OpenArchive())
        return IsEmptyArchive(zipFileName_);
    TRun run;
    int step = unzGoToFirstFile(Handle(handle_));
    while (step == UNZ_OK) {
        unz_file_info64 info {};
        std::string name;
        if (ReadCurrentHeader(info, name) != UNZ_OK)
            return false;
        bool canOverwrite = UzOverwrite;
        if (OnListFile)
            OnListFile(*this, run.TimeOf(info), info.uncompressed_size, info.compressed_size, name, canOverwrite);
        step = unzGoToNextFile(Handle(handle_));
    }
    return step == UNZ_END_OF_LIST_OF_FILE;
}

bool TMiniZip::UnzipAll(const std::string& destDir)
{
    if (!OpenArchive())
        return IsEmptyArchive(zipFileName_);
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(Handle(handle_), &global) != UNZ_OK)
        return false;
    if (global.number_entry == 0)
        return true;
    const std::string dest = AddBackslash(destDir);
    TRun run = StartRun();
    int step = unzGoToFirstFile(Handle(handle_));
    while (step == UNZ_OK) {
        if (Extract(dest, run) != 0)
            return false;
        step = unzGoToNextFile(Handle(handle_));
    }
    return step == UNZ_END_OF_LIST_OF_FILE;
}

bool TMiniZip::UnzipFile(const std::string& name, const std::string& destDir)
{
    if (!OpenArchive())
        return false;
    int step = unzGoToFirstFile(Handle(handle_));
    while (step == UNZ_OK) {
        if (u3::SameText(CurrentEntryName(), name))
            return ExtractCurrentFile(AddBackslash(destDir)) == 0;
        step = unzGoToNextFile(Handle(handle_));
    }
    return false;
}

bool UnzipArchive(const std::string& zipFile, const std::string& destDir, const std::string& oneFile)
{
    TMiniZip zip;
    zip.UzWithoutPath = true;
    zip.SetZipFileName(zipFile);
    return oneFile.empty() ? zip.UnzipAll(destDir) : zip.UnzipFile(oneFile, destDir);
}

} // namespace enginelink
