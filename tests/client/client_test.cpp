/*
 * Tests the client against a scripted engine that records every call by name and arguments. The
 * cases cover language texts cached by default text, pictures cached only once they decode, and
 * engine forms built from descriptions and listed under an alias. They also cover parent-less
 * components tracked by name, the per-user temporary folder and when it is emptied, the
 * application title, and the read-only user info. Cases that bind handlers through descriptions
 * first install a real event list. The temporary-folder cases point TMPDIR into the fixture's
 * folder and restore it afterwards.
 */
#include "ClientFixture.h"

#include "client/road/EventList.h"
#include "client/forms/FormReader.h"
#include "client/forms/MessageDialog.h"
#include "e3/edits/Edit.h"
#include "framework/ApplicationTitle.h"
#include "u3/Base64.h"
#include "u3/SystemInfo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <deque>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace e3test;
using client::TClient;
using client::Te3_ClientForm;
namespace fs = std::filesystem;

namespace {

// The scripted engine, with form descriptions answered from a queue (one
// answer per request) while the queue lasts.
class QueuedFormEngine final : public client::IClientGUIEngine {
public:
    // Keeps only a reference, so the wrapped engine must outlive this object.
    explicit QueuedFormEngine(ScriptedEngine& inner) : inner_(inner) {}
    // Answers are taken from the front, one per "Form" request; once the queue is empty, the inner
    // engine's own answer is returned.
    std::deque<std::string> formAnswers;

    bool Connect() override { return inner_.Connect(); }
    std::string ExecuteEvent(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                             const std::string& e) override
    {
        return inner_.ExecuteEvent(a, b, c, d, e);
    }
    std::string GetFile(const std::string& name, const std::string& type, const std::string& path) override
    {
        // The inner engine is always asked first, so every request is recorded there even when a
        // queued answer replaces the reply; the tests count GetFile calls on the inner engine.
        std::string answer = inner_.GetFile(name, type, path);
        if (type == "Form" && !formAnswers.empty()) {
            answer = formAnswers.front();
            formAnswers.pop_front();
        }
        return answer;
    }
    std::string SetFile(const std::string& a, const std::string& b, const std::string& c) override
    {
        return static_cast<client::IClientGUIEngine&>(inner_).SetFile(a, b, c);
    }
    std::string OnMessage(const std::string& a, const std::string& b) override { return inner_.OnMessage(a, b); }
    std::string GetGUIEngine(const std::string& a, const std::string& b, std::string& c,
                             std::shared_ptr<client::IGUIEngine>& e) override
    {
        return inner_.GetGUIEngine(a, b, c, e);
    }
    std::string SetGUIEngine(const std::string& a, const std::string& b, const std::string& c,
                             std::shared_ptr<client::IGUIEngine> e) override
    {
        return inner_.SetGUIEngine(a, b, c, e);
    }
    std::string CommandGUIEngine(const std::string& a, const std::string& b, const std::string& c,
                                 const std::string& d) override
    {
        return inner_.CommandGUIEngine(a, b, c, d);
    }

private:
    ScriptedEngine& inner_;
};

const char* const FormWithCreateEvent =
    "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | ] | "
    "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | ] | "
    "} | x | { | FormMain.OnCreate | Main.Create | x | Edit1.OnChange | Main.EditChanged | x | } | "
    "x | { | }";

class ClientTest : public ClientFixture {
protected:
    void TearDown() override
    {
        ClientFixture::TearDown();
        // The event list is released only after the fixture's teardown has run, so it still exists
        // during that teardown.
        list.reset();
    }

    // The real event list, for handlers bound by descriptions.
    void UseTheEventList()
    {
        list = std::make_unique<client::TEventList>(nullptr);
        // Registers the list globally, so handlers named in descriptions are bound through it.
        client::SetEventListObject(list.get());
    }

    std::unique_ptr<client::TEventList> list;
};

void ServeFile(ScriptedEngine& engine, const std::string& type, const std::string& name, std::string content)
{
    engine.ServeFile(type, name, std::move(content));
}

// Fills an ARGB image of the given size with one colour, saves it as PNG into an in-memory buffer
// and returns those bytes in Base64, the form in which pictures are served.
std::string PngBase64(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u3::StringToBase64(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

TEST_F(ClientTest, MessageTextsAreAskedOncePerDefaultText)
{
    // The reply's text has surrounding spaces, and the first lookup's expected result has none.
    engine->QueueReply("Client.OnDictionaryWord", Lines("{ | ; | LangText |  Warnung  | ; | }"));
    EXPECT_EQ(theClient->GetLangText("g3Client.pas.Message.5", "Warning"), "Warnung");
    // Another key whose default differs only in case is answered without a second engine call, so
    // the cache is keyed by default text ignoring case.
    EXPECT_EQ(theClient->GetLangText("other.pas.Message.1", "WARNING"), "Warnung");
    ASSERT_EQ(engine->CallsOf("ExecuteEvent").size(), 1u);
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args,
              (std::vector<std::string> {"", "Client", "TClient", "Client.OnDictionaryWord",
                                         Lines("{ | ; | Sender | Client | ; | Unilang | g3Client.pas.Message.5 | ; | "
                                               "Unitext | Warning | ; | }")}));

    // A reply without a text leaves the default, which is kept as the answer.
    EXPECT_EQ(theClient->GetLangText("g3Client.pas.Message.4", "&OK"), "&OK");
    // The repeated lookup is answered from the cache; the count of 2 shows only the first "&OK"
    // lookup reached the engine.
    EXPECT_EQ(theClient->GetLangText("g3Client.pas.Message.4", "&OK"), "&OK");
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").size(), 2u);

    // After the lists are cleared the same key reaches the engine again, and a reply key written
    // in lower case is still read.
    theClient->ClearLangTextLists();
    engine->QueueReply("Client.OnDictionaryWord", Lines("{ | ; | langtext | Achtung | ; | }"));
    EXPECT_EQ(theClient->GetLangText("g3Client.pas.Message.5", "Warning"), "Achtung");
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").size(), 3u);
}

TEST_F(ClientTest, PicturesAreCachedOnlyWhenTheyArrive)
{
    // A 3 by 2 red picture, so size and pixel colour can be checked after decoding.
    ServeFile(*engine, "Image", "Logo", PngBase64(3, 2, Qt::red));
    const QImage logo = theClient->GetImage("Logo");
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(3, 2));
    EXPECT_EQ(logo.pixelColor(1, 1), QColor(Qt::red));
    // The upper-case name is served from the cache: the size matches and GetFile stays at one
    // call.
    EXPECT_EQ(theClient->GetImage("LOGO").size(), QSize(3, 2));
    EXPECT_EQ(engine->CallsOf("GetFile").size(), 1u);
    // GetFile receives the name, then the type, then an empty path.
    EXPECT_EQ(engine->CallsOf("GetFile")[0].args, (std::vector<std::string> {"Logo", "Image", ""}));

    // Missing or unreadable pictures are asked for again next time.
    ServeFile(*engine, "Image", "Broken", u3::StringToBase64("no picture"));
    ServeFile(*engine, "Image", "NotBase64", "*** ***");
    // Each failing name costs two requests, one per GetImage, so nothing is cached for it.
    for (const char* name : {"Missing", "Broken", "NotBase64"}) {
        const size_t before = engine->CallsOf("GetFile").size();
        EXPECT_TRUE(theClient->GetImage(name).isNull()) << name;
        EXPECT_TRUE(theClient->GetImage(name).isNull()) << name;
        EXPECT_EQ(engine->CallsOf("GetFile").size(), before + 2) << name;
    }
    EXPECT_TRUE(theClient->GetImage("").isNull());
    // One request for Logo plus two for each of the three failing names gives 7, so an empty name
    // makes no request.
    EXPECT_EQ(engine->CallsOf("GetFile").size(), 7u);
}

TEST_F(ClientTest, AnEngineFormIsListedAndNamedByItsAlias)
{
    UseTheEventList();
    // A form is made current first, so the test can check that creating an engine form restores
    // it.
    auto* previous = new Te3_ClientForm(theClient.get());
    previous->SetName("Previous");
    theClient->SetCurrentForm(previous);
    ServeFile(*engine, "Form", "FormMain", Lines(FormWithCreateEvent));
    fw::TComponent* currentDuringCreate = nullptr;
    // Records which root is current while the OnCreate event reaches the engine.
    engine->onExecuteEvent = [&](const EngineCall&) {
        currentDuringCreate = theClient->CurrentRoot();
        return std::string();
    };

    Te3_ClientForm* form = theClient->CreateEngineForm("FormMain", "Orders");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetName(), "Orders");
    EXPECT_EQ(form->Alias, "Orders");
    EXPECT_EQ(form->FormName, "FormMain");
    // The forms list is searched ignoring case and holds the alias, not the description's form
    // name.
    EXPECT_EQ(theClient->Forms().Find("orders"), form);
    EXPECT_EQ(theClient->Forms().Find("FormMain"), nullptr);
    // The new form is also found by name, ignoring case, when searching from the previous form.
    EXPECT_EQ(client::FindComponentByName(previous, "ORDERS", false), form);
    EXPECT_EQ(theClient->CurrentForm(), previous);

    // OnCreate ran with the new form current, under its new name.
    ASSERT_EQ(engine->CallsOf("ExecuteEvent").size(), 1u);
    // Argument 1 is the sender, here the alias, and argument 3 the handler bound in the
    // description.
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args.at(1), "Orders");
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args.at(3), "Main.Create");
    EXPECT_EQ(currentDuringCreate, form);

    // The edit's events follow the rename.
    auto* edit = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    // Changing the text fires the OnChange bound by the description, which makes the second engine
    // call.
    edit->SetText("x");
    ASSERT_EQ(engine->CallsOf("ExecuteEvent").size(), 2u);
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[1].args.at(3), "Main.EditChanged");
    EXPECT_TRUE(ClientErrors().empty());

    // Without an alias the form is listed under its own name.
    Te3_ClientForm* plain = theClient->CreateEngineForm("FormMain", "");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetName(), "FormMain");
    EXPECT_EQ(theClient->Forms().Find("FormMain"), plain);
}

TEST_F(ClientTest, AnEmptyDescriptionIsAskedForUpToThreeTimes)
{
    // Wraps the fixture's engine for this case only; the client is given the plain engine back at
    // the end.
    QueuedFormEngine queued(*engine);
    theClient->SetEngine(&queued);
    const std::string description = Lines("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | ] | } | x | "
                                          "{ | } | x | { | }");
    struct Case {
        std::deque<std::string> answers;
        bool built;
        size_t requests;
    };
    // Two empty answers then a description build after three requests; three empty answers give up
    // after three; "snil", with or without a line break, stops after one.
    const Case cases[] = {
        {{"", "", description}, true, 3},
        {{"", "", "", description}, false, 3},
        {{"snil"}, false, 1},
        {{"snil\r\n"}, false, 1},
    };
    for (const Case& c : cases) {
        engine->calls.clear();
        queued.formAnswers = c.answers;
        // The alias carries the answer count: Alias3, Alias4, then Alias1 twice, which cannot
        // clash since neither of the last two builds a form.
        Te3_ClientForm* form = theClient->CreateEngineForm("F", "Alias" + std::to_string(c.answers.size()));
        EXPECT_EQ(form != nullptr, c.built) << c.answers.size();
        EXPECT_EQ(engine->CallsOf("GetFile").size(), c.requests) << c.answers.size();
        for (const auto& call : engine->CallsOf("GetFile"))
            EXPECT_EQ(call.args, (std::vector<std::string> {"F", "Form", ""}));
    }
    theClient->SetEngine(engine.get());
}

TEST_F(ClientTest, CreatedComponentsWithoutParentAreMadeOncePerName)
{
    auto* form = new Te3_ClientForm(theClient.get());
    form->SetName("FormX");
    theClient->SetCurrentForm(form);

    // An empty parent name makes a component without owner; the guard empties itself when the
    // component is freed.
    fw::Guard<fw::TComponent> loose(theClient->CreateEngineComponent("Te3Edit", "", "Loose"));
    ASSERT_TRUE(loose);
    EXPECT_NE(dynamic_cast<e3::Te3_Edit*>(loose.get()), nullptr);
    EXPECT_EQ(loose->Owner(), nullptr);
    EXPECT_EQ(loose->GetName(), "Loose");
    EXPECT_EQ(theClient->CreatedComponents().Find("LOOSE"), loose.get());
    // "nil" also means no parent, and names clash ignoring case, so both calls return null and the
    // list keeps one entry.
    EXPECT_EQ(theClient->CreateEngineComponent("Te3Edit", "nil", "loose"), nullptr);
    EXPECT_EQ(theClient->CreateEngineComponent("Te3Edit", "", "Loose"), nullptr);
    EXPECT_EQ(theClient->CreatedComponents().Count(), 1);

    // With a parent the list of parent-less components is not consulted.
    fw::TComponent* owned = theClient->CreateEngineComponent("Te3_Edit", "formx", "Loose");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->Owner(), form);
    EXPECT_EQ(form->FindComponent("Loose"), owned);
    EXPECT_EQ(theClient->CreatedComponents().Count(), 1);

    // An unknown class throws and adds nothing to the list.
    EXPECT_THROW(theClient->CreateEngineComponent("TButton", "", "B"), u3::Exception);
    EXPECT_EQ(theClient->CreatedComponents().Count(), 1);

    // Freed through the engine, a component leaves the list.
    client::FreeEngineComponent(loose.get());
    // The guard is already empty before DeleteReleased runs.
    EXPECT_FALSE(loose);
    EXPECT_EQ(theClient->CreatedComponents().Count(), 0);
    fw::TComponent::DeleteReleased();
}

TEST_F(ClientTest, FreeingTheCurrentFormLeavesNoneAndTheClientCannotBeFreed)
{
    auto* form = new Te3_ClientForm(nullptr);
    form->SetName("Gone");
    theClient->AddForm("Gone", form);
    theClient->SetCurrentForm(form);
    // Freeing the current form clears the current form and removes its entry from the forms list.
    client::FreeEngineComponent(form);
    EXPECT_EQ(theClient->CurrentForm(), nullptr);
    EXPECT_EQ(theClient->Forms().Find("Gone"), nullptr);
    fw::TComponent::DeleteReleased();

    // Neither a free call nor a "_FREE" property write on the client itself ends it.
    client::FreeEngineComponent(theClient.get());
    client::SetPropertyByPath(theClient.get(), "_FREE", "TClient", "1");
    EXPECT_TRUE(theClient->IsAlive());
}

// --- the temporary folder -------------------------------------------------------

class TempFolderTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // Whether TMPDIR was set at all is kept apart from its value, so TearDown can unset it
        // rather than set it to an empty value.
        const char* saved = std::getenv("TMPDIR");
        savedTmp = saved ? saved : "";
        hadTmp = saved != nullptr;
        base = dir.str() + "/tmp";
        fs::create_directory(base);
        ::setenv("TMPDIR", base.c_str(), 1);
        // The folder name carries the effective user id, so each user gets a folder of their own.
        folder = base + "/GUIEngine-" + std::to_string(::geteuid());
    }
    void TearDown() override
    {
        if (hadTmp)
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ClientTest::TearDown();
    }

    // Creates any missing parent folders and writes a one-byte file.
    static void Plant(const std::string& file)
    {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file) << "x";
    }

    std::string base, folder, savedTmp;
    bool hadTmp = false;
};

TEST_F(TempFolderTest, FoldersArePrivateAndEmptiedOnlyByAnInstanceThatIsAlone)
{
    // A folder outside the temporary folder, linked from inside it, whose file must survive any
    // emptying.
    const std::string outside = dir.str() + "/outside";
    const std::vector<std::string> planted = {folder + "/PDF/a.pdf", folder + "/PDF/sub/b.pdf",
                                              folder + "/Server/c.xml", folder + "/Server/Certs/d.pem"};
    {
        TClient first("GUIEngine");
        EXPECT_EQ(first.TempFolder(), folder);
        EXPECT_EQ(first.GetTempDirForServer(), folder + "/Server");
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        for (const char* sub : {"/PDF", "/Server", "/Server/Certs"})
            EXPECT_TRUE(fs::is_directory(folder + sub)) << sub;

        for (const auto& f : planted)
            Plant(f);
        Plant(outside + "/keep");
        // A link inside PDF pointing outside, to show that emptying does not follow links.
        fs::create_directory_symlink(outside, folder + "/PDF/link");

        // Another instance while the first holds the folder empties nothing.
        TClient second("GUIEngine");
        EXPECT_EQ(second.TempFolder(), folder);
        for (const auto& f : planted)
            EXPECT_TRUE(fs::exists(f)) << f;
    }
    // An instance of another engine name empties nothing either.
    {
        // Created and destroyed at once; a different engine name must not empty the GUIEngine
        // folder.
        TClient other("Other");
    }
    for (const auto& f : planted)
        EXPECT_TRUE(fs::exists(f)) << f;

    // Now no other GUIEngine instance exists, so this one empties the files but keeps the
    // subfolders.
    TClient alone("GUIEngine");
    for (const auto& f : planted)
        EXPECT_FALSE(fs::exists(f)) << f;
    for (const char* sub : {"/PDF/sub", "/Server/Certs"})
        EXPECT_TRUE(fs::is_directory(folder + sub)) << sub;
    EXPECT_TRUE(fs::exists(outside + "/keep")); // the link was not followed
}

TEST_F(TempFolderTest, AnotherEngineNameMakesNoFolders)
{
    TClient other("Other");
    // The path is the same as for GUIEngine, yet nothing is created on disk.
    EXPECT_EQ(other.TempFolder(), folder);
    EXPECT_EQ(other.GetTempDirForServer(), folder + "/Server");
    EXPECT_FALSE(fs::exists(folder)) << "only named";
}

TEST_F(TempFolderTest, APlantedFolderIsRefused)
{
    // A folder that a planted link points to; it must stay empty in every case.
    const std::string target = dir.str() + "/attacker";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool accepted;
    };
    // A link or a file in the folder's place is refused; an existing folder of ours open to
    // everyone is accepted and narrowed to owner-only access.
    std::vector<Case> cases = {
        {"a link to a folder", [&] { fs::create_directory_symlink(target, folder); }, false},
        {"a file", [&] { std::ofstream(folder) << "x"; }, false},
        {"our folder open to others",
         [&] {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0777);
         },
         true},
    };
    // Handing a folder to another user needs root, so that case runs only there.
    if (::geteuid() == 0) {
        // Only root can hand a folder to somebody else.
        cases.push_back({"a folder of another user",
                         [&] {
                             fs::create_directory(folder);
                             ::chmod(folder.c_str(), 0700);
                             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                         },
                         false});
    }
    for (const Case& c : cases) {
        // Each case starts from nothing at the folder path and from an empty target.
        fs::remove_all(folder);
        fs::remove_all(target);
        fs::create_directory(target);
        c.plant();
        TClient client("GUIEngine");
        // A refusal shows as an empty temporary folder path.
        EXPECT_EQ(!client.TempFolder().empty(), c.accepted) << c.what;
        EXPECT_TRUE(fs::is_empty(target)) << c.what;
        if (c.accepted) {
            struct stat st {};
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
            EXPECT_TRUE(fs::is_directory(folder + "/Server/Certs")) << c.what;
        } else {
            // A refused folder also leaves the server folder empty and creates no subfolders.
            EXPECT_TRUE(client.GetTempDirForServer().empty()) << c.what;
            EXPECT_FALSE(fs::exists(folder + "/PDF")) << c.what;
        }
    }
}

TEST_F(ClientTest, TheTitleCaptionsMessageBoxesButNoWindow)
{
    ServeFile(*engine, "Form", "FormMain", Lines(FormWithCreateEvent));
    Te3_ClientForm* form = theClient->CreateEngineForm("FormMain", "");
    ASSERT_NE(form, nullptr);
    // One reply sets the client title and the form's caption.
    ApplyLines("{ | ; | Client._Title | Orders | ; | FormMain.Caption | Order 17 | ; | }");
    EXPECT_EQ(fw::ApplicationTitle(), "Orders");
    std::unique_ptr<client::TMessageForm> box(client::CreateMessageForm("Saved", {"OK"}, ""));
    // A message box takes the client title as its caption.
    EXPECT_EQ(box->GetCaption(), "Orders");
    // Qt would append its application display name to every window caption.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Orders");
    // The form's window shows its own caption, not the client title.
    EXPECT_EQ(form->Widget()->windowTitle(), "Order 17");
    // "snil" clears the title.
    ApplyLines("{ | ; | Client._Title | snil | ; | }");
    EXPECT_EQ(fw::ApplicationTitle(), "");
}

TEST_F(ClientTest, TheUserInfoIsPublishedReadOnlyWithTheLoginAndTheDomain)
{
    // The property is found by its lower-case name.
    const fw::TPropInfo* prop = TClient::StaticClass().FindProperty("clientuserinfo");
    ASSERT_NE(prop, nullptr);
    EXPECT_TRUE(prop->IsReadable());
    EXPECT_FALSE(prop->IsWritable());
    auto* info = dynamic_cast<client::TClientUserInfo*>(std::get<fw::TObject*>(prop->get(*theClient)));
    ASSERT_NE(info, nullptr);
    // The first and fourth fields stay empty; only the login and domain are filled.
    EXPECT_EQ(info->Field1, "");
    EXPECT_EQ(info->UserName, u3::LoginName());
    EXPECT_EQ(info->UserDomain, u3::DnsDomain());
    EXPECT_EQ(info->Field4, "");
    // A reply cannot replace it.
    ApplyLines("{ | ; | Client.ClientUserInfo | Other | ; | }");
    EXPECT_EQ(std::get<fw::TObject*>(prop->get(*theClient)), info);
}

} // namespace
