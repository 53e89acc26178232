/*
 * Builds the server address dialog and the splash form in code, part by part, and keeps the
 * address the user settles on in the namespace globals. The dialog reads the transport choice, the
 * web port and the saved address from the program's INI file each time it is shown. It reloads the
 * address whenever a transport radio button is clicked. On Ok or Connect it checks the port,
 * writes the settings back, and only then copies the address and its parts into OrbBindAddr,
 * ServerHost and ServerPort. The splash form paints its header picture at construction, and
 * ShowPictureFor later shows one of its three stacked images by language number.
 */
#include "client/forms/FrmIP.h"

#include "client/forms/OwnFormParts.h"
#include "e3/display/Bevel.h"
#include "e3/edits/Edit.h"
#include "e3/display/Image.h"
#include "e3/display/Label.h"
#include "e3/containers/Panel.h"
#include "e3/buttons/RadioButton.h"
#include "e3/buttons/SpeedButton.h"
#include "framework/StandardProps.h"
#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/StrLib.h"
#include "u3/UserMessages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace client {

std::string OrbBindAddr;
std::string ServerHost;
std::string ServerPort;
// Set here only by a Connect whose settings were stored; nothing in this file clears it.
bool Reconnect = false;

std::string ProgramIniFileName()
{
    // The executable's extension is swapped for ".ini", so a name ending in client.exe gives
    // client.ini.
    return u3::RemoveFileExt(u3::GetExeName()) + ".ini";
}

const fw::TClassInfo& TFormIP::StaticClass()
{
    // Built once, on the first call; TMLForm is the parent class and the row list is empty, so the
    // form publishes no properties of its own.
    static const fw::TClassInfo info {"TFormIP", &TMLForm::StaticClass(), {}};
    return info;
}

TFormIP::TFormIP(fw::TComponent* owner) : TMLForm(owner)
{
    SetName("FormIP");
    SetCaption("Server address information");
    SetStaysOverWorkingForm(true);
    SetPosition(fw::poScreenCenter);
    SetBorderStyle(fw::bsDialog);
    SetClientWidth(300);
    SetClientHeight(150);

    // Each part is placed on the control given second and named by the third argument, and its
    // properties are set from the text pairs.
    StatusPanel = MakeFormPart<e3::Te3_Panel>(this, this, "StatusPanel",
                                              {{"Align", "alBottom"}, {"Height", "24"}, {"Caption", ""}});
    PanelRight = MakeFormPart<e3::Te3_Panel>(
        this, StatusPanel, "PanelRight",
        {{"Align", "alRight"}, {"Width", "216"}, {"Caption", ""}, {"BevelOuter", "bvNone"}});
    // Connect and Ok both carry ModalResult 1 and Cancel carries 2. Cancel gets no click handler
    // here.
    spbConnect = MakeFormPart<e3::Te3_SpeedButton>(this, PanelRight, "spbConnect",
                                                   {{"Left", "2"},
                                                    {"Top", "1"},
                                                    {"Width", "68"},
                                                    {"Height", "22"},
                                                    {"Caption", "Connect"},
                                                    {"Flat", "1"},
                                                    {"ModalResult", "1"}});
    // The buttons are 68 wide at Left 2, 74 and 146, so each 2-pixel bevel sits in a gap: 2+68=70,
    // the bevel covers 71 and 72, and the next button starts at 74.
    MakeFormPart<e3::Te3_Bevel>(
        this, PanelRight, "Bevel1",
        {{"Left", "71"}, {"Top", "2"}, {"Width", "2"}, {"Height", "20"}, {"Shape", "bsLeftLine"}});
    spbOk = MakeFormPart<e3::Te3_SpeedButton>(this, PanelRight, "spbOk",
                                              {{"Left", "74"},
                                               {"Top", "1"},
                                               {"Width", "68"},
                                               {"Height", "22"},
                                               {"Caption", "Ok"},
                                               {"Flat", "1"},
                                               {"ModalResult", "1"}});
    MakeFormPart<e3::Te3_Bevel>(
        this, PanelRight, "Bevel2",
        {{"Left", "143"}, {"Top", "2"}, {"Width", "2"}, {"Height", "20"}, {"Shape", "bsLeftLine"}});
    spbCancel = MakeFormPart<e3::Te3_SpeedButton>(this, PanelRight, "spbCancel",
                                                  {{"Left", "146"},
                                                   {"Top", "1"},
                                                   {"Width", "68"},
                                                   {"Height", "22"},
                                                   {"Caption", "Cancel"},
                                                   {"Flat", "1"},
                                                   {"ModalResult", "2"}});

    PanelMain = MakeFormPart<e3::Te3_Panel>(this, this, "PanelMain", {{"Align", "alClient"}, {"Caption", ""}});
    lblNote = MakeFormPart<e3::Te3_Label>(this, PanelMain, "lblNote",
                                          {{"Left", "8"},
                                           {"Top", "92"},
                                           {"Width", "284"},
                                           {"Height", "30"},
                                           {"WordWrap", "1"},
                                           {"Visible", "0"},
                                           {"Caption",
                                            "WARNING: SOAP only works with version 3 procedures, i.e. not with "
                                            "VAZ and other v2 procedures."}});
    rbtnCorba = MakeFormPart<e3::Te3_RadioButton>(
        this, PanelMain, "rbtnCorba",
        {{"Left", "8"}, {"Top", "8"}, {"Width", "80"}, {"Height", "17"}, {"Caption", "CORBA"}, {"Checked", "1"}});
    rbtnSoap = MakeFormPart<e3::Te3_RadioButton>(
        this, PanelMain, "rbtnSoap",
        {{"Left", "100"}, {"Top", "8"}, {"Width", "80"}, {"Height", "17"}, {"Caption", "SOAP"}});
    lIPAddress = MakeFormPart<e3::Te3_Label>(
        this, PanelMain, "lIPAddress",
        {{"Left", "8"}, {"Top", "38"}, {"Width", "80"}, {"Height", "13"}, {"Caption", "IP Address"}});
    edtIPAddress = MakeFormPart<e3::Te3_Edit>(this, PanelMain, "edtIPAddress",
                                              {{"Left", "100"}, {"Top", "34"}, {"Width", "190"}, {"Height", "21"}});
    lPort = MakeFormPart<e3::Te3_Label>(
        this, PanelMain, "lPort",
        {{"Left", "8"}, {"Top", "66"}, {"Width", "80"}, {"Height", "13"}, {"Caption", "Port"}});
    // MaxLength 5 still allows up to 99999, so StoreSettings repeats the range check against
    // 65535.
    edtIPPort = MakeFormPart<e3::Te3_Edit>(this, PanelMain, "edtIPPort",
                                           {{"Left", "100"},
                                            {"Top", "62"},
                                            {"Width", "60"},
                                            {"Height", "21"},
                                            {"EditType", "etInteger"},
                                            {"MaxLength", "5"}});

    // A port is digits only: any other character typed is dropped (control
    // keys such as Backspace and the clipboard keys pass).
    edtIPPort->OnKeyPress = [](fw::TObject*, char32_t& key) {
        // For example, 'a' (97) is cleared, '7' passes, and Backspace (8) passes because it is
        // below 32.
        if (key >= 32 && (key < '0' || key > '9'))
            key = 0;
    };
    OnShow = [this](fw::TObject* s) { FormShow(s); };
    rbtnCorba->OnClick = [this](fw::TObject* s) { rbtnCorbaClick(s); };
    rbtnSoap->OnClick = [this](fw::TObject* s) { rbtnSoapClick(s); };
    spbOk->OnClick = [this](fw::TObject* s) { spbOkClick(s); };
    spbConnect->OnClick = [this](fw::TObject* s) { spbConnectClick(s); };
}

void TFormIP::FormShow(fw::TObject*)
{
    const u3::IniFile ini(ProgramIniFileName());
    // Only the exact text "1" selects CORBA. Any other stored value, such as "0" or "yes", selects
    // SOAP.
    const bool corba = ini.ReadString("Common", "CORBA", "1") == "1";
    rbtnCorba->SetChecked(corba);
    rbtnSoap->SetChecked(!corba);
    int64_t port = 0;
    // The port is parsed as 64-bit and accepted only within int range. "8080" gives 8080, while
    // "abc" or "3000000000" give 88. It is not shown to the user and is written back unchanged by
    // StoreSettings.
    webPort_ = u3::TryStrToInt64(ini.ReadString("Web", "Port", "88"), port) && port >= INT32_MIN && port <= INT32_MAX
        ? static_cast<int>(port)
        : 88;
    // Called after the radio buttons are set, because LoadAddress picks the INI section from
    // whichever one is checked.
    LoadAddress();
    (corba ? rbtnCorba : rbtnSoap)->SetFocus();
}

void TFormIP::LoadAddress()
{
    const u3::IniFile ini(ProgramIniFileName());
    // Each transport keeps its own address in its own section, with a different default port.
    const std::string address = rbtnCorba->GetChecked() ? ini.ReadString("CORBA", "ORBBINDADDR", "inet:localhost:11000")
                                                        : ini.ReadString("SOAP", "ORBBINDADDR", "inet:localhost:21000");
    // A blank entry leaves both edits holding whatever they showed before, for example the other
    // transport's address.
    if (u3::Trim(address).empty())
        return;
    // The address is split at colons. "inet:localhost:11000" has 3 fields, so field 1 "localhost"
    // goes to the host edit and field 2 "11000" to the port edit. With only 2 fields, the port
    // edit keeps its old text.
    const int fields = u3::TokenCount(address, ":");
    if (fields >= 2)
        edtIPAddress->SetText(u3::TokenAt(address, 1, ":"));
    if (fields >= 3)
        edtIPPort->SetText(u3::TokenAt(address, 2, ":"));
}

// Switching transport shows that transport's saved address.
void TFormIP::rbtnCorbaClick(fw::TObject*)
{
    LoadAddress();
}

void TFormIP::rbtnSoapClick(fw::TObject*)
{
    LoadAddress();
}

bool TFormIP::StoreSettings()
{
    const std::string ip = edtIPAddress->GetText();
    const std::string port = edtIPPort->GetText();
    int64_t number = 0;
    // Only plain decimal digits reach the range test. "080" passes as 80 but is stored as typed,
    // while "" and "+80" are refused.
    const bool digitsOnly = !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
    if (!digitsOnly || !u3::TryStrToInt64(port, number) || number < 1 || number > 65535) {
        u3::CurrentUserMessages().ShowMessage("The port must be a number from 1 to 65535.");
        return false;
    }
    // The host text is used as typed, so an empty host with port 80 gives "inet::80".
    const std::string address = "inet:" + ip + ":" + port;
    const std::string fileName = ProgramIniFileName();
    u3::IniFile ini(fileName);
    bool written = true;
    // Only the checked transport's section is written, and the other's saved address stays as it
    // was. Common/CORBA records the choice read back by FormShow. The && chain skips every later
    // write once one fails.
    if (rbtnCorba->GetChecked()) {
        written = ini.WriteString("CORBA", "ORBBINDADDR", address) && ini.WriteString("Common", "CORBA", "1");
    } else {
        written = ini.WriteString("SOAP", "ORBBINDADDR", address) && ini.WriteString("Common", "CORBA", "0");
    }
    // Web/Port gets back the value read in FormShow, and Web/IP the host.
    written = written && ini.WriteString("Web", "Port", std::to_string(webPort_)) && ini.WriteString("Web", "IP", ip);
    if (!written) {
        u3::CurrentUserMessages().ShowMessage("Unable to write to " + fileName);
        return false;
    }
    // The globals change only after every write has succeeded, so a refused port or a failed write
    // leaves the current address untouched.
    OrbBindAddr = address;
    ServerHost = ip;
    ServerPort = port;
    return true;
}

void TFormIP::spbOkClick(fw::TObject* sender)
{
    (void)Store(sender);
}

bool TFormIP::Store(fw::TObject*)
{
    // The dialog closes only once the settings are stored.
    if (!StoreSettings()) {
        // The modal result is reset so the dialog stays open for another try.
        SetModalResult(fw::mrNone);
        return false;
    }
    SetModalResult(fw::mrOk);
    return true;
}

void TFormIP::spbConnectClick(fw::TObject* sender)
{
    // Connect does what Ok does, and additionally raises Reconnect, but only when the settings
    // were stored.
    if (Store(sender))
        Reconnect = true;
}

// --- splash -------------------------------------------------------------------

QImage SplashPicture()
{
    // The picture is drawn at 497 by 249 pixels.
    constexpr int width = 497, height = 249;
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from top to bottom, dark at y 0 and lighter at the bottom edge.
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
    sky.setColorAt(1, QColor(0x1d, 0x6f, 0x8a));
    painter.fillRect(picture.rect(), sky);

    // A filed sheet with a folded corner and a seal: the emblem on the left.
    const QRectF sheet(40, 52, 110, 145);
    QPainterPath page;
    page.moveTo(sheet.topLeft());
    // The sheet spans x 40 to 150 and y 52 to 197. The top-right corner is cut along a 28-pixel
    // diagonal, from (122,52) to (150,80).
    page.lineTo(sheet.right() - 28, sheet.top());
    page.lineTo(sheet.right(), sheet.top() + 28);
    page.lineTo(sheet.bottomRight());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    painter.setPen(QPen(QColor(0xd8, 0xe4, 0xf0), 2));
    painter.setBrush(QColor(0xf7, 0xfa, 0xfc));
    painter.drawPath(page);
    painter.setBrush(QColor(0xc4, 0xd4, 0xe4));
    // The fold triangle fills that cut with a darker shade.
    painter.drawPolygon(
        QPolygonF({QPointF(sheet.right() - 28, sheet.top()), QPointF(sheet.right() - 28, sheet.top() + 28),
                   QPointF(sheet.right(), sheet.top() + 28)}));
    painter.setPen(QPen(QColor(0x8a, 0xa4, 0xbf), 3, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 5; ++line) {
        // Five text lines are drawn at y 97, 112, 127, 142 and 157. The last one stops at x 100
        // instead of 136, like a short closing line.
        const qreal y = sheet.top() + 45 + line * 15;
        painter.drawLine(QPointF(sheet.left() + 14, y), QPointF(sheet.right() - (line == 4 ? 50 : 14), y));
    }
    painter.setPen(QPen(QColor(0x9c, 0x1c, 0x1c), 2));
    painter.setBrush(QColor(0xc8, 0x2b, 0x2b));
    // The seal is a circle of radius 17 centred at (132,177), near the sheet's bottom-right
    // corner.
    painter.drawEllipse(QPointF(sheet.right() - 18, sheet.bottom() - 20), 17, 17);
    painter.setPen(QPen(QColor(0xf7, 0xfa, 0xfc), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A white tick is drawn across the seal.
    painter.drawPolyline(
        QPolygonF({QPointF(sheet.right() - 26, sheet.bottom() - 20), QPointF(sheet.right() - 20, sheet.bottom() - 13),
                   QPointF(sheet.right() - 9, sheet.bottom() - 28)}));

    // The program's name beside it.
    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    // The title box spans x 180 to 477 and y 70 to 150. Text too wide for it wraps within that
    // height.
    painter.drawText(QRectF(180, 70, width - 200, 80), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QStringLiteral("Electronic filing client"));
    QFont subtitle(QStringLiteral("Sans Serif"));
    subtitle.setPixelSize(15);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xc8, 0xdc, 0xec));
    painter.drawText(QRectF(180, 155, width - 200, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Patents and trademarks, filed online"));
    painter.setPen(QPen(QColor(0xc8, 0xdc, 0xec), 1));
    // The rule at y 150 runs from x 180 to 467, between the title box and the subtitle at y 155.
    painter.drawLine(QPointF(180, 150), QPointF(width - 30, 150));
    return picture;
}

const fw::TClassInfo& TFormSplash::StaticClass()
{
    // Caption is the splash form's only published property row.
    static const fw::TClassInfo info {"TFormSplash", &fw::TCustomForm::StaticClass(),
                                      fw::TRows<TFormSplash> {fw::std_props::Caption()}};
    return info;
}

TFormSplash::TFormSplash(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    // Built as its resource would be: the caption stays empty.
    BeginLoading();
    SetName("FormSplash");
    Loaded();
    SetBorderStyle(fw::bsNone);
    SetPosition(fw::poScreenCenter);
    SetBorderWidth(2);
    SetClientWidth(497);
    SetClientHeight(240);
    // The logo image is placed on the form itself, not on the panel, and starts hidden.
    imgLogo = MakeFormPart<e3::Te3_Image>(this, this, "imgLogo", {{"Visible", "0"}});
    pnlSplashTop = MakeFormPart<e3::Te3_Panel>(this, this, "pnlSplashTop",
                                               {{"Align", "alClient"}, {"BevelOuter", "bvNone"}, {"Caption", ""}});
    imgSplashHeader =
        MakeFormPart<e3::Te3_Image>(this, pnlSplashTop, "imgSplashHeader", {{"Align", "alClient"}, {"Visible", "0"}});
    // All three images fill the same panel area and overlap, so only their visibility decides
    // which one is seen. Only the header image gets a picture here.
    imgFr = MakeFormPart<e3::Te3_Image>(this, pnlSplashTop, "imgFr", {{"Align", "alClient"}, {"Visible", "0"}});
    imgDE = MakeFormPart<e3::Te3_Image>(this, pnlSplashTop, "imgDE", {{"Align", "alClient"}, {"Visible", "0"}});
    imgSplashHeader->AssignImage(SplashPicture());
}

void TFormSplash::ShowPictureFor(int languageNumber)
{
    constexpr int german = 3, french = 5;
    e3::Te3_Image* shown = languageNumber == german ? imgDE : languageNumber == french ? imgFr : imgSplashHeader;
    // Exactly one image ends up visible. For example, 3 shows imgDE, 5 shows imgFr, and 1 shows
    // the header.
    for (e3::Te3_Image* image : {imgSplashHeader, imgFr, imgDE})
        image->SetVisible(image == shown);
}

} // namespace client
