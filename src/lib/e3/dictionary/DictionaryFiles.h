#pragma once
// File handling shared by the dictionary file and the text and workbook
// exchange: where a bare name lives, whole-file reads, and replacing a file so
// that a failed write never costs the old contents.
#include "u3/AtomicFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace e3 {

bool HasFolderPart(std::string_view name);
std::string ProgramFolder();
// A name without a folder part is taken from the program's folder.
std::string PathBesideProgram(const std::string& fileName);
// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// program.lgf -> program.~lgf; a name without "." gets "~" appended.
std::string BackupName(const std::string& path);
// Writes bytes to a private temporary file beside path; only when that is
// complete is the backup made, a second name of the old file (a copy where
// the file system has no hard links; an older backup is deleted), and the new
// file takes the old one's name. The old file keeps its name until then, so a
// failure leaves it in place. Gives an empty text on success, else the
// message that says what failed.
std::string ReplaceFileKeepingBackup(const std::string& path, std::string_view bytes);
// The same with the last step, which puts the complete temporary file in
// place, given: tests make it fail.
std::string ReplaceFileKeepingBackup(const std::string& path, std::string_view bytes,
                                     const std::function<bool(u3::AtomicFile&)>& putInPlace);

} // namespace e3
