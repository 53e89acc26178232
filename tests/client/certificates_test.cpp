// The certificate list text, the certificate chooser and the PIN and password form.
#include "ClientFixture.h"
#include "client/forms/CertificateList.h"
#include "client/forms/FrmPin.h"
#include "client/forms/MessageDialog.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "e3/edits/UnicodeEdit.h"
#include "e3/grids/DLDrawGrid.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdio>
#include <functional>

namespace {

TEST(CertificateList, EntriesFieldsAndIndexes)
{
    // Entries are split on "<|>" and fields on "||", with the surrounding blanks and line break
    // trimmed. The first field is the index, so "x" gives -1, and a field past the end reads as
    // empty.
    const auto entries =
        client::ParseCertificateList("  1||128||CN=Alice||CN=CA||extra<|>x||64||CN=Bob<|>12||0||CN=Carol||CN=CA \r\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(client::CertificateField(entries[0], 2), "CN=Alice");
    EXPECT_EQ(client::CertificateField(entries[0], 4), "extra");
    EXPECT_EQ(client::CertificateField(entries[1], 3), ""); // missing field
    EXPECT_EQ(client::CertificateField(entries[2], 3), "CN=CA");
    EXPECT_EQ(client::CertificateIndex(entries[0]), 1);
    EXPECT_EQ(client::CertificateIndex(entries[1]), -1);
    EXPECT_EQ(client::CertificateIndex(entries[2]), 12);
    // A list of only blanks and a line break yields no entries.
    EXPECT_TRUE(client::ParseCertificateList(" \r\n").empty());
    // A text without "<|>" is one entry.
    EXPECT_EQ(client::ParseCertificateList("7||128||CN=Only||CN=CA").size(), 1u);
}

TEST(CertificateList, KeyUsageNames)
{
    // By these cases, 128 is Digital Signature, 32 Key encipherment, 16 Data encipherment and 64
    // Non repudiation, listed in that order. So 240 = 128 + 64 + 32 + 16 names all four, while 386
    // = 256 + 128 + 2 names only the 128 bit. An empty or non-numeric field gives no names.
    const struct {
        std::string field, names;
    } cases[] = {
        {"240", "Digital Signature, Key encipherment, Data encipherment, Non repudiation"},
        {"64", "Non repudiation"},
        {"160", "Digital Signature, Key encipherment"},
        {"0", ""},
        {"", ""},
        {"sign", ""},
        {"386", "Digital Signature"}, // bits above the first byte are not key usages shown here
    };
    for (const auto& c : cases)
        EXPECT_EQ(client::KeyUsageNames(c.field), c.names) << c.field;
}

// Answers every message dialog with its first button and records its text.
class Messages final : public client::MessageDialogSeam {
public:
    // Installs itself as the message seam for its lifetime, so dialogs in these tests never block.
    Messages() { client::SetMessageDialogSeam(this); }
    ~Messages() override { client::SetMessageDialogSeam(nullptr); }
    void Run(client::TMessageForm& form) override
    {
        // Counts the PIN forms still showing when a message appears, to check that the PIN form
        // steps aside first.
        texts.push_back(form.MessageLabel()->GetText());
        for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
            if (dynamic_cast<client::TFormPin*>(f) && f->IsShowing())
                ++pinFormsShowing;
        // Clicking the first button ends the dialog.
        form.Buttons().at(0)->Click();
    }
    void Beep() override {}
    std::vector<std::string> texts;
    int pinFormsShowing = 0; // PIN forms in sight while a message was up
};

// A key file protected by "secret"; valid now or expired since yesterday.
std::string MakeKeyFile(const e3test::TempDir& dir, const std::string& name, bool expired)
{
    // A fresh 2048-bit RSA key; the certificate is self-signed below, so it needs no other issuer.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    // A valid certificate runs from an hour ago to 30 days ahead; an expired one runs from 30 days
    // ago to one day (86400 seconds) ago.
    X509_gmtime_adj(X509_getm_notBefore(cert), expired ? -30L * 86400 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), expired ? -86400 : 30L * 86400);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Signer"), -1, -1,
                               0);
    X509_set_issuer_name(cert, subject);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    // Bundles key and certificate under the password "secret", which the tests type as the right
    // one.
    PKCS12* p12 = PKCS12_create("secret", "key", key, cert, nullptr, 0, 0, 0, 0, 0);
    const std::string path = dir.str() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // Written in binary DER form; the returned path is what the PIN form gets as its key file.
    i2d_PKCS12_fp(f, p12);
    std::fclose(f);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(key);
    return path;
}

TEST(FormPin, PasswordModeTriesThePasswordOnTheKeyFile)
{
    e3test::TempDir dir;
    const std::string good = MakeKeyFile(dir, "good.p12", false);
    const std::string old = MakeKeyFile(dir, "old.p12", true);
    Messages messages;

    client::TFormPin form(nullptr);
    form.Mode = client::TFormPin::pmPassword;
    form.KeyFileName = good;
    // FormShow is called directly, so the caption and labels are filled without showing the form.
    form.FormShow(&form);
    EXPECT_EQ(form.GetCaption(), "Please enter password");
    EXPECT_EQ(form.lblEnter->GetText(), "Enter password for: good.p12");
    EXPECT_EQ(form.lblInfo->GetText(),
              "Ready to sign data using your password.\r\n\r\nIt will be used to establish a "
              "secure session with the server and to submit the application.");
    EXPECT_EQ(form.edtPin->GetPasswordChar(), "*");

    // A wrong password keeps the form for another try.
    form.edtPin->SetText("wrong");
    // A wrong password shows one message and leaves the modal result at mrNone.
    form.btnOkClick(form.btnOk);
    EXPECT_EQ(messages.texts, (std::vector<std::string> {"Incorrect password entered"}));
    EXPECT_EQ(form.GetModalResult(), fw::mrNone);
    form.edtPin->SetText("secret");
    uint16_t enter = 13;
    // Key 13 (Enter) acts as OK: with the right password the form closes with mrOk and adds no
    // message.
    form.FormKeyDown(enter, 0);
    EXPECT_EQ(form.GetModalResult(), fw::mrOk);
    EXPECT_EQ(messages.texts.size(), 1u);

    // An expired certificate closes the form with Cancel.
    client::TFormPin expired(nullptr);
    expired.Mode = client::TFormPin::pmPassword;
    expired.KeyFileName = old;
    expired.edtPin->SetText("secret");
    // With the right password but an expired certificate, the message says so and the form
    // cancels.
    expired.btnOkClick(expired.btnOk);
    EXPECT_EQ(messages.texts.back(), "Your certificate has expired");
    EXPECT_EQ(expired.GetModalResult(), fw::mrCancel);
}

TEST(FormPin, PinModeAsksAndAnswers)
{
    Messages messages;
    // The form runs modally; the test types and presses what a user would.
    const auto answer = [](const std::string& typed, uint16_t key) {
        QTimer::singleShot(0, [typed, key] {
            for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
                if (auto* pin = dynamic_cast<client::TFormPin*>(f)) {
                    EXPECT_EQ(pin->GetName(), "ClientFormPin");
                    if (pin->Mode == client::TFormPin::pmPin) {
                        EXPECT_EQ(pin->GetCaption(), "Please enter PIN");
                        // In PIN mode the info text starts with two line breaks, followed by the
                        // session sentence when nothing hides it.
                        EXPECT_EQ(pin->lblInfo->GetText().substr(0, 6), "\r\n\r\nIt");
                    }
                    pin->edtPin->SetText(typed);
                    uint16_t k = key;
                    pin->FormKeyDown(k, 0);
                }
        });
    };
    bool entered = false;
    std::string pin = "old";
    answer("1234", 13);
    EXPECT_TRUE(client::AskTokenPin(3, entered, pin));
    EXPECT_TRUE(entered);
    EXPECT_EQ(pin, "1234");

    // Key 27 (Escape) cancels: the call returns false, entered is false and pin keeps the previous
    // answer.
    answer("9999", 27);
    EXPECT_FALSE(client::AskTokenPin(3, entered, pin));
    EXPECT_FALSE(entered);
    EXPECT_EQ(pin, "1234");
    EXPECT_TRUE(messages.texts.empty()); // a PIN is not checked here

    // The password form gives the typed password only when it opens the key
    // file; after a wrong one it steps aside for the message, then comes back.
    e3test::TempDir dir;
    const std::string good = MakeKeyFile(dir, "good.p12", false);
    std::string password = "engine's";
    // First a wrong password is entered with Enter, after which the form must still be showing for
    // another try; then a second timer answers with the right one.
    QTimer::singleShot(0, [&answer] {
        for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
            if (auto* pin = dynamic_cast<client::TFormPin*>(f)) {
                pin->edtPin->SetText("wrong");
                uint16_t k = 13;
                pin->FormKeyDown(k, 0);
                EXPECT_TRUE(pin->IsShowing());
            }
        answer("secret", 13);
    });
    EXPECT_TRUE(client::AskKeyFilePassword(good, password, entered));
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(messages.texts, (std::vector<std::string> {"Incorrect password entered"}));
    // The form was hidden while the wrong-password message was up.
    EXPECT_EQ(messages.pinFormsShowing, 0);
    messages.texts.clear();
    answer("secret", 27);
    // Cancelling must leave the caller's password as it was before the call.
    password = "engine's";
    EXPECT_FALSE(client::AskKeyFilePassword(good, password, entered));
    EXPECT_FALSE(entered);
    EXPECT_EQ(password, "engine's");
    // No form is left behind.
    for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
        EXPECT_EQ(dynamic_cast<client::TFormPin*>(f), nullptr);
}

// --- the certificate chooser ----------------------------------------------------------

const std::string kThree = "4||192||CN=Alice,O=Firma||CN=CA One<|>"
                           "9||32||CN=Bob||CN=CA Two||more<|>"
                           "x||16||CN=Nobody||CN=CA Three";

client::TFormCertificates* OpenChooser()
{
    // Returns the first chooser among all live forms, or null when none exists.
    for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
        if (auto* form = dynamic_cast<client::TFormCertificates*>(f))
            return form;
    return nullptr;
}

// Once the chooser runs modally, looks at it and answers it as a user would;
// counts the choosers it met, so that a chooser that should not appear shows.
struct ChooserAnswer {
    // The timer captures this, so the object must live until the event loop has run the callback.
    // The tests keep it in scope across the call under test.
    explicit ChooserAnswer(std::function<void(client::TFormCertificates&)> answer)
    {
        QTimer::singleShot(0, [this, answer] {
            // If no chooser is open when the timer fires, no answer is given and seen stays 0.
            if (client::TFormCertificates* form = OpenChooser()) {
                ++seen;
                answer(*form);
            }
        });
    }
    int seen = 0;
};

TEST(CertificatesList, FeedsTheGridWithTitlesUsagesAndNamesScaledThreeToFiveToFive)
{
    client::TFormCertificates form(nullptr);
    form.SetClientWidth(650);
    form.SetListText(kThree);
    e3::Te3_DLDrawGrid& grid = *form.grdCertificates;
    // The grid shows the form's certificate list object directly.
    ASSERT_EQ(grid.GetDataList(), form.certificates);
    EXPECT_EQ(form.GetName(), "ClientFormCertificates");
    EXPECT_EQ(form.GetCaption(), "User Certificate Selection");
    // Three columns with a title row and whole-row selection, with column moving off.
    EXPECT_EQ(grid.GetColCount(), 3);
    EXPECT_TRUE(grid.GetTitleVisible());
    EXPECT_EQ(grid.Get_RowCount(), 3);
    EXPECT_FALSE(form.certificates->GetEmptyGrid());
    EXPECT_TRUE(grid.HasOption(e3::goRowSelect));
    EXPECT_FALSE(grid.HasOption(e3::goColMoving));
    const char* titles[] = {"Key Usage", "Subject", "Issuer"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid.GetColumns()->GetColumn(c)->GetTitle()->GetCaption(), titles[c]);

    // What each cell shows, read back through the grid.
    const std::vector<std::vector<std::string>> cells {
        {"Digital Signature, Non repudiation", "CN=Alice,O=Firma", "CN=CA One"},
        {"Key encipherment", "CN=Bob", "CN=CA Two"},
        {"Data encipherment", "CN=Nobody", "CN=CA Three"},
    };
    // Data rows start at grid row 1, below the title row. The entry with 192 shows bits 128 and 64
    // as Digital Signature and Non repudiation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            std::string extra, text;
            grid.CellTextAt(c, r + 1, extra, text);
            EXPECT_EQ(text, cells[r][c]) << r << "," << c;
        }
    // Cells outside the list's columns or rows read as a single space.
    EXPECT_EQ(form.certificates->CellText(3, 0), " ");
    EXPECT_EQ(form.certificates->CellText(0, 3), " ");

    // The columns share the grid's width 3 : 5 : 5.
    form.FormShow(&form);
    // With the form 650 wide, the three columns split the grid's client width about 3 : 5 : 5 and
    // use all of it but a few pixels.
    const double w0 = grid.ColWidths(0), w1 = grid.ColWidths(1), w2 = grid.ColWidths(2);
    ASSERT_GT(w0, 50);
    EXPECT_NEAR(w1 / w0, 5.0 / 3.0, 0.05);
    EXPECT_NEAR(w2, w1, 2);
    EXPECT_LE(w0 + w1 + w2, grid.ClientWidth());
    EXPECT_GE(w0 + w1 + w2 + 3, grid.ClientWidth() - 3);
    EXPECT_EQ(grid.Get_Row(), 0); // the first entry is selected on showing

    // A shorter list replaces the rows; an empty one marks the grid empty.
    form.SetListText("5||128||CN=Carol||CN=CA Four");
    EXPECT_EQ(grid.Get_RowCount(), 1);
    EXPECT_EQ(form.certificates->Cache().Count(), 1u);
    std::string extra, text;
    grid.CellTextAt(1, 1, extra, text);
    EXPECT_EQ(text, "CN=Carol");
    // A list of only blanks marks the grid empty and leaves no entries.
    form.SetListText("  ");
    EXPECT_TRUE(form.certificates->GetEmptyGrid());
    EXPECT_EQ(form.certificates->EntryCount(), 0);
}

TEST(CertificatesList, NamesAreDrawnAsTheyAreWhateverTheyHold)
{
    // "^^" separates the parts of an engine's grid cell (text, span, font
    // colour, background); in a subject or issuer it is just text.
    client::TFormCertificates form(nullptr);
    form.SetClientWidth(650);
    // The second entry's subject and issuer contain "^^" parts that a grid cell would otherwise
    // take as span and colours.
    form.SetListText("1||128||CN=Plain||CN=CA<|>2||128||CN=Red^^1^^255||CN=CA^^1^^255^^65280");
    e3::Te3_DLDrawGrid& grid = *form.grdCertificates;
    form.FormShow(&form); // selects the first entry; the second stays unselected
    std::string extra, text;
    grid.CellTextAt(1, 2, extra, text);
    EXPECT_EQ(text, "CN=Red^^1^^255");
    grid.CellTextAt(2, 2, extra, text);
    EXPECT_EQ(text, "CN=CA^^1^^255^^65280");

    // The viewport is rendered into a white image at least as large as the grid's client area.
    QImage image(grid.Viewport()->size().expandedTo(QSize(grid.ClientWidth(), grid.ClientHeight())),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    grid.Viewport()->render(&image);
    int coloured = 0, inked = 0;
    for (int c = 1; c < 3; ++c) {
        const QRect cell = grid.CellRect(c, 2).intersected(image.rect());
        ASSERT_FALSE(cell.isEmpty()) << c;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Strongly saturated pixels would be coloured text or background; dark pixels are
                // text drawn in the grid's default colour.
                coloured += p.saturation() > 150; // red text or a green ground
                inked += p.lightness() < 100;
            }
    }
    EXPECT_EQ(coloured, 0);
    EXPECT_GT(inked, 0); // the names are there, in the grid's own colour
}

TEST(ChooseCertificate, OneEntryIsTakenWithoutAsking)
{
    const struct {
        std::string list;
        int index;
    } cases[] = {{"7||128||CN=Only||CN=CA", 7}, {" x||128||CN=Only||CN=CA \r\n", -1}};
    for (const auto& c : cases) {
        // This answer would cancel a chooser if one appeared, and seen must stay 0.
        ChooserAnswer answer([](client::TFormCertificates& form) { form.btnCancelClick(form.btnCancel); });
        EXPECT_EQ(client::ChooseCertificate(c.list), c.index) << c.list;
        // Runs the pending timer while the answer still exists, so its callback finds no chooser.
        QCoreApplication::processEvents();
        EXPECT_EQ(answer.seen, 0);
    }
}

TEST(ChooseCertificate, TheUsersChoiceOfSeveral)
{
    const struct {
        const char* what;
        int row; // the row selected before the button; -1 leaves the first
        bool submit;
        int index;
    } cases[] = {
        {"first row as shown", -1, true, 4},
        {"second row", 1, true, 9},
        {"a row whose index is no number", 2, true, -1},
        {"cancelled", 1, false, -1},
    };
    // In each case the chooser must appear exactly once, give the chosen entry's index (4, 9, or
    // -1 for "x") and be freed when ChooseCertificate returns. Cancelling gives -1.
    for (const auto& c : cases) {
        ChooserAnswer answer([&c](client::TFormCertificates& form) {
            if (c.row >= 0)
                form.grdCertificates->Set_Row(c.row);
            if (c.submit)
                form.btnSubmitClick(form.btnSubmit);
            else
                form.btnCancelClick(form.btnCancel);
        });
        EXPECT_EQ(client::ChooseCertificate(kThree), c.index) << c.what;
        EXPECT_EQ(answer.seen, 1) << c.what;
        EXPECT_EQ(OpenChooser(), nullptr) << c.what; // freed
    }
}

class OwnFormsListed : public e3test::ClientFixture {};

TEST_F(OwnFormsListed, ChooserAndPinFormAreInTheClientsFormsWhileTheyExist)
{
    const auto listed = [this](const std::string& name) { return theClient->Forms().Find(name) != nullptr; };
    {
        client::TFormCertificates chooser(nullptr);
        client::TFormPin pin(nullptr);
        // Constructing each form adds it to the client's form list under its fixed name, and
        // leaving this scope removes it.
        EXPECT_EQ(theClient->Forms().Find("ClientFormCertificates"), &chooser);
        EXPECT_EQ(theClient->Forms().Find("ClientFormPin"), &pin);
    }
    EXPECT_FALSE(listed("ClientFormCertificates"));
    EXPECT_FALSE(listed("ClientFormPin"));
}

// Signing sets up no session and submits nothing, so its question leaves out
// what the submission's question says about both.
TEST(FormPin, OnlyTheSubmissionsPasswordQuestionCarriesTheInformationText)
{
    e3test::TempDir dir;
    const std::string good = MakeKeyFile(dir, "good.p12", false);
    const struct {
        const char* caller;
        bool (*ask)(const std::string&, std::string&, bool&);
        std::string info;
    } cases[] = {
        {"submission", client::AskKeyFilePassword,
         "Ready to sign data using your password.\r\n\r\nIt will be used to establish a secure session with the "
         "server and to submit the application."},
        {"signing", client::AskKeyFilePasswordToSign, "Ready to sign data using your password.\r\n\r\n"},
    };
    // Both ask functions show the same prompt for the key file; only the submission's carries the
    // session and submit sentence.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        std::vector<std::string> shown;
        // Records the info text and answers with the right password, so the ask returns true.
        QTimer::singleShot(0, [&shown] {
            for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
                if (auto* pin = dynamic_cast<client::TFormPin*>(f)) {
                    shown.push_back(pin->lblInfo->GetText());
                    EXPECT_EQ(pin->lblEnter->GetText(), "Enter password for: good.p12");
                    pin->edtPin->SetText("secret");
                    uint16_t k = 13;
                    pin->FormKeyDown(k, 0);
                }
        });
        std::string password;
        bool entered = false;
        // entered reports that the user confirmed, and the password comes back only because it
        // opened the key file.
        EXPECT_TRUE(c.ask(good, password, entered));
        EXPECT_TRUE(entered);
        EXPECT_EQ(password, "secret");
        EXPECT_EQ(shown, std::vector<std::string>({c.info}));
    }
}

TEST(FormPin, EitherDisplayFlagLeavesOutTheInformationText)
{
    const struct {
        client::TFormPin::TPinMode mode;
        bool session, submit;
        std::string info;
    } cases[] = {
        {client::TFormPin::pmPin, true, false, "\r\n\r\n"},
        {client::TFormPin::pmPin, false, true, "\r\n\r\n"},
        {client::TFormPin::pmPassword, true, true, "Ready to sign data using your password.\r\n\r\n"},
        {client::TFormPin::pmPin, false, false,
         "\r\n\r\nIt will be used to establish a secure session with the server and to submit the application."},
    };
    // Either Hide flag drops the whole session and submit sentence. Password mode puts its Ready
    // line before the two line breaks, while PIN mode has none.
    for (const auto& c : cases) {
        client::TFormPin form(nullptr);
        form.Mode = c.mode;
        form.HideSessionInfo = c.session;
        form.HideSubmitInfo = c.submit;
        form.FormShow(&form);
        EXPECT_EQ(form.lblInfo->GetText(), c.info);
    }
}

} // namespace
