/*
 * Turns a certificate list text into entries of string fields, shows them in a three-column grid
 * and lets the user pick one. ChooseCertificate parses the text so it can return a lone entry's
 * index at once; otherwise it builds a TFormCertificates, whose SetListText hands the text to the
 * TCertificatesList. That list parses the text again and, once attached to the grid, fills the
 * grid's rows from CellText. Each show of the form resets the choice and selects the first row,
 * and Submit Now turns the selected row back into field 0 of its entry.
 */
#include "client/forms/CertificateList.h"

#include "client/road/ClientCore.h"
#include "client/road/Globals.h"
#include "client/forms/OwnFormParts.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/containers/Panel.h"
#include "e3/display/Label.h"
#include "e3/grids/DLDrawGrid.h"
#include "framework/MessagePump.h"
#include "u3/StrLib.h"

#include <charconv>
#include <memory>

namespace client {

namespace {

// Captions are looked up through OwnFormText, with the English text as the default.
std::string Lang(const std::string& key, const std::string& defaultText)
{
    return OwnFormText(key, defaultText);
}

bool ParseInt(const std::string& text, int& value)
{
    // from_chars accepts no leading blanks or plus sign and fails on a value outside int, so
    // callers trim first; with "3a" the 3 is still stored before the end check fails, which is why
    // KeyUsageNames sets bits back to 0.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

} // namespace

std::vector<TCertificateEntry> ParseCertificateList(const std::string& listText)
{
    std::vector<TCertificateEntry> entries;
    const std::string text = u3::Trim(listText);
    if (text.empty())
        return entries;
    // Example: "1||160||S1||I1<|>2||32||S2||I2" gives two entries of four fields each.
    for (const std::string& entry : u3::SplitTokens(text, "<|>"))
        entries.push_back(u3::SplitTokens(entry, "||"));
    return entries;
}

std::string CertificateField(const TCertificateEntry& entry, size_t i)
{
    // Reading fields through here means a short entry never indexes out of range.
    return i < entry.size() ? entry[i] : std::string();
}

int CertificateIndex(const TCertificateEntry& entry)
{
    int value = -1;
    // Example: " 3 " gives 3; "", "x" or "3a" give -1.
    return ParseInt(u3::Trim(CertificateField(entry, 0)), value) ? value : -1;
}

std::string KeyUsageNames(const std::string& keyUsageField)
{
    int bits = 0;
    if (!ParseInt(u3::Trim(keyUsageField), bits))
        bits = 0;
    std::string names;
    const auto add = [&names](const std::string& name) {
        if (!names.empty())
            names += ", ";
        names += name;
    };
    // The order of these tests, not the order of the bits, fixes the order of the names. Example:
    // field "160" holds 0x80 and 0x20 and gives "Digital Signature, Key encipherment" with the
    // default texts; "240" gives all four.
    if (bits & 0x80)
        add("Digital Signature");
    if (bits & 0x20)
        add(Lang("FrmCCert.pas.Message.4", "Key encipherment"));
    if (bits & 0x10)
        add(Lang("FrmCCert.pas.Message.5", "Data encipherment"));
    if (bits & 0x40)
        add(Lang("FrmCCert.pas.Message.6", "Non repudiation"));
    return names;
}

// --- the data list ------------------------------------------------------------------

const fw::TClassInfo& TCertificatesList::StaticClass()
{
    static const fw::TClassInfo info {"TCertificatesList", &e3::TDGDataListClient::StaticClass(), {}};
    return info;
}

TCertificatesList::TCertificatesList(fw::TComponent* owner) : e3::TDGDataListClient(owner) {}

void TCertificatesList::SetListText(const std::string& listText)
{
    // The old entries are replaced at once; without an attached grid only the entries change.
    entries_ = ParseCertificateList(listText);
    if (IsAttached())
        InitGrid();
}

std::string TCertificatesList::CellText(int32_t col, int32_t row) const
{
    // Rows outside the entries, including the single row an empty list leaves, show a blank.
    if (row < 0 || row >= EntryCount())
        return " ";
    const TCertificateEntry& entry = entries_[static_cast<size_t>(row)];
    switch (col) {
    case 0: return KeyUsageNames(CertificateField(entry, 1));
    case 1: return CertificateField(entry, 2);
    case 2: return CertificateField(entry, 3);
    default: return " ";
    }
}

bool TCertificatesList::PlainCellText(int32_t col, int32_t row, std::string& text) const
{
    // Outside the entries it answers false and leaves text untouched.
    if (row < 0 || row >= EntryCount())
        return false;
    text = CellText(col, row);
    return true;
}

void TCertificatesList::InitGrid()
{
    // Only a Te3_CustomDLDrawGrid is set up; with any other grid, or none, nothing changes.
    auto* grid = dynamic_cast<e3::Te3CustomDLDrawGrid*>(GetDrawGrid());
    if (!grid)
        return;
    constexpr int32_t columns = 3;
    grid->SetColCount(columns);
    grid->SetFixedCols(0);
    grid->SetTitleVisible(true);
    const struct {
        const char* key;
        const char* caption;
        int32_t width;
    } titles[columns] = {{"FrmCCert.pas.Message.1", "Key Usage", 3},
                         {"FrmCCert.pas.Message.2", "Subject", 5},
                         {"FrmCCert.pas.Message.3", "Issuer", 5}};
    for (int32_t c = 0; c < columns; ++c) {
        e3::TDLColumn* column = grid->GetColumns()->GetColumn(c);
        column->GetTitle()->SetCaption(Lang(titles[c].key, titles[c].caption));
        // A long name is shortened with "..." rather than wrapped.
        column->SetWordWrap(false);
        grid->SetColWidths(c, titles[c].width);
    }
    // The widths 3, 5 and 5 are kept as the saved widths and then scaled to the grid's width.
    grid->SaveColumnWidths();
    grid->ScaleColumns();
    SetEmptyGrid(entries_.empty());
    // At least one row remains even with no entries, and SetEmptyGrid above marks the grid as
    // holding no data.
    grid->Set_RowCount(std::max<int32_t>(EntryCount(), 1));
    ActRefreshData("0<|>-1"); // rows of an earlier list go
    // Grid row r gets the three CellText values of entry r, computed now; the rows change again
    // only when InitGrid runs again.
    for (int32_t r = 0; r < EntryCount(); ++r) {
        e3::TDLRow cells;
        for (int32_t c = 0; c < columns; ++c)
            cells.push_back(CellText(c, r));
        StoreRow(r, std::move(cells));
    }
    grid->Invalidate();
}

// --- the form -----------------------------------------------------------------------

const fw::TClassInfo& TFormCertificates::StaticClass()
{
    static const fw::TClassInfo info {"TFormCertificates", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TFormCertificates::TFormCertificates(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    SetName("ClientFormCertificates");
    SetCaption("User Certificate Selection");
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poScreenCenter);
    SetStaysOverWorkingForm(true);
    SetClientWidth(560);
    SetClientHeight(260);
    // The top panel is aligned to the top and the button panel to the bottom; the grid, added last
    // with alClient, fills the space between them.
    pnlTop = MakeFormPart<e3::Te3_Panel>(
        this, this, "pnlTop", {{"Align", "alTop"}, {"Height", "44"}, {"Caption", ""}, {"BevelOuter", "bvNone"}});
    lblChoose = MakeFormPart<e3::Te3_Label>(
        this, pnlTop, "lblChoose",
        {{"Left", "8"},
         {"Top", "6"},
         {"Width", "544"},
         {"Height", "32"},
         {"WordWrap", "1"},
         {"Caption",
          "Please choose a certificate from the list below. It will be used to establish a secure "
          "session and send the aplication. Press [Submit Now] to proceed."}});
    pnlButtons = MakeFormPart<e3::Te3_Panel>(
        this, this, "pnlButtons", {{"Align", "alBottom"}, {"Height", "34"}, {"Caption", ""}, {"BevelOuter", "bvNone"}});
    btnSubmit = MakeFormPart<e3::Te3_SpeedButton>(
        this, pnlButtons, "btnSubmit",
        {{"Left", "372"}, {"Top", "6"}, {"Width", "90"}, {"Height", "22"}, {"Caption", "Submit Now"}});
    btnCancel = MakeFormPart<e3::Te3_SpeedButton>(
        this, pnlButtons, "btnCancel",
        {{"Left", "466"}, {"Top", "6"}, {"Width", "86"}, {"Height", "22"}, {"Caption", "Cancel"}});
    grdCertificates = MakeFormPart<e3::Te3_DLDrawGrid>(this, this, "grdCertificates", {{"Align", "alClient"}});
    grdCertificates->SetScaleCol(true);
    // Whole rows are selected and columns cannot be moved, so Get_Row alone identifies the chosen
    // certificate.
    grdCertificates->SetOptions((grdCertificates->GetOptions() | e3::GridOption(e3::goRowSelect)) &
                                ~e3::GridOption(e3::goColMoving));
    grdCertificates->SetRowSelect(true);
    grdCertificates->SetColMoving(false);
    // The data list is created with the form as its owner and deleted in the destructor.
    certificates = new TCertificatesList(this);
    certificates->SetName("dlCertificates");
    grdCertificates->SetDataList(certificates);
    OnShow = [this](fw::TObject* s) { FormShow(s); };
    btnSubmit->OnClick = [this](fw::TObject* s) { btnSubmitClick(s); };
    btnCancel->OnClick = [this](fw::TObject* s) { btnCancelClick(s); };
    // The form registers itself under its name when a client core exists, then reports OnCreate.
    if (TClientCore* c = ClientCore())
        c->AddForm(GetName(), this);
    SendOwnFormEvent(this, "OnCreate");
}

TFormCertificates::~TFormCertificates()
{
    // The grid lets go of its data list before either goes.
    grdCertificates->SetDataList(nullptr);
    delete certificates;
    certificates = nullptr;
}

void TFormCertificates::FormShow(fw::TObject*)
{
    // Reset on each show so that a form shown again does not return an earlier choice; the first
    // row is selected, so Submit Now without a click picks the first entry.
    chosenIndex_ = -1;
    grdCertificates->ScaleColumns();
    if (certificates->EntryCount() > 0)
        grdCertificates->Set_Row(0);
    SendOwnFormEvent(this, "OnShow");
}

void TFormCertificates::btnSubmitClick(fw::TObject*)
{
    const int32_t row = grdCertificates->Get_Row();
    const auto& entries = certificates->Entries();
    // A row outside the entries still closes the form with OK, but the choice is -1.
    chosenIndex_ =
        row >= 0 && row < certificates->EntryCount() ? CertificateIndex(entries[static_cast<size_t>(row)]) : -1;
    SetModalResult(fw::mrOk);
}

void TFormCertificates::btnCancelClick(fw::TObject*)
{
    SetModalResult(fw::mrCancel);
}

int ChooseCertificate(const std::string& listText)
{
    const std::vector<TCertificateEntry> entries = ParseCertificateList(listText);
    // A single entry is returned without a form; an empty list still shows the form, whose Submit
    // Now can then only give -1.
    if (entries.size() == 1)
        return CertificateIndex(entries.front());
    auto form = std::make_unique<TFormCertificates>(nullptr);
    form->SetListText(listText);
    // ChosenIndex is read before the form is destroyed, and the message queue is drained only
    // after the form is gone.
    const int index = form->ShowModal() == fw::mrOk ? form->ChosenIndex() : -1;
    form.reset();
    fw::DrainMessageQueue();
    return index;
}

} // namespace client
