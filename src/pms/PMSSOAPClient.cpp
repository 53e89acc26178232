/*
 * Runs one PMS batch request from start to end. Call wraps Run, and Run first parses the command
 * line into input_ and the attachment name, then gets a fresh attachment folder, sends the request
 * through the base client, writes the gateway's response document and, for some commands, unpacks
 * the returned archive into the output folder. Any std::exception other than EPMSFatal is passed
 * to Fatal, which writes an error response and throws EPMSFatal. RunPMSBatch turns these outcomes
 * into the three exit codes.
 */
#include "pms/PMSSOAPClient.h"

#include "u3/LanguageTable.h"
#include "pms/MZip.h"
#include "u3/DateTime.h"
#include "u3/Exceptions.h"
#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/StrLib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

namespace enginelink {
namespace {

bool FileExists(const std::string& path)
{
    struct stat st {};
    // Only a regular file counts, so a folder, a missing path or an empty string gives false.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string StripQuotes(const std::string& value)
{
    // Strips a single pair only, and only when both ends are quotes; a lone "\"" (size 1) is
    // returned unchanged.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The last path component; "" for one that names no file.
std::string PlainFileName(const std::string& path)
{
    // Both "/" and "\\" count as separators, so "C:\\in\\a.pdf" gives "a.pdf" and "dir/" gives "".
    const std::size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name == "." || name == ".." || name.find('\0') != std::string::npos)
        return {};
    return name;
}

// Delphi's ChangeFileExt: the part after the last "." of the file name is
// replaced, or the extension appended when there is none.
std::string ChangeFileExt(const std::string& name, const std::string& extension)
{
    // The cut is at the last dot anywhere in name, so callers pass a plain file name: "ret.dat"
    // gives "ret.zip" and "ret" gives "ret.zip".
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// Writes bytes to path, replacing it; a link there is not followed.
void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    // O_NOFOLLOW makes open fail when the last component is a symbolic link, and O_TRUNC empties
    // an existing file before writing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw u3::Exception("Cannot create file \"" + path + "\". " + std::strerror(errno));
    std::size_t written = 0;
    // write may store fewer bytes than asked, so the loop continues from the count written, and a
    // call interrupted by a signal (EINTR) is retried.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first because close may overwrite it.
            const int error = errno;
            ::close(fd);
            throw u3::Exception("Cannot write file \"" + path + "\". " + std::strerror(error));
        }
        written += static_cast<std::size_t>(n);
    }
    // Close can report a write error that showed up late, so its failure also throws.
    if (::close(fd) != 0)
        throw u3::Exception("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

std::string TodayYYYYMMDD()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0, so both are adjusted to give eight digits, year
    // then month then day.
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

} // namespace

TPMSSOAPClient::TPMSSOAPClient(const std::string& host, const std::string& port, bool quiet)
    : TBaseSOAPClient(ReadSettings(), host, port, quiet)
{
    parser_->SetURN(kPMSGatewayURN);
    // The gateway's own names; an empty or missing key keeps the default.
    const u3::IniFile ini(u3::GetExeName() + ".ini");
    // A value that is blank after trimming falls back to the default, just like a missing key.
    const auto setting = [&ini](const char* key, const char* fallback) {
        const std::string value = u3::Trim(ini.ReadString("WEB", key, fallback));
        return value.empty() ? std::string(fallback) : value;
    };
    parser_->SetPMSTypesNamespace(setting("PMSTypesNamespace", PMSTypesNamespace));
    parser_->SetPMSEnvelopeContentID(setting("PMSEnvelopeContentID", PMSEnvelopeContentID));
}

TPMSSOAPClient::~TPMSSOAPClient() = default;

TSOAPClientSettings TPMSSOAPClient::ReadSettings()
{
    const u3::IniFile ini(u3::GetExeName() + ".ini");
    return {ini.ReadString("WEB", "IP", "localhost"), ini.ReadString("WEB", "Port", "88"), ReadProxySettings()};
}

std::string TPMSSOAPClient::Option(const std::string& name) const
{
    const std::string key = "-" + name + "=";
    // Item 0 is the program and is skipped. The key is compared without regard to case and the
    // first match wins, so "-outputdir=/tmp/x" gives "/tmp/x" for the name "Outputdir".
    for (std::size_t i = 1; i < commandLine_.size(); ++i) {
        const std::string& item = commandLine_[i];
        if (item.size() >= key.size() && u3::SameText(std::string_view(item).substr(0, key.size()), key))
            return item.substr(key.size());
    }
    return {};
}

std::string TPMSSOAPClient::RequiredFile(const std::string& name) const
{
    const std::string file = StripQuotes(Option(name));
    // A missing option and a path that is not an existing file give two different errors.
    if (file.empty())
        throw EPMSException(PMSErrorRow(kPMSErrFileNameMissing));
    if (!FileExists(file))
        throw EPMSException::CreateFmt(PMSErrorRow(kPMSErrFileNotFound), {file});
    return file;
}

void TPMSSOAPClient::SetOutputDir(const std::string& folder)
{
    std::string dir = StripQuotes(folder);
    // With no folder given, the program's own folder is used. AddBackslash adds the trailing "/"
    // that later joins such as outputDir_ + name depend on.
    if (dir.empty())
        dir = u3::ExtractFilePathAny(u3::GetExeName());
    outputDir_ = AddBackslash(dir);
    ForceDirs(outputDir_);
}

void TPMSSOAPClient::ParseCommandLine()
{
    // Earlier state is cleared, so a client that runs again does not keep an old attachment.
    input_.Clear();
    attachmentFileName_.clear();
    // The output folder is set before the command is checked, so an error about an unknown command
    // is written into the folder the caller asked for.
    SetOutputDir(Option("Outputdir"));

    if (commandLine_.size() < 2)
        throw EPMSException::CreateFmt(PMSErrorRow(kPMSErrCommandNotSupported), {""});
    const int kind = PMSCommandKind(commandLine_[1]);
    if (kind < 0)
        throw EPMSException::CreateFmt(PMSErrorRow(kPMSErrCommandNotSupported), {commandLine_[1]});
    input_.SetAction(kind);
    TPMSAction& action = input_.GetAction();

    // Commands of kind 0 and 1 send a file, and a missing or absent file stops the run here.
    if (kind == 0 || kind == 1)
        attachmentFileName_ = RequiredFile("FileName");

    input_.UserName = Option("UserName");
    input_.Password = Option("Password");
    const std::string language = Option("Language");
    // Any failure to look up the language is reported as an unknown language, naming the code that
    // was given.
    try {
        input_.Language = multilang::LanguageNumberByCode(language);
    } catch (const std::exception&) {
        throw EPMSException::CreateFmt(PMSErrorRow(kPMSErrLanguageUnknown), {language});
    }
    input_.Mode = u3::SameText(Option("Mode"), "production") ? 1 : 0;

    action.Folder = Option("Folder");
    {
        const std::string id = u3::Trim(Option("ApplID"));
        int64_t value = -1;
        // An ApplID that is not an integer, or lies outside the int range, becomes -1.
        action.ApplicationID =
            u3::TryStrToInt64(id, value) && value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : -1;
    }
    action.ApplicationState = ApplicationStateByName(Option("ApplState"));
    action.Procedure = Option("Procedure");
    action.ImportState = ApplicationStateByName(Option("ImportState"));
    action.PdfPreview = u3::Trim(Option("PdfPreview")) == "1";

    const int signatureType = SignatureTypeByName(Option("SignatureType"));
    // Signatories are read only for these two signature types; for any other the signatory fields
    // stay unset.
    if (signatureType == stAlphanumeric || signatureType == stFacsimile) {
        ReadSignatories(action, signatureType);
        action.FinalSignature = u3::Trim(Option("isfinal")) == "1";
    }
}

void TPMSSOAPClient::ReadSignatories(TPMSAction& action, int signatureType)
{
    TPMSSignatory signatory;
    signatory.SignatureType = signatureType;
    const std::string nameType = Option("applnametype");
    signatory.NameType = 0;
    // The index of the matching code becomes the name type; with no match it stays 0.
    for (std::size_t i = 0; i < PMSNameTypeCodes.size(); ++i) {
        if (u3::SameText(nameType, PMSNameTypeCodes[i]))
            signatory.NameType = static_cast<int>(i);
    }
    signatory.Name = Option("applicantname");
    signatory.PlaceOfSign = Option("placeofsign");
    if (signatureType == stAlphanumeric) {
        signatory.Signature = Option("signature");
    } else {
        // The signature file becomes the attachment and replaces any file set from FileName, and
        // only its plain name goes into the XML.
        const std::string file = RequiredFile("signfile");
        signatory.FaxFileName = PlainFileName(file);
        attachmentFileName_ = file;
        action.Facsimile = true;
        action.FacsimileFileName = signatory.FaxFileName;
    }
    signatory.Capacity = Option("signcapacity");
    signatory.Date = TodayYYYYMMDD();
    action.SignatoriesXML = BuildSignatoriesXML(signatory);
}

std::string TPMSSOAPClient::GetReturnArchiveName()
{
    const std::string href = parser_->GetParamAttribute("rattachment", "href");
    // "cid:" names the part; an href without a scheme is the name itself.
    const std::size_t colon = href.find(':');
    // For "cid:abc.dat" the text after the first colon, "abc.dat", is used, which then becomes
    // "abc.zip".
    const std::string named = colon == std::string::npos ? href : href.substr(colon + 1);
    // The name comes from the gateway: only a plain file name may become a
    // file of the output folder.
    const std::string name = PlainFileName(named);
    if (name.empty())
        return {};
    return ChangeFileExt(name, ".zip");
}

void TPMSSOAPClient::UnpackReturnedArchive()
{
    const std::string archiveName = GetReturnArchiveName();
    if (archiveName.empty())
        return;
    // The received part is looked for in the attachment folder under the archive name without its
    // extension; if it is missing, or the move fails, the step is skipped quietly.
    const std::string received = parser_->GetAttachmentDir() + u3::RemoveFileExt(archiveName);
    if (!FileExists(received))
        return;
    const std::string archive = outputDir_ + archiveName;
    if (!u3::MoveFileTo(received, archive))
        return;
    // The archive is deleted only after a successful unpack, so after a failure it stays in the
    // output folder.
    if (UnzipArchive(archive, outputDir_, ""))
        ::unlink(archive.c_str());
}

void TPMSSOAPClient::Run()
{
    ParseCommandLine();

    parser_->Clear(true);
    // A folder of this run's own: anything already in the output folder
    // stays untouched when it is removed again.
    std::string temp = outputDir_ + "Temp.XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in the string itself, so temp then holds the name of
    // the folder it created.
    if (!::mkdtemp(temp.data()))
        throw u3::Exception("Cannot create a temporary folder in " + outputDir_ + ": " + std::strerror(errno));
    parser_->SetAttachmentDir(temp);

    TPMSAction& action = input_.GetAction();
    parser_->SetOperation(PMSOperationName(action));
    // The options are bytes of the command line; the envelope that carries
    // the document is declared UTF-8.
    std::string meta = input_.WriteXML();
    u3::MakeValidUtf8(meta);
    parser_->SetParam("meta", meta);
    parser_->SetAttachment(attachmentFileName_, false);

    // The flag is not cleared when Call throws, and that is what lets Fatal add the gateway's
    // address to the message.
    callingGateway_ = true;
    TBaseSOAPClient::Call();
    callingGateway_ = false;

    const std::string response = parser_->GetParam("PMSResponse");
    if (!response.empty()) {
        WriteWholeFile(outputDir_ + kPMSResponseFileName, response);
        responseWritten_ = true;
    } else {
        // Not a failure of the run, but the caller finds no file to read:
        // the exit code says so and this says why.
        std::cerr << "PMS: the gateway's reply holds no response document; " << outputDir_ << kPMSResponseFileName
                  << " was not written" << std::endl;
    }
    const int kind = action.GetActionType();
    // Only commands of kind 0, 4 and 6 are checked for a returned archive.
    if (kind == 0 || kind == 4 || kind == 6)
        UnpackReturnedArchive();
}

void TPMSSOAPClient::Call(std::string& result)
{
    result.clear();
    responseWritten_ = false;
    // An EPMSFatal has already been reported and is passed on unchanged; any other exception is
    // reported by Fatal, which throws EPMSFatal in its place.
    try {
        Run();
    } catch (const EPMSFatal&) {
        throw;
    } catch (const std::exception& e) {
        Fatal(e.what());
    }
}

void TPMSSOAPClient::Fatal(const std::string& message)
{
    // A failure while reporting one must not report again.
    if (inFatal_)
        throw EPMSFatal(false);
    inFatal_ = true;
    // Whoever runs the batch reads standard error before the response file.
    std::string line = "PMS: " + message;
    if (callingGateway_)
        line += " (the gateway at http://" + host_ + ":" + port_ + GetPath() + ")";
    std::cerr << line << std::endl;
    // A failure that comes before ParseCommandLine set the folder still writes into the program's
    // folder.
    if (outputDir_.empty())
        SetOutputDir("");
    const std::string file = outputDir_ + kPMSResponseFileName;
    bool written = false;
    try {
        WritePMSError(kPMSErrGeneric, message, input_.Mode, file, input_.Language);
        written = true;
    } catch (const std::exception& e) {
        std::cerr << "PMS: cannot write the error response " << file << ": " << e.what() << std::endl;
    }
    // The guard is cleared before the final throw, so a later failure on the same client is
    // reported again.
    inFatal_ = false;
    throw EPMSFatal(written);
}

int RunPMSBatch(const std::vector<std::string>& params)
{
    std::vector<std::string> items;
    // The program name is put first so that the options are read from item 2 on, as SetCommandLine
    // expects.
    items.push_back(u3::GetExeName());
    items.insert(items.end(), params.begin(), params.end());
    try {
        TPMSSOAPClient client("", "", true);
        client.SetCommandLine(std::move(items));
        std::string result;
        client.Call(result);
        // A run that returns normally may still lack a response document, and that case maps to
        // "nothing written".
        return client.ResponseWritten() ? kPMSExitResponseWritten : kPMSExitNothingWritten;
    } catch (const EPMSFatal& fatal) {
        return fatal.ResponseWritten() ? kPMSExitErrorWritten : kPMSExitNothingWritten;
    } catch (const std::exception& e) {
        std::cerr << "PMS: " << e.what() << std::endl;
        return kPMSExitNothingWritten;
    }
}

} // namespace enginelink
