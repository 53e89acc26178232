#pragma once
// Unpacking of zip archives on minizip, for the archives the PMS gateway
// returns. Entries are written under a temporary name and only renamed into
// place once their CRC has been checked, so a damaged entry never leaves a
// file that looks complete. Entry names never reach outside the destination
// folder: "..", "." and empty components and a leading "/" are dropped.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct unz_file_info64_s;

namespace enginelink {

class TMiniZip;

// The destination folder that sends an extracted entry to the component's
// memory stream instead of a file.
inline constexpr const char* kWriteToMemStream = "WriteToMemStream";

enum class PrgsType { ptZip, ptUnzip, ptZipStart, ptZipping };

// Sender, kind, byte count, file name.
using TPrgsEvent = std::function<void(TMiniZip& sender, PrgsType kind, int64_t bytes, const std::string& fileName)>;
// Sender, the entry's last-write time, uncompressed size, compressed size,
// destination file name, whether an existing file may be replaced.
using TUnzipFileEvent =
    std::function<void(TMiniZip& sender, std::time_t lastWrite, uint64_t size, uint64_t compressedSize,
                       const std::string& destFileName, bool& canOverwrite)>;

class TMiniZip {
public:
    TMiniZip();
    ~TMiniZip();
    TMiniZip(const TMiniZip&) = delete;
    TMiniZip& operator=(const TMiniZip&) = delete;

    bool UzWithoutPath = false;
    bool UzOverwrite = true;
    TPrgsEvent OnProgress;
    // Raised by ListFiles for each entry, with the entry's name as the file
    // name; canOverwrite means nothing there.
    TUnzipFileEvent OnListFile;
    TUnzipFileEvent OnUnzipFile;

    // A different name closes an archive that is open.
    void SetZipFileName(const std::string& name);
    const std::string& ZipFileName() const { return zipFileName_; }
    // Opens the archive unless it is open; false when it cannot be read as one.
    bool OpenArchive();
    void CloseArchive();

    // The entry whose name equals name without regard to case.
    bool UnzipFile(const std::string& name, const std::string& destDir);
    bool UnzipAll(const std::string& destDir);
    // 0 on success, otherwise minizip's failing result, or 1 for an existing
    // file that may not be replaced. destDir ends with "/"; kWriteToMemStream
    // (with or without it) puts the entry's bytes into MemStream instead, once
    // its CRC has been checked.
    int ExtractCurrentFile(const std::string& destDir);
    // Every entry in archive order through OnListFile; false when the archive
    // cannot be read.
    bool ListFiles();
    // The last entry extracted to kWriteToMemStream.
    const std::string& MemStream() const { return memStream_; }

    // The current entry's name as text: UTF-8 when the archive flags it so,
    // otherwise read as code page 437.
    std::string CurrentEntryName();

private:
    // What one unpacking run works out once for all its entries: the mode of
    // the files it writes, the last folder it made sure of and the entry
    // dates converted so far.
    struct TRun {
        unsigned fileMode = 0;
        std::string madeFolder;
        // By the entry's DOS date and time. Converting a local time reads the
        // time zone anew each time, while the entries of an archive mostly
        // share a few dates.
        std::unordered_map<unsigned long, std::time_t> times;
        std::time_t TimeOf(const unz_file_info64_s& info);
    };
    static TRun StartRun();
    int Extract(const std::string& destDir, TRun& run);
    // The current entry's information and its name as CurrentEntryName gives
    // it (empty when too long), from one reading of its header.
    int ReadCurrentHeader(unz_file_info64_s& info, std::string& name);
    int ExtractCurrentToMemory(const unz_file_info64_s& info, const std::string& entryName);
    // Reads the open entry to its end, handing each piece to take and telling
    // OnProgress; closes the entry, which checks its CRC. UNZ_OK, else the
    // library's error, or UNZ_ERRNO when take refused a piece.
    int ReadCurrent(const std::string& name, const std::function<bool(std::string_view)>& take);

    std::string zipFileName_;
    void* handle_ = nullptr; // unzFile
    std::vector<char> buffer_;
    std::vector<char> rawName_;
    std::vector<unsigned char> extra_;
    std::string memStream_;
};

// Unpacks the entry oneFile, or the whole archive when oneFile is empty, into
// destDir without the entries' folder paths.
bool UnzipArchive(const std::string& zipFile, const std::string& destDir, const std::string& oneFile);

// Folder helpers. Paths use "/" as the delimiter.
std::string AddBackslash(const std::string& folder);    // a non-empty folder gets a trailing "/"
std::string RemoveBackslash(const std::string& folder); // trailing "/" removed (the root stays "/")
bool DirExists(const std::string& name);
// The text up to its last "/", without it; empty when there is none.
std::string ParentDir(const std::string& folder);
// Makes the folder with its parents; true when it exists afterwards.
bool ForceDirs(const std::string& folder);

// An entry name made safe to join to a destination folder: empty, "." and ".."
// components and leading "/" dropped;
// without path only the last component is kept. A name ending in a delimiter
// (a folder entry) keeps that trailing "/" when it keeps any component.
std::string SafeEntryPath(const std::string& entryName, bool withoutPath);

// Code page 437 bytes as UTF-8.
std::string CP437ToUtf8(const std::string& bytes);

} // namespace enginelink
