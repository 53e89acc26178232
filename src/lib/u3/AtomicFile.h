#pragma once
// A file written beside its target and put in its place only once it is
// complete, so readers see the old file or the new one, never part of one.
// Only a regular file (or nothing) is ever replaced: renaming over a device
// node, FIFO, socket or folder would swap a system object for a plain file.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace u3 {

// Whether a write-then-rename may take the place of path: nothing is there,
// or a regular file (a symbolic link is judged by what it points to). When
// not, errno says why (EISDIR for a folder, EEXIST for anything else).
bool IsReplaceableTarget(const std::string& path);

class AtomicFile {
public:
    // Whether Finish and Commit wait for the bytes to reach the disk. Writers
    // of many files that can be made again (unpacking an archive) skip it:
    // readers still never see part of a file, but after a power cut the new
    // file may be empty.
    enum class Durability { Synced, Unsynced };
    // How the file is held until Commit. A named one lives under a hidden
    // temporary name beside the target and is renamed over it. An unnamed one
    // has no name in the folder at all until Commit links it in (O_TMPFILE):
    // nothing is left behind by a crash, and writing many small files costs
    // fewer system calls. Where the file system cannot make unnamed files, a
    // named one is made instead (IsUnnamed tells).
    enum class Naming { Named, Unnamed };

    // Creates the temporary file; IsOpen tells whether that worked and Error
    // why not. A named file is private to the user until SetMode; an unnamed
    // one, which nobody can open by name before it is in place, is made with
    // unnamedMode less the umask.
    explicit AtomicFile(std::string target, Durability durability = Durability::Synced, Naming naming = Naming::Named,
                        mode_t unnamedMode = 0600);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const std::string& Target() const { return target_; }
    // Empty for an unnamed file.
    const std::string& TempPath() const { return temp_; }
    bool IsUnnamed() const { return unnamed_; }
    // The errno of the last failure.
    int Error() const { return error_; }

    bool Write(std::string_view data);
    bool SetMode(mode_t mode);
    // The permission bits of the file it replaces, or fallback when there is none.
    bool KeepModeOr(mode_t fallback);
    // Flushes, closes and puts the file in the target's place; on failure the
    // temporary file is gone and the target untouched.
    bool Commit();
    // Flushes and closes the handle without renaming (for writers that tell
    // write errors from rename errors, or that reopen TempPath by name). An
    // unnamed file has no name to reopen it by: its handle stays open until
    // Commit.
    bool Finish();

private:
    bool Fail(int error);
    bool CommitUnnamed();
    int MoveToNamedTemp();

    std::string target_;
    std::string temp_;
    Durability durability_;
    bool unnamed_ = false;
    int fd_ = -1;
    int error_ = 0;
};

// The whole of bytes as the new content of path; a new file gets modeForNew,
// a replaced one keeps its permission bits. On failure errno says why.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t modeForNew = 0644);

} // namespace u3
