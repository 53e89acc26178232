/*
 * Tests the server-address dialog TFormIP. It offers a CORBA or SOAP transport with a host and
 * port, reads and writes front.ini next to an overridden executable name, and sets the client
 * globals OrbBindAddr, ServerHost, ServerPort and Reconnect. FormShow fills the fields from the
 * file; Ok stores and closes with mrOk, while Connect stores and asks for another pass. Further
 * tests cover TFormSplash's picture per language, its geometry, and dialog texts taken from a
 * local dictionary, including frames that start a key path of their own.
 */
#include "client/forms/FrmIP.h"
#include "e3/edits/Edit.h"
#include "e3/containers/Panel.h"
#include "e3/display/Image.h"
#include "e3/buttons/RadioButton.h"
#include "e3/buttons/SpeedButton.h"
#include "multilang/LanguageTable.h"
#include "support/ProcessHooksGuard.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "u3/Files.h"
#include "u3/IniFile.h"

#include <QTest>
#include <QTimer>
#include <QSet>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class FormIPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The executable name points into the temp folder, so front.ini is read and written there
        // only.
        u3::SetExeNameOverride(dir.str() + "/front");
        // Reconnect is a process-wide value that the tests check, so it is reset before each one.
        client::Reconnect = false;
        form = multilang::TMLForm::Create<client::TFormIP>(nullptr);
    }
    void TearDown() override { delete form; }
    // A fresh file object is opened for each read, so it sees what the dialog wrote; "(missing)"
    // marks an absent key.
    std::string Ini(const char* section, const char* key)
    {
        return u3::IniFile(dir.str() + "/front.ini").ReadString(section, key, "(missing)");
    }

    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
    client::TFormIP* form = nullptr;
};

TEST_F(FormIPTest, WithoutIniFileTheDefaultsShow)
{
    // With no front.ini, CORBA is chosen with localhost and port 11000.
    form->FormShow(form);
    EXPECT_TRUE(form->rbtnCorba->GetChecked());
    EXPECT_FALSE(form->rbtnSoap->GetChecked());
    EXPECT_EQ(form->edtIPAddress->GetText(), "localhost");
    EXPECT_EQ(form->edtIPPort->GetText(), "11000");
    form->rbtnSoap->SetChecked(true);
    // The click handler is called by hand; choosing SOAP replaces CORBA's port 11000 with 21000.
    form->rbtnSoapClick(form->rbtnSoap);
    EXPECT_EQ(form->edtIPPort->GetText(), "21000");
}

TEST_F(FormIPTest, OkStoresTheAddressOfTheChosenTransportOnly)
{
    u3::IniFile(dir.str() + "/front.ini").WriteString("CORBA", "ORBBINDADDR", "inet:corbahost:11111");
    form->FormShow(form);
    form->rbtnSoap->SetChecked(true);
    form->edtIPAddress->SetText("10.0.0.5");
    form->edtIPPort->SetText("21000");
    form->spbOkClick(form->spbOk);
    // Only the SOAP section gets the address. The CORBA entry written before keeps its own host,
    // and Common.CORBA is set to "0".
    EXPECT_EQ(Ini("SOAP", "ORBBINDADDR"), "inet:10.0.0.5:21000");
    EXPECT_EQ(Ini("Common", "CORBA"), "0");
    // With no Web port in the file, "88" is written, and the Web IP follows the typed host.
    EXPECT_EQ(Ini("Web", "Port"), "88");
    EXPECT_EQ(Ini("Web", "IP"), "10.0.0.5");
    EXPECT_EQ(Ini("CORBA", "ORBBINDADDR"), "inet:corbahost:11111");
    EXPECT_EQ(client::OrbBindAddr, "inet:10.0.0.5:21000");
    EXPECT_EQ(client::ServerHost, "10.0.0.5");
    EXPECT_EQ(client::ServerPort, "21000");
    EXPECT_FALSE(client::Reconnect);
    EXPECT_EQ(form->GetModalResult(), fw::mrOk);
}

TEST_F(FormIPTest, ConnectStoresAndAsksForAnotherPass)
{
    form->FormShow(form);
    form->spbConnectClick(form->spbConnect);
    // Connect stores the CORBA defaults the dialog showed and sets Reconnect, which Ok leaves
    // false.
    EXPECT_EQ(Ini("CORBA", "ORBBINDADDR"), "inet:localhost:11000");
    EXPECT_EQ(Ini("Common", "CORBA"), "1");
    EXPECT_TRUE(client::Reconnect);
}

TEST_F(FormIPTest, AnAddressWithoutPortChangesOnlyTheHost)
{
    u3::IniFile ini(dir.str() + "/front.ini");
    ini.WriteString("Common", "CORBA", "1");
    ini.WriteString("Web", "Port", "8080");
    // The port is set before FormShow. An address with no port must leave it at 999 rather than
    // replace it.
    form->edtIPPort->SetText("999");
    ini.WriteString("CORBA", "ORBBINDADDR", "inet:myhost");
    form->FormShow(form);
    EXPECT_EQ(form->edtIPAddress->GetText(), "myhost");
    EXPECT_EQ(form->edtIPPort->GetText(), "999");
    form->spbOkClick(form->spbOk);
    // The Web port already in the file, 8080, is kept.
    EXPECT_EQ(Ini("Web", "Port"), "8080");
}

TEST_F(FormIPTest, ThePortTakesDigitsOnly)
{
    form->FormShow(form);
    form->edtIPPort->SetText("");
    // Only digits get through and the field takes five of them, so "-1a2.3456789" leaves "12345".
    QTest::keyClicks(form->edtIPPort->Widget(), "-1a2.3456789");
    EXPECT_EQ(form->edtIPPort->GetText(), "12345");
}

TEST_F(FormIPTest, APortThatIsNoPortNumberIsRefusedAndNothingIsStored)
{
    e3test::RecordingUserMessages messages;
    form->FormShow(form);
    // SetText bypasses the key filter. This lets out-of-range, negative, zero, empty and mixed
    // values all reach the check done by Ok and Connect.
    for (const char* port : {"70000", "65536", "-1234", "0", "", "12a"}) {
        SCOPED_TRACE(port);
        messages.plain.clear();
        // The modal result is reset each time, so an accepted Ok would show as mrOk here.
        form->SetModalResult(fw::mrNone);
        form->edtIPPort->SetText(port);
        form->spbOkClick(form->spbOk);
        form->spbConnectClick(form->spbConnect);
        EXPECT_EQ(messages.plain,
                  (std::vector<std::string> {"The port must be a number from 1 to 65535.",
                                             "The port must be a number from 1 to 65535."}));
        EXPECT_EQ(form->GetModalResult(), fw::mrNone);
        EXPECT_EQ(Ini("CORBA", "ORBBINDADDR"), "(missing)");
        EXPECT_FALSE(client::Reconnect);
    }
    // 65535 is the largest port accepted and is stored at once.
    form->edtIPPort->SetText("65535");
    form->spbOkClick(form->spbOk);
    EXPECT_EQ(Ini("CORBA", "ORBBINDADDR"), "inet:localhost:65535");
}

TEST_F(FormIPTest, AnIniFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    e3test::RecordingUserMessages messages;
    // A folder where the file should be: no write can succeed, not even as root.
    std::filesystem::create_directory(dir.path() / "front.ini");
    client::OrbBindAddr.clear();
    form->FormShow(form);
    form->edtIPPort->SetText("11000");
    form->spbConnectClick(form->spbConnect);
    form->spbOkClick(form->spbOk);
    const std::string text = "Unable to write to " + dir.str() + "/front.ini";
    // Connect and Ok each report the failure once, and neither closes the dialog nor changes the
    // globals.
    EXPECT_EQ(messages.plain, (std::vector<std::string> {text, text}));
    EXPECT_EQ(form->GetModalResult(), fw::mrNone);
    EXPECT_FALSE(client::Reconnect);
    EXPECT_EQ(client::OrbBindAddr, "");
}

TEST_F(FormIPTest, ShownModallyTheButtonsCloseIt)
{
    // ShowModal runs its own loop, so the clicks are queued on a timer that fires inside it.
    QTimer::singleShot(20, [this] { QTest::mouseClick(form->spbCancel->Widget(), Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), fw::mrCancel);
    EXPECT_EQ(Ini("Common", "CORBA"), "(missing)");

    // Shown again: the user picks SOAP, types a host and presses Ok.
    QTimer::singleShot(20, [this] {
        // Clicking SOAP runs its handler, which sets the port to 21000 before the host is typed.
        QTest::mouseClick(form->rbtnSoap->Widget(), Qt::LeftButton);
        form->edtIPAddress->SetText("");
        QTest::keyClicks(form->edtIPAddress->Widget(), "server.example");
        QTest::mouseClick(form->spbOk->Widget(), Qt::LeftButton);
    });
    EXPECT_EQ(form->ShowModal(), fw::mrOk);
    EXPECT_EQ(Ini("SOAP", "ORBBINDADDR"), "inet:server.example:21000");
    EXPECT_EQ(Ini("Common", "CORBA"), "0");
}

TEST(FormSplash, ThePictureFollowsTheLanguage)
{
    auto splash = std::make_unique<client::TFormSplash>(nullptr);
    struct Case {
        int language;
        e3::Te3_Image* shown;
    };
    // Among these cases, language 3 shows imgDE and 5 shows imgFr, while 2, 0 and 32 fall back to
    // the header picture.
    const Case cases[] = {{3, splash->imgDE},
                          {5, splash->imgFr},
                          {2, splash->imgSplashHeader},
                          {0, splash->imgSplashHeader},
                          {32, splash->imgSplashHeader}};
    for (const auto& c : cases) {
        splash->ShowPictureFor(c.language);
        // Exactly one of the three images is visible for each language.
        for (e3::Te3_Image* image : {splash->imgSplashHeader, splash->imgFr, splash->imgDE})
            EXPECT_EQ(image->GetVisible(), image == c.shown) << c.language << " " << image->GetName();
    }
    EXPECT_EQ(splash->GetBorderStyle(), fw::bsNone);
    EXPECT_EQ(splash->GetCaption(), "");
}

TEST(FormSplash, ATwoPixelBorderFramesTheClientAreaThePanelFills)
{
    auto splash = std::make_unique<client::TFormSplash>(nullptr);
    splash->AlignTree();
    EXPECT_EQ(splash->GetBorderWidth(), 2);
    // The outer size is the client size plus two pixels on each side: 497+4=501 and 240+4=244. The
    // panel and the image fill the client area.
    EXPECT_EQ(QSize(splash->ClientWidth(), splash->ClientHeight()), QSize(497, 240));
    EXPECT_EQ(QSize(splash->GetWidth(), splash->GetHeight()), QSize(501, 244));
    EXPECT_EQ(QSize(splash->pnlSplashTop->GetWidth(), splash->pnlSplashTop->GetHeight()), QSize(497, 240));
    EXPECT_EQ(QSize(splash->imgDE->GetWidth(), splash->imgDE->GetHeight()), QSize(497, 240));
}

TEST(FormSplash, TheHeaderShowsAPictureOnlyTheOthersStayEmpty)
{
    auto splash = std::make_unique<client::TFormSplash>(nullptr);
    const QImage header = splash->imgSplashHeader->GetPicture()->Image();
    ASSERT_EQ(header.size(), QSize(497, 249));
    EXPECT_TRUE(header == client::SplashPicture());
    // A drawing, not a plain fill: many colours, light and dark.
    QSet<QRgb> colours;
    int light = 0, dark = 0;
    // Every third pixel is sampled, 166 columns by 83 rows, or 13778 samples. A gray level over
    // 200 counts as light and one under 80 as dark.
    for (int y = 0; y < header.height(); y += 3)
        for (int x = 0; x < header.width(); x += 3) {
            const QRgb c = header.pixel(x, y);
            colours.insert(c);
            light += qGray(c) > 200;
            dark += qGray(c) < 80;
        }
    EXPECT_GT(colours.size(), 50);
    EXPECT_GT(light, 100);
    EXPECT_GT(dark, 100);
    EXPECT_TRUE(splash->imgDE->GetPicture()->Empty());
    EXPECT_TRUE(splash->imgFr->GetPicture()->Empty());
}

} // namespace

#include "e3/dictionary/ItemSession.h"
#include "e3/display/Label.h"
#include "multilang/ClientTranslation.h"

namespace {

// The dialog's texts come from the local dictionary under keys built from its
// component names, or are shown marked when it has none.
class FormIPTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language table is started and then cleared, so each test sets up translation from a
        // blank state.
        multilang::StartLanguageTable();
        multilang::DoneMultiLanguage();
        u3::SetExeNameOverride(dir.str() + "/front");
    }
    void TearDown() override
    {
        multilang::DoneMultiLanguage();
        // The language number is process-wide and is put back to 2 for later tests.
        multilang::CurrentLanguage = 2;
    }
    void WriteGermanDictionary()
    {
        e3::TItemSession dictionary;
        // The four languages make four word columns. Each row below holds the key and then one
        // word for each of the other columns.
        for (const char* caption : {"Unilang:", "Unitext:", "English:", "German:"}) {
            auto lang = std::make_unique<e3::TLanguage>();
            lang->Name = caption;
            lang->Caption = caption;
            lang->Prefix = std::string("-") + caption;
            dictionary.AddLanguage(lang);
        }
        const std::vector<std::vector<std::string>> rows = {
            {"FormIP.StatusPanel.PanelRight.spbOk.Caption", "Ok", "Ok", "Gut"},
            {"FormIP.PanelMain.lIPAddress.Caption", "IP Address", "IP Address", "IP-Adresse"},
            {"FormIP.Caption", "Server address information", "Server address information", "Serveradresse"},
        };
        for (const auto& words : rows) {
            e3::TLanguageWord row;
            row.Words = words;
            dictionary.AddItem(row);
        }
        ASSERT_TRUE(dictionary.SaveToFile(multilang::LocalDictionaryFileName()));
    }
    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
};

TEST_F(FormIPTranslation, TextsComeFromTheDictionaryByComponentPath)
{
    WriteGermanDictionary();
    // Language 3 takes the fourth word of each row, so the Ok caption becomes "Gut".
    multilang::CurrentLanguage = 3;
    multilang::SetUpLocalTranslation();
    std::unique_ptr<client::TFormIP> form(multilang::TMLForm::Create<client::TFormIP>(nullptr));
    EXPECT_EQ(form->spbOk->GetText(), "Gut");
    EXPECT_EQ(form->lIPAddress->GetText(), "IP-Adresse");
    EXPECT_EQ(form->GetCaption(), "Serveradresse");
}

TEST_F(FormIPTranslation, WithoutDictionaryTheTextsAreMarked)
{
    multilang::SetUpLocalTranslation();
    std::unique_ptr<client::TFormIP> form(multilang::TMLForm::Create<client::TFormIP>(nullptr));
    // Without a dictionary, texts come out marked with underscores, such as "IP_Address" and
    // "_Cancel".
    EXPECT_EQ(form->lIPAddress->GetText(), "IP_Address");
    EXPECT_EQ(form->spbCancel->GetText(), "_Cancel");
}

} // namespace

#include "client/forms/ClientForm.h"
#include "e3/menus/Menus.h"

namespace {

// A translating form that holds an engine frame: the frame's controls and the
// menus the frame owns are keyed from the frame's name.
class FramedForm : public multilang::TMLForm {
public:
    // The frame is owned and parented by the form. The label sits on the frame, and the popup menu
    // and its item are owned by the frame, with the item added to the menu.
    explicit FramedForm(fw::TComponent* owner) : TMLForm(owner)
    {
        SetName("Outer");
        frame = new client::Te3_ClientFrame(this);
        frame->SetName("Frame1");
        frame->SetParent(this);
        label = new e3::Te3_Label(frame);
        label->SetName("lblName");
        label->SetParent(frame);
        label->SetText("Name");
        menu = new e3::Te3_PopupMenu(frame);
        menu->SetName("Popup1");
        item = new e3::Te3MenuItem(frame);
        item->SetName("mnCut");
        item->SetCaption("Cut");
        menu->Items()->Add(item);
    }
    client::Te3_ClientFrame* frame;
    e3::Te3_Label* label;
    e3::Te3_PopupMenu* menu;
    e3::Te3MenuItem* item;
};

TEST_F(FormIPTranslation, AFrameStartsAKeyPathOfItsOwn)
{
    e3::TItemSession dictionary;
    for (const char* caption : {"Unilang:", "Unitext:", "English:"}) {
        auto lang = std::make_unique<e3::TLanguage>();
        lang->Name = lang->Caption = caption;
        lang->Prefix = std::string("-") + caption;
        dictionary.AddLanguage(lang);
    }
    // The row keyed "Outer.Frame1..." checks that the outer form's name is not put in front of the
    // frame's keys; a match on it would show "wrong".
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             {"Frame1.lblName.Caption", "", "Your name"},
             {"Frame1.Popup1.mnCut.Caption", "", "Cut out"},
             {"Outer.Frame1.lblName.Caption", "", "wrong"},
         }) {
        e3::TLanguageWord row;
        row.Words = words;
        dictionary.AddItem(row);
    }
    ASSERT_TRUE(dictionary.SaveToFile(multilang::LocalDictionaryFileName()));
    multilang::SetUpLocalTranslation();

    std::unique_ptr<FramedForm> form(multilang::TMLForm::Create<FramedForm>(nullptr));
    EXPECT_EQ(form->label->GetText(), "Your name");
    EXPECT_EQ(form->item->GetCaption(), "Cut out");
}

} // namespace
