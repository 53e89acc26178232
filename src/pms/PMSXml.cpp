/*
 * Reads and writes the PMS gateway's request and response XML. TPMSInput::ReadXML parses a
 * PMS_2_KVT_input document, takes user, password, mode and language from the root's attributes,
 * and hands the first operation element it recognizes to a TPMSAction subclass made by SetAction;
 * WriteXML follows the same path in reverse. One index ties PMSOperations, SetAction's switch and
 * each GetActionType together, so the three must stay in step. Responses come from one helper that
 * writes each TPMSBaseClass item into the root in order, and errors are raised as EPMSException
 * rows of PMSErrorTable whose messages PMSFormat fills in.
 */
#include "pms/PMSXml.h"

#include "enginelink/WireText.h"
#include "u3/LanguageTable.h"
#include "u3/Base64.h"
#include "u3/StrLib.h"
#include "u3/XMLParser.h"

#include <charconv>

namespace enginelink {

// Row i holds error_ID i + 1, so EPMSException and CreateFmt take a row index and callers convert
// an id with PMSErrorRow; rows 34 to 36 are a bare "%s" whose whole text comes from the argument.
const std::array<TPMSExceptionRec, 72> PMSErrorTable = {{
    {1, "Validate operation failed"},
    {2, "Sign operation failed"},
    {3, "Information operation failed"},
    {4, "Removing operation failed"},
    {5, "Send operation failed"},
    {6, "Export operation failed"},
    {7, "Import operation failed"},
    {8, "Max sub-folder nesting exceeded 255"},
    {9, "You do not have permissions to execute this action"},
    {10, "Required file name is missing"},
    {11, "Folder %s does not exist"},
    {12, "Username or password is incorrect"},
    {13, "At least one input parameter is missing"},
    {14, "The application must first be validated"},
    {15, "The application can not be imported since it already exists and has a applicationid %s"},
    {16, "The information of the application validation is out of date. You must revalidate the application!"},
    {17, "The specified application was not found"},
    {18, "The application can only be processed manually in the File Manager"},
    {19, "The application is not in \"Ready to sign\" status"},
    {20,
     "The information of the application validation is out of date. You must revalidate and reimport the "
     "application"},
    {21, "The %s procedure is not supported"},
    {22, "The application is not in \"Ready to send\" status"},
    {23, "Database initialization failed"},
    {24, "The specified application could not be loaded from the database"},
    {25, "sg1-file was not found"},
    {26, "zg1-file was not found"},
    {27, "OpenSSL library initialisation failed."},
    {28, "Please check that your SmartCard is correctly inserted into the reader"},
    {29, "The .INI file of the %s procedure was not found"},
    {30, "The application does not contain the necessary file %s"},
    {31, "Error:  Attachment file %s not found or Size = 0 , Size %s"},
    {32, "PKCS7_VerifyData error during checking receipt, file %s"},
    {33, "PKCS7_VerifyData_CA error during checking receipt, file %s"},
    {34, "%s"},
    {35, "%s"},
    {36, "%s"},
    {37, "Database error: Form is locked by user %s"},
    {38, "Database error: Cannot load form"},
    {39, "Loading data from AnnexF failed!"},
    {40, "Application data could not be saved to database"},
    {41, "Command %s is not supported"},
    {42, "The value of parameter \"meta\" doesn't match command %s"},
    {43, "User Management is not switched on the server side in %s mode"},
    {44, "Language %s is unknown"},
    {45, "File %s was not found"},
    {46,
     "The selected application has sent status, but was not exported yet. Please first export before "
     "removing."},
    {47, "Signature record is incorrect. There must be only one signature record."},
    {48, "Application can not be imported with status %s. "},
    {49, "File %s for facsimile signature is not AnnexF compliant"},
    {50, "SmartCard PIN was not correctly specified"},
    {51, "File %s is not AnnexF compliant. %s"},
    {52, "%s command is only available for applications"},
    {53, "%s - not a user defined folder"},
    {54, "Invalid signature XML file"},
    {55,
     "At least one alphabetical or facsimile signature must be present in the package in order to import into "
     "the 'Ready to Send' state."},
    {56,
     "No signatures can be present in the package when importing into the 'Drafts' or the 'Ready to Sign' "
     "state."},
    {57, "No electronic signatures can be present in the package."},
    {58, "Non-standard and non-referenced files found in the package: %s"},
    {59, "Invalid application status requested: %s"},
    {60, "Invalid procedure code: %s"},
    {61, "Soft certificate file not found."},
    {62, "Soft certificate password is incorrect."},
    {63, "Request is not valid against PMS_2_KVT_input_2.dtd"},
    {64, "Production mode is NOT enabled, please check Filemanager settings."},
    {65, "The reference number should be less than %d characters long"},
    {66, "XML file %s is not valid"},
    {67, "File name %s is invalid."},
    {68, "%s file is not ZIP file."},
    {69, "File name %s is too long."},
    {70, "Import denied. Please first correct all issues resulting in severity 1 GUI validation messages"},
    {71,
     "Processing of exactly the same application has been initiated by an earlier request. Please wait for the "
     "processing to finish before resubmitting this request."},
    {72, "PDF Preview denied. Please first correct all issues resulting in severity 1 GUI validation messages: %s"},
}};

namespace {

// Linear search for the first entry equal to name under u3::SameText, returning its position or
// absent; ApplicationStateByName passes 0 as absent, which is also the index of the empty state
// name, so an unknown name and "" give the same result.
template <std::size_t N>
int IndexIn(const std::array<const char*, N>& table, std::string_view name, int absent)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (u3::SameText(table[i], name))
            return static_cast<int>(i);
    }
    return absent;
}

// Spells a flag as the request attributes carry it; the readers accept "yes" in any case and treat
// every other value as false.
const char* YesNo(bool on)
{
    return on ? "yes" : "no";
}

// Trims, then parses the whole text as a decimal int, returning -1 for empty text, non-digits,
// trailing characters or a value out of int range: " 42 " gives 42 and "42x" gives -1, so -1
// doubles as "no id".
int ParseApplicationID(const std::string& text)
{
    const std::string trimmed = u3::Trim(text);
    int value = -1;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (trimmed.empty() || ec != std::errc() || end != last)
        return -1;
    return value;
}

// The first child element of element, or null.
u3::TXMLTag* FirstChildElement(u3::TXMLTag& element, int* count = nullptr)
{
    u3::TXMLTag* first = nullptr;
    int elements = 0;
    // Text and other non-element nodes are skipped; count receives the number of element children
    // so a caller can insist on exactly one.
    for (int i = 0; i < element.ChildCount(); ++i) {
        u3::TXMLBaseTag& node = element.Child(i);
        if (node.GetTagType() != u3::TXMLBaseTag::kTag)
            continue;
        if (!first)
            first = static_cast<u3::TXMLTag*>(&node);
        ++elements;
    }
    if (count)
        *count = elements;
    return first;
}

// Any mode outside the table falls back to row 0, "demo", so the attribute is never empty.
std::string ModeName(int mode)
{
    return mode >= 0 && mode < static_cast<int>(PMSModes.size()) ? PMSModes[static_cast<std::size_t>(mode)]
                                                                 : PMSModes[0];
}

// Unlike ModeName, an out-of-range state gives the empty string, the same text as state 0.
std::string StateName(int state)
{
    return state >= 0 && state < static_cast<int>(PMSApplicationStates.size())
        ? PMSApplicationStates[static_cast<std::size_t>(state)]
        : "";
}

} // namespace

// Returns -1 for an unknown command, while the two lookups below return 0.
int PMSCommandKind(std::string_view command)
{
    return IndexIn(PMSCommands, command, -1);
}

int ApplicationStateByName(std::string_view name)
{
    return IndexIn(PMSApplicationStates, name, 0);
}

int SignatureTypeByName(std::string_view name)
{
    return IndexIn(PMSSignatureTypes, name, 0);
}

// Walks format once and copies ordinary characters. A '%' at the very end is copied as it stands.
// A '%' not followed by an optional position with ':' and then 's' or 'd' is also copied as it
// stands. " %0:s; %1:s" with {"A","B"} gives " A; B", and "%s %s" with one argument gives "A "
// because a missing argument adds nothing.
std::string PMSFormat(std::string_view format, const std::vector<std::string>& args)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t index = next;
        std::size_t digits = j;
        while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9')
            ++digits;
        // A digit run counts as a position only when ':' follows it; the number replaces the
        // running index and next becomes that position plus one, so "%1:s %s" uses arguments 1 and
        // then 2.
        if (digits > j && digits < format.size() && format[digits] == ':') {
            index = 0;
            std::from_chars(format.data() + j, format.data() + digits, index);
            j = digits + 1;
        }
        // Both 's' and 'd' insert the string argument unchanged, since every argument is already
        // text.
        if (j < format.size() && (format[j] == 's' || format[j] == 'd')) {
            if (index < args.size())
                out += args[index];
            next = index + 1;
            i = j;
        } else {
            // Only the '%' is emitted here; the characters after it are copied by later rounds of
            // the loop.
            out += c;
        }
    }
    return out;
}

// index is a row, not an id; at throws std::out_of_range for a row outside 0 to 71. The message is
// used raw, so a row with "%s" shows its placeholder.
EPMSException::EPMSException(int index)
    : u3::Exception(PMSErrorTable.at(static_cast<std::size_t>(index)).message)
    , error_ID_(PMSErrorTable.at(static_cast<std::size_t>(index)).error_ID)
{
}

// Looks the row up once and passes its id and formatted message to the private constructor.
EPMSException EPMSException::CreateFmt(int index, const std::vector<std::string>& args)
{
    const TPMSExceptionRec& row = PMSErrorTable.at(static_cast<std::size_t>(index));
    return EPMSException(row.error_ID, PMSFormat(row.message, args));
}

// ---- actions --------------------------------------------------------------------------

void TPMSAction::ReadXML(u3::TXMLTag&) {}

// Clears the list before reading so a second read does not add to the first; OfficeCode is set
// only when the "office_specific_parameters" block is present and otherwise keeps its earlier
// value.
void TPMSAction::ReadOfficeSpecific(u3::TXMLTag& element)
{
    OfficeSpecificParams.clear();
    u3::TXMLTag* block = element.FindChild("office_specific_parameters");
    if (!block)
        return;
    OfficeCode = block->AttributeValue("office_code");
    for (int i = 0; i < block->ChildCount(); ++i) {
        u3::TXMLBaseTag& node = block->Child(i);
        // Only element children named "office_specific_parameter" count; each adds one name/value
        // pair in document order, duplicates kept.
        if (node.GetTagType() != u3::TXMLBaseTag::kTag || node.Name() != "office_specific_parameter")
            continue;
        auto& parameter = static_cast<u3::TXMLTag&>(node);
        OfficeSpecificParams.emplace_back(parameter.AttributeValue("name"), parameter.AttributeValue("value"));
    }
}

void TPMSAction::WriteOfficeSpecific(u3::TXMLTag& element) const
{
    // Writes nothing, not even office_code, when the list is empty, so a code read without
    // parameters does not come back out.
    if (OfficeSpecificParams.empty())
        return;
    u3::TXMLTag& block = element.AddChild("office_specific_parameters");
    block.AddAttribute("office_code", OfficeCode);
    for (const auto& [name, value] : OfficeSpecificParams) {
        u3::TXMLTag& parameter = block.AddChild("office_specific_parameter");
        parameter.AddAttribute("name", name);
        parameter.AddAttribute("value", value);
    }
}

void TPMSValidateAction::ReadXML(u3::TXMLTag& element)
{
    // Only "yes", in any case, turns the preview on; any other value or a missing attribute means
    // off.
    PdfPreview = u3::SameText(element.AttributeValue("pdf_preview"), "yes");
    ReadOfficeSpecific(element);
}

void TPMSValidateAction::WriteXML(u3::TXMLTag& element) const
{
    WriteOfficeSpecific(element);
    element.AddAttribute("pdf_preview", YesNo(PdfPreview));
}

void TPMSImportAction::ReadXML(u3::TXMLTag& element)
{
    // An unknown or missing import_state name maps to 0, the empty state.
    ImportState = ApplicationStateByName(element.AttributeValue("import_state"));
    Folder = element.ChildValue("folder", {});
    ReadOfficeSpecific(element);
}

void TPMSImportAction::WriteXML(u3::TXMLTag& element) const
{
    element.AddAttribute("import_state", StateName(ImportState));
    element.AddChild("folder").SetValue(Folder);
    WriteOfficeSpecific(element);
}

// Without a "signatories" element the action keeps an empty SignatoriesXML and no facsimile.
void TPMSSignAction::ReadXML(u3::TXMLTag& element)
{
    ApplicationID = ParseApplicationID(element.ChildValue("application_id", {}));
    FinalSignature = u3::SameText(element.AttributeValue("final_signature"), "yes");
    u3::TXMLTag* signatories = element.FindChild("signatories");
    if (!signatories)
        return;
    int count = 0;
    u3::TXMLTag* signatory = FirstChildElement(*signatories, &count);
    // count is tested before signatory is used, so a block with no element children raises error
    // 47 rather than reaching a null pointer; two signatories or a differently named child raise
    // it too.
    if (count != 1 || signatory->Name() != "signatory")
        throw EPMSException(PMSErrorRow(kPMSErrSignatureRecord));
    // Keeps the block's inner XML verbatim, then looks for a facsimile at
    // electronic-signature/basic-signature/fax-image, the path BuildSignatoriesXML writes for
    // stFacsimile.
    SignatoriesXML = signatories->GetInnerXML();
    if (u3::TXMLTag* signature = signatory->FindChild("electronic-signature")) {
        if (u3::TXMLTag* basic = signature->FindChild("basic-signature")) {
            if (u3::TXMLTag* fax = basic->FindChild("fax-image")) {
                FacsimileFileName = fax->AttributeValue("file");
                Facsimile = true;
            }
        }
    }
}

void TPMSSignAction::WriteXML(u3::TXMLTag& element) const
{
    element.AddAttribute("final_signature", YesNo(FinalSignature));
    // The id is written even when it is -1.
    element.AddChild("application_id").SetValue(std::to_string(ApplicationID));
    if (!SignatoriesXML.empty())
        element.SetInnerXML(SignatoriesXML, false);
}

void TPMSSendAction::ReadXML(u3::TXMLTag& element)
{
    ApplicationID = ParseApplicationID(element.ChildValue("application_id", {}));
}

void TPMSSendAction::WriteXML(u3::TXMLTag& element) const
{
    element.AddChild("application_id").SetValue(std::to_string(ApplicationID));
}

// A parsed id other than -1 selects one application, and the folder, procedure and state filters
// are not read at all.
void TPMSFilterAction::ReadXML(u3::TXMLTag& element)
{
    ApplicationID = ParseApplicationID(element.ChildValue("application_id", {}));
    if (ApplicationID != -1)
        return;
    Folder = element.ChildValue("folder", {});
    Procedure = element.ChildValue("procedure", {});
    ApplicationState = 0;
    // The state is named by the first element child, as in
    // <application_state><sent/></application_state>, which gives 4; a missing or empty block
    // leaves 0, meaning no state filter.
    if (u3::TXMLTag* states = element.FindChild("application_state")) {
        if (u3::TXMLTag* state = FirstChildElement(*states)) {
            ApplicationState = ApplicationStateByName(state->Name());
            // A name not in PMSApplicationStates gives 0 and raises error 59 carrying that name.
            if (ApplicationState == 0)
                throw EPMSException::CreateFmt(PMSErrorRow(kPMSErrApplicationState), {state->Name()});
        }
    }
}

void TPMSFilterAction::WriteXML(u3::TXMLTag& element) const
{
    // Mirrors ReadXML: with an id only the id is written; otherwise each filter appears only when
    // set, and the state becomes an empty element named after it.
    if (ApplicationID >= 0) {
        element.AddChild("application_id").SetValue(std::to_string(ApplicationID));
        return;
    }
    if (!Folder.empty())
        element.AddChild("folder").SetValue(Folder);
    if (!Procedure.empty())
        element.AddChild("procedure").SetValue(Procedure);
    if (ApplicationState > 0 && ApplicationState < static_cast<int>(PMSApplicationStates.size()))
        element.AddChild("application_state").AddChild(StateName(ApplicationState));
}

// The action's type indexes PMSOperations, giving the element name of the operation in the
// request; an out-of-range type gives "".
std::string PMSOperationName(const TPMSAction& action)
{
    const int kind = action.GetActionType();
    return kind >= 0 && kind < static_cast<int>(PMSOperations.size()) ? PMSOperations[static_cast<std::size_t>(kind)]
                                                                      : "";
}

// Builds a one-signatory "signatories" document and returns its text; a NameType outside
// PMSNameTypes falls back to 0, "legal".
std::string BuildSignatoriesXML(const TPMSSignatory& signatory)
{
    u3::TXMLSimpleDocument document;
    u3::TXMLTag& root = document.CreateRoot("signatories");
    u3::TXMLTag& entry = root.AddChild("signatory");
    u3::TXMLTag& name = entry.AddChild("name");
    name.SetValue(signatory.Name);
    const int type =
        signatory.NameType >= 0 && signatory.NameType < static_cast<int>(PMSNameTypes.size()) ? signatory.NameType : 0;
    name.AddAttribute("name-type", PMSNameTypes[static_cast<std::size_t>(type)]);
    u3::TXMLTag& signature = entry.AddChild("electronic-signature");
    signature.AddAttribute("date", signatory.Date);
    // For PlaceOfSign "P" and Name "N" the attribute reads " P; Certificado por: N", leading space
    // included.
    signature.AddAttribute("place-signed",
                           PMSFormat(" %0:s; Certificado por: %1:s", {signatory.PlaceOfSign, signatory.Name}));
    u3::TXMLTag& basic = signature.AddChild("basic-signature");
    // A facsimile signatory is written as a fax-image with its file name; any other type as a
    // text-string holding the signature text.
    if (signatory.SignatureType == stFacsimile)
        basic.AddChild("fax-image").AddAttribute("file", signatory.FaxFileName);
    else
        basic.AddChild("text-string").SetValue(signatory.Signature);
    entry.AddChild("signatory-capacity").SetValue(signatory.Capacity);
    return document.SaveToString();
}

// ---- request --------------------------------------------------------------------------

void TPMSInput::Clear()
{
    action_.reset();
    UserName.clear();
    Password.clear();
    Language = multilang::EnglishNumber;
    Mode = 0;
}

void TPMSInput::SetAction(int kind)
{
    // The old action is dropped first, so a kind outside 0 to 6 leaves no action and GetAction
    // then aborts.
    action_.reset();
    switch (kind) {
    case 0: action_ = std::make_unique<TPMSValidateAction>(); break;
    case 1: action_ = std::make_unique<TPMSImportAction>(); break;
    case 2: action_ = std::make_unique<TPMSSignAction>(); break;
    case 3: action_ = std::make_unique<TPMSSendAction>(); break;
    case 4: action_ = std::make_unique<TPMSExportAction>(); break;
    case 5: action_ = std::make_unique<TPMSRemoveAction>(); break;
    case 6: action_ = std::make_unique<TPMSInformationAction>(); break;
    default: break;
    }
}

TPMSAction& TPMSInput::GetAction() const
{
    if (!action_)
        throw u3::EAbort();
    return *action_;
}

// Writes user, Base64 password, mode and language as root attributes and the action, if any, as a
// child named by its operation.
std::string TPMSInput::WriteXML() const
{
    u3::TXMLSimpleDocument document;
    u3::TXMLTag& root = document.CreateRoot("PMS_2_KVT_input");
    root.AddAttribute("user_name", UserName);
    // The gateway compares the engine's code page's bytes. A password it
    // could not carry is refused rather than sent changed.
    bool lost = false;
    const std::string password = Utf8ToWire(Password, lost);
    if (lost)
        throw u3::Exception("The password holds a character that the code page Windows-1252 cannot carry; "
                            "it was not sent.");
    // Base64 encodes the converted code-page bytes; ReadXML undoes the two steps in reverse order.
    root.AddAttribute("password", u3::StringToBase64(password));
    root.AddAttribute("mode", ModeName(Mode));
    root.AddAttribute("language", multilang::LanguageCodeByNumber(Language));
    if (action_) {
        u3::TXMLTag& element = root.AddChild(PMSOperationName(*action_));
        action_->WriteXML(element);
    }
    return document.SaveToString();
}

void TPMSInput::ReadXML(const std::string& text)
{
    // Clear comes first, so nothing from an earlier request survives, even when parsing throws.
    Clear();
    std::unique_ptr<u3::TXMLSimpleDocument> document = u3::TXMLParser(text).Parse();
    u3::TXMLTag* root = document->Root();
    // A wrong or missing root raises error id 63, the row about the request not matching its DTD.
    if (!root || root->Name() != "PMS_2_KVT_input")
        throw EPMSException(PMSErrorRow(63));
    UserName = root->AttributeValue("user_name");
    Password = WireToUtf8(u3::Base64ToString(root->AttributeValue("password")));
    // An unknown mode name falls back to 0, demo.
    Mode = IndexIn(PMSModes, root->AttributeValue("mode"), 0);
    Language = multilang::LanguageNumberByCode(root->AttributeValue("language"));
    // Only the first element child whose name is an operation is read; unrecognized elements
    // before it are skipped, anything after it is ignored, and with none the input has no action.
    for (int i = 0; i < root->ChildCount(); ++i) {
        u3::TXMLBaseTag& node = root->Child(i);
        if (node.GetTagType() != u3::TXMLBaseTag::kTag)
            continue;
        const int kind = IndexIn(PMSOperations, node.Name(), -1);
        if (kind < 0)
            continue;
        // IndexIn on PMSOperations yields 0 to 6, all of which SetAction builds, so action_ is set
        // here.
        SetAction(kind);
        action_->ReadXML(static_cast<u3::TXMLTag&>(node));
        return;
    }
}

// ---- response -------------------------------------------------------------------------

void TPMSReturnValues::Add(int errorID, const std::string& message)
{
    // Entries keep insertion order and duplicates; each becomes one return_value.
    Entries.emplace_back(errorID, message);
}

void TPMSReturnValues::WriteXML(u3::TXMLTag& root) const
{
    // With no entries the response gets no return_values element at all.
    if (Entries.empty())
        return;
    u3::TXMLTag& values = root.AddChild("return_values");
    for (const auto& [id, message] : Entries) {
        u3::TXMLTag& value = values.AddChild("return_value");
        // Messages carry texts from outside, such as file names given on the
        // command line, which are bytes; the document is declared UTF-8.
        std::string text = message;
        u3::MakeValidUtf8(text);
        value.SetValue(text);
        // The id is written as decimal text.
        value.AddAttribute("error_ID", std::to_string(id));
    }
}

namespace {

// Shared by the text and file writers so both emit the same document: UTF-8, a SYSTEM doctype
// naming KVT_2_PMS_response.dtd, and a root whose mode, language and result attributes come before
// the items.
std::unique_ptr<u3::TXMLSimpleDocument> ResponseDocument(const std::vector<const TPMSBaseClass*>& items, int mode,
                                                         int language, bool success)
{
    auto document = std::make_unique<u3::TXMLSimpleDocument>();
    document->SetUTF8(true);
    u3::TXMLDoctypeTag& doctype = document->AddDoctype("KVT_2_PMS_response");
    doctype.SetForm(u3::TXMLDoctypeTag::kSystem);
    doctype.SetSystemId("KVT_2_PMS_response.dtd");
    u3::TXMLTag& root = document->CreateRoot("KVT_2_PMS_response");
    root.AddAttribute("mode", ModeName(mode));
    root.AddAttribute("language", multilang::LanguageCodeByNumber(language));
    root.AddAttribute("result", success ? "success" : "failure");
    // Each item appends its own children to the root in the given order; null entries are skipped.
    for (const TPMSBaseClass* item : items) {
        if (item)
            item->WriteXML(root);
    }
    return document;
}

} // namespace

std::string PMSResponseText(const std::vector<const TPMSBaseClass*>& items, int mode, int language, bool success)
{
    return ResponseDocument(items, mode, language, success)->SaveToString();
}

void WritePMSResponse(const std::vector<const TPMSBaseClass*>& items, int mode, int language,
                      const std::string& fileName, bool success)
{
    ResponseDocument(items, mode, language, success)->SaveToFile(fileName);
}

// The single TPMSReturnValues lives on the stack and is only pointed to during the call; the
// result attribute is "failure".
void WritePMSError(int errorID, const std::string& message, int mode, const std::string& fileName, int language)
{
    TPMSReturnValues values;
    values.Add(errorID, message);
    WritePMSResponse({&values}, mode, language, fileName, false);
}

} // namespace enginelink
