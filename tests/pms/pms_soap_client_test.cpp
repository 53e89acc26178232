/*
 * Drives TPMSSOAPClient end to end against a loopback HTTP server that stands in for the gateway.
 * Each test queues canned replies, runs the client with a command line, and then checks three
 * things: the request the server recorded, the files left in the output folder, and the exit code.
 * The PMSClientTest fixture gives every test its own temporary folder, an output path below it and
 * a small application file. EnvelopeWith and ArchiveReply build the SOAP replies, and ErrorText
 * reads back the error response the client wrote.
 */
#include "pms/PMSSOAPClient.h"

#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include "u3/Files.h"
#include "u3/XMLParser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace enginelink;

// Folder of zip fixtures, located through the build-time E3_TEST_DATA_DIR; the trailing slash lets
// file names be appended directly.
const std::string kZips = E3_TEST_DATA_DIR "/zip/";

std::string EnvelopeWith(const std::string& children)
{
    // The children are pasted in unescaped, so any text placed inside must be escaped by the
    // caller first, as Escaped does for the response document.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><m:validateResult xmlns:m=\"urn:SOAPServer_Intf-IIPMSGateway\">" +
        children + "</m:validateResult></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The document the client must write out unchanged; it holds non-ASCII UTF-8 bytes, an escaped
// ampersand and a trailing newline, so any re-encoding, unescaping or trimming would break the
// byte-for-byte comparison.
const std::string kGatewayResponse =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVT_2_PMS_response mode=\"demo\" language=\"en\" "
    "result=\"success\"><note>gr\xc3\xbc\xc3\x9f &amp; more</note></KVT_2_PMS_response>\n";

std::string Escaped(const std::string& text)
{
    // Once escaped, the response travels as text inside PMSResponse; the client has to unescape it
    // back to exactly kGatewayResponse.
    return u3::EscapeXMLText(text);
}

// A reply that returns an archive named by href as its binary part cid.
e3test::LoopbackHttpServer::Reply ArchiveReply(const std::string& href, const std::string& cid,
                                               const std::string& archive)
{
    // href and cid are passed separately so that tests can give the rattachment a name with path
    // parts or several colons, independent of the part's Content-ID.
    const std::string envelope = EnvelopeWith("<PMSResponse>" + Escaped(kGatewayResponse) +
                                              "</PMSResponse><rattachment href=\"" + href + "\"/>");
    e3test::LoopbackHttpServer::Reply reply;
    // The boundary is quoted in the header and every part opens with "--BB"; the closing "--BB--"
    // ends the body.
    reply.contentType = "multipart/related; boundary=\"BB\"";
    // The envelope part comes first with Content-ID <env>, followed by the archive bytes, inserted
    // raw, as an application/binary part with the given cid.
    reply.body = "--BB\r\nContent-Type: text/xml\r\nContent-ID: <env>\r\n\r\n" + envelope +
        "\r\n--BB\r\nContent-Type: application/binary\r\nContent-ID: <" + cid + ">\r\n\r\n" + archive +
        "\r\n--BB--\r\n";
    return reply;
}

class PMSClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only a path at this point; the client creates the folder when it parses -Outputdir,
        // which CommandLineFillsTheRequest checks with is_directory.
        out = (dir.path() / "out").string();
        file = dir.write("app.xml", "<application/>");
    }

    // One run: the exit code RunPMSBatch would give.
    int Run(std::vector<std::string> args, int retries = 1)
    {
        // A fresh client per run, so nothing carries over between runs except the files in out and
        // the server's request log.
        TPMSSOAPClient client("127.0.0.1", std::to_string(server.port()), true);
        client.SetRetries(retries);
        // The program name goes in as the first argument so that tests pass only options; the
        // command is the next argument.
        args.insert(args.begin(), "filingclient");
        client.SetCommandLine(args);
        std::string result;
        try {
            client.Call(result);
            // On success the response goes to the output folder and not to the caller's string.
            EXPECT_TRUE(result.empty());
            return client.ResponseWritten() ? kPMSExitResponseWritten : kPMSExitNothingWritten;
        } catch (const EPMSFatal& fatal) {
            // A fatal error still counts as written only if the client managed to store its error
            // response.
            return fatal.ResponseWritten() ? kPMSExitErrorWritten : kPMSExitNothingWritten;
        }
    }

    std::string Response() const { return e3test::ReadWholeFile(out + "/PMSResponse.xml"); }
    // The text of the error response's one return value, and its id.
    std::string ErrorText(std::string* id = nullptr) const
    {
        // Assumes the file is an error response containing return_values and return_value; the
        // FindChild results are used without checks.
        auto document = u3::TXMLParser(Response()).Parse();
        u3::TXMLTag* value = document->Root()->FindChild("return_values")->FindChild("return_value");
        if (id)
            *id = value->AttributeValue("error_ID");
        return value->GetValue();
    }

    e3test::TempDir dir;
    e3test::LoopbackHttpServer server;
    std::string out;
    std::string file;
};

// What each command line puts into the request, and the errors it raises
// before anything is sent.
TEST_F(PMSClientTest, CommandLineFillsTheRequest)
{
    // The fax image lies in a subfolder so the check below can see that its folder stays out of
    // the signatories record.
    const std::string fax = dir.write("sig/fax.tif", "II*");
    // Only ParseCommandLine is called here, so the port is never used.
    TPMSSOAPClient client("127.0.0.1", "1", true);
    // One client serves every parse; Input() returns the same object each time, which is why the
    // reference taken below still shows the fields set by later parses.
    auto parse = [&](std::vector<std::string> args) -> TPMSInput& {
        args.insert(args.begin(), "filingclient");
        // -Outputdir is appended after the test's arguments, so a line with only -Outputdir makes
        // it the command, as the last failure case shows.
        args.push_back("-Outputdir=" + out);
        client.SetCommandLine(args);
        client.ParseCommandLine();
        return client.Input();
    };

    // The command matches regardless of case, the quotes around the file name are removed and the
    // spaces around "1" are trimmed.
    TPMSInput& input = parse({"-VALIDATE", "-filename=\"" + file + "\"", "-PdfPreview= 1 ", "-UserName=u"});
    EXPECT_EQ(input.GetAction().GetActionType(), 0);
    EXPECT_EQ(client.AttachmentFileName(), file);
    EXPECT_TRUE(input.GetAction().PdfPreview);
    EXPECT_EQ(input.UserName, "u");
    EXPECT_EQ(input.Language, 0); // absent: no code
    // The output folder is stored with a trailing slash.
    EXPECT_EQ(client.OutputDir(), out + "/");
    EXPECT_TRUE(fs::is_directory(out));

    // -send takes no attachment: the file name is parsed but AttachmentFileName is reset to empty.
    parse({"-send", "-FileName=" + file, "-ApplID=12", "-Mode=Production", "-Language=de"});
    EXPECT_EQ(client.AttachmentFileName(), "");
    EXPECT_EQ(input.GetAction().ApplicationID, 12);
    EXPECT_EQ(input.Mode, 1);
    EXPECT_EQ(input.Language, 3);

    // Unparseable or unknown values fall back: a non-numeric ApplID gives -1, an unknown mode 0,
    // an unknown language code 1 (which differs from 0 for an absent one), and the state name is
    // matched regardless of case.
    parse({"-exportzip", "-ApplID=abc", "-Mode=test", "-Language=xx", "-ApplState=Ready_To_Send", "-Folder=F"});
    EXPECT_EQ(input.GetAction().ApplicationID, -1);
    EXPECT_EQ(input.Mode, 0);
    EXPECT_EQ(input.Language, 1);
    EXPECT_EQ(input.GetAction().ApplicationState, 3);
    EXPECT_EQ(input.GetAction().Folder, "F");

    // Type N reads no signatories and no final flag.
    parse({"-sign", "-SignatureType=N", "-isfinal=1", "-signfile=" + fax});
    // -signfile is ignored as well, so there is no attachment.
    EXPECT_FALSE(input.GetAction().FinalSignature);
    EXPECT_EQ(input.GetAction().SignatoriesXML, "");
    EXPECT_EQ(client.AttachmentFileName(), "");

    // A lowercase type letter is accepted, and applnametype "o" becomes the organisational name
    // type.
    parse({"-sign", "-SignatureType=f", "-signfile=" + fax, "-isfinal=1", "-applicantname=Ana", "-applnametype=o"});
    EXPECT_TRUE(input.GetAction().FinalSignature);
    EXPECT_EQ(client.AttachmentFileName(), fax);
    const std::string& xml = input.GetAction().SignatoriesXML;
    EXPECT_NE(xml.find("<fax-image file=\"fax.tif\">"), std::string::npos) << xml;
    EXPECT_EQ(xml.find(dir.str()), std::string::npos) << "only the file's name goes into the record";
    EXPECT_NE(xml.find("name-type=\"organisational\""), std::string::npos);

    // Type A puts the -signature text into a text-string element.
    parse({"-sign", "-SignatureType=A", "-signature=Ana R."});
    EXPECT_NE(input.GetAction().SignatoriesXML.find("<text-string>Ana R.</text-string>"), std::string::npos);

    struct Failure {
        std::vector<std::string> args;
        std::string message;
    };
    // Each of these fails inside ParseCommandLine; the import case shows the file name echoed with
    // its quotes removed.
    const std::vector<Failure> failures = {
        {{"-validate"}, "Required file name is missing"},
        {{"-import", "-FileName=\"" + out + "/none.xml\""}, "File " + out + "/none.xml was not found"},
        {{"-sign", "-SignatureType=F"}, "Required file name is missing"},
        {{"-frobnicate"}, "Command -frobnicate is not supported"},
        {{"-Outputdir=" + out}, "Command -Outputdir=" + out + " is not supported"},
    };
    for (const Failure& failure : failures) {
        try {
            parse(failure.args);
            ADD_FAILURE() << failure.message;
        } catch (const EPMSException& e) {
            EXPECT_EQ(e.what(), failure.message);
        }
    }
    // The program alone: no command at all.
    client.SetCommandLine({"filingclient"});
    try {
        client.ParseCommandLine();
        ADD_FAILURE();
    } catch (const EPMSException& e) {
        // The two spaces come from the empty command put into the message.
        EXPECT_STREQ(e.what(), "Command  is not supported");
    }
}

TEST_F(PMSClientTest, TheGatewaysResponseIsWrittenByteForByteAndItsArchiveUnpacked)
{
    // The href's name is "result.dat", so the part is saved as result.zip, unpacked into out and
    // then deleted.
    server.queueReply(ArchiveReply("cid:result.dat", "result", e3test::ReadWholeFile(kZips + "py_tree.zip")));
    EXPECT_EQ(Run({"-validate", "-FileName=" + file, "-Outputdir=" + out}), kPMSExitResponseWritten);
    // The escaped text inside PMSResponse is written back exactly, including its final newline.
    EXPECT_EQ(Response(), kGatewayResponse);
    EXPECT_EQ(e3test::ReadWholeFile(out + "/a.txt"), "alpha\n");
    EXPECT_EQ(e3test::ReadWholeFile(out + "/b.txt"), "bravo\n");
    EXPECT_FALSE(fs::exists(out + "/result.zip")) << "unpacked archives are deleted";

    // The request: the meta parameter first, then the attachment, as multipart.
    const std::string request = server.requests().back();
    EXPECT_NE(request.find("POST /soap/IIPMSGateway"), std::string::npos);
    EXPECT_NE(request.find("multipart/related"), std::string::npos);
    const auto meta = request.find("<p:meta>");
    // The attachment element points at its binary part through a cid href.
    const auto attachment = request.find("<p:attachment href=\"cid:app\"");
    EXPECT_NE(meta, std::string::npos);
    EXPECT_NE(attachment, std::string::npos);
    EXPECT_LT(meta, attachment);
    // The request document travels escaped as text inside p:meta; pdf_preview is "no" because
    // -PdfPreview was not given.
    EXPECT_NE(request.find("&lt;validate pdf_preview=&quot;no&quot;"), std::string::npos);
    // The application file's bytes go unescaped into the attachment part.
    EXPECT_NE(request.find("<application/>"), std::string::npos);

    // The run's temporary folder went with the client; nothing else is left.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
}

// The gateway's types namespace and the envelope part's Content-ID come from
// the INI file beside the program; missing or empty keys keep the defaults.
TEST_F(PMSClientTest, TypesNamespaceAndEnvelopeContentIdComeFromTheIniFile)
{
    struct Case {
        std::string ini;
        std::string ns;
        std::string contentID;
    };
    // Three cases: an empty INI file, present but empty keys, and both keys set; the first two
    // must give the same defaults.
    const Case cases[] = {
        {"", "http://pms.e3filing.local/pms/types", "<http://pms.e3filing.local/pms/response.xml>"},
        {"[WEB]\nPMSTypesNamespace=\nPMSEnvelopeContentID=\n", "http://pms.e3filing.local/pms/types",
         "<http://pms.e3filing.local/pms/response.xml>"},
        {"[WEB]\nPMSTypesNamespace=http://gw.example/pms/types\n"
         "PMSEnvelopeContentID=<http://gw.example/pms/response.xml>\n",
         "http://gw.example/pms/types", "<http://gw.example/pms/response.xml>"},
    };
    // Points the client's executable name into dir so that it reads dir/filingclient.ini; it is
    // reset after the loop so later tests get the default, and EXPECT failures do not stop it from
    // being reached.
    u3::SetExeNameOverride(dir.str() + "/filingclient");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.write("filingclient.ini", c.ini);
        e3test::LoopbackHttpServer::Reply plain;
        // No rattachment, so only the response is written and nothing is unpacked.
        plain.body = EnvelopeWith("<PMSResponse>" + Escaped(kGatewayResponse) + "</PMSResponse>");
        server.queueReply(plain);
        EXPECT_EQ(Run({"-validate", "-FileName=" + file, "-Outputdir=" + out}), kPMSExitResponseWritten);
        const std::string request = server.requests().back();
        // The namespace has to appear as the p prefix declaration that closes its tag.
        EXPECT_NE(request.find(" xmlns:p=\"" + c.ns + "\">"), std::string::npos) << request;
        EXPECT_NE(request.find("\r\nContent-ID: " + c.contentID + "\r\n"), std::string::npos) << request;
    }
    u3::SetExeNameOverride("");
}

TEST_F(PMSClientTest, ArchivesAreOnlyTakenWhereTheyAreExpectedAndSafelyNamed)
{
    const std::string zip = e3test::ReadWholeFile(kZips + "py_tree.zip");
    // A name that climbs is reduced to its file name.
    server.queueReply(ArchiveReply("cid:../../evil.dat", "evil", zip));
    EXPECT_EQ(Run({"-information", "-Outputdir=" + out}), kPMSExitResponseWritten);
    EXPECT_TRUE(fs::exists(out + "/a.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "evil.zip"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil.zip"));

    // The name is what follows the href's first ":", all of it when there is
    // none; the part was saved under that name without its extension.
    for (const char* href : {"result", "urn:x:result.dat"}) {
        SCOPED_TRACE(href);
        // Clears the previous run's files so that each existence check reflects only this run; the
        // client recreates out.
        fs::remove_all(out);
        const std::string name = fs::path(href).stem().string();
        // Trace: "urn:x:result.dat" has stem "urn:x:result" and its first ':' at index 3, giving
        // cid "x:result"; "result" has no ':', so npos + 1 wraps to 0 and the whole "result" is
        // kept.
        const std::string cid = name.substr(name.find(':') + 1);
        server.queueReply(ArchiveReply(href, cid, zip));
        EXPECT_EQ(Run({"-exportzip", "-Outputdir=" + out}), kPMSExitResponseWritten);
        EXPECT_TRUE(fs::exists(out + "/b.txt"));
    }

    // Commands that return nothing leave a returned part alone.
    fs::remove_all(out);
    server.queueReply(ArchiveReply("cid:r", "r", zip));
    // -send does not take returned parts, so the archive is not unpacked.
    EXPECT_EQ(Run({"-send", "-Outputdir=" + out}), kPMSExitResponseWritten);
    EXPECT_FALSE(fs::exists(out + "/a.txt"));

    // A damaged archive is kept, the response still stands.
    fs::remove_all(out);
    server.queueReply(ArchiveReply("cid:r", "r", e3test::ReadWholeFile(kZips + "py_badcrc.zip")));
    // The bad CRC stops extraction, yet the exit code still reports a written response, and r.zip
    // stays beside it.
    EXPECT_EQ(Run({"-exportzip", "-Outputdir=" + out}), kPMSExitResponseWritten);
    EXPECT_TRUE(fs::exists(out + "/r.zip"));
    EXPECT_FALSE(fs::exists(out + "/bad.txt"));

    // No rattachment: only the response.
    fs::remove_all(out);
    e3test::LoopbackHttpServer::Reply plain;
    plain.body = EnvelopeWith("<PMSResponse>" + Escaped(kGatewayResponse) + "</PMSResponse>");
    server.queueReply(plain);
    EXPECT_EQ(Run({"-exportzip", "-Outputdir=" + out}), kPMSExitResponseWritten);
    // The one entry is PMSResponse.xml.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// Every failure becomes an error response with id 36 and the client's exit
// code says so.
TEST_F(PMSClientTest, FailuresAreWrittenAsErrorResponses)
{
    struct Case {
        const char* what;
        e3test::LoopbackHttpServer::Reply reply;
        std::string message;
    };
    e3test::LoopbackHttpServer::Reply fault;
    // The fault arrives with HTTP status 500, as SOAP faults do.
    fault.status = 500;
    const std::string faultEnvelope =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>Server</faultcode><faultstring>Gateway says %s "
        "no</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Puts a word into the fault text at %s and prepends the given XML declaration, so the three
    // fault replies differ only in declaration and encoding.
    const auto withWord = [&](const std::string& declaration, const std::string& word) {
        std::string body = faultEnvelope;
        body.replace(body.find("%s"), 2, word);
        return declaration + body;
    };
    fault.body = withWord("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xc3\xa9");
    // A reply that names no encoding is in the engine's code page.
    e3test::LoopbackHttpServer::Reply fault1252 = fault;
    // The same word as a single byte, with no encoding named; all three fault cases must produce
    // the same UTF-8 message.
    fault1252.body = withWord("<?xml version=\"1.0\"?>", "\xe9");
    e3test::LoopbackHttpServer::Reply faultBare = fault;
    faultBare.body = withWord("", "\xe9");
    e3test::LoopbackHttpServer::Reply garbage;
    garbage.body = "<html>not an envelope</html>";
    e3test::LoopbackHttpServer::Reply empty;
    // An empty reply counts as a lost connection, just like no server at all.
    empty.body = "";
    const std::vector<Case> cases = {
        {"fault", fault, "Gateway says \u00e9 no"},
        {"fault without an encoding", fault1252, "Gateway says \u00e9 no"},
        {"fault without a declaration", faultBare, "Gateway says \u00e9 no"},
        {"garbage", garbage, "SOAP error: Wrong XML format in the SOAP response (\"<html>not an envelope</html>\")"},
        {"empty", empty, "Connection to server lost. Please close and retry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.queueReply(c.reply);
        // -Language and -Mode come after the command yet are read before sending, so the error
        // response carries production and fr.
        EXPECT_EQ(Run({"-remove", "-ApplID=3", "-Outputdir=" + out, "-Language=fr", "-Mode=production"}),
                  kPMSExitErrorWritten);
        std::string id;
        EXPECT_EQ(ErrorText(&id), c.message);
        EXPECT_EQ(id, "36");
        EXPECT_NE(Response().find("mode=\"production\" language=\"fr\" result=\"failure\""), std::string::npos);
    }

    // Before -Language and -Mode were read: demo and English; nothing is sent.
    const std::size_t sent = server.requests().size();
    EXPECT_EQ(Run({"-validate", "-Outputdir=" + out, "-Language=fr", "-Mode=production"}), kPMSExitErrorWritten);
    EXPECT_EQ(ErrorText(), "Required file name is missing");
    EXPECT_NE(Response().find("mode=\"demo\" language=\"en\" result=\"failure\""), std::string::npos);
    EXPECT_EQ(server.requests().size(), sent);
}

// Command-line texts are bytes; what is not UTF-8 in them must not make the
// request or the error response ill-formed.
TEST_F(PMSClientTest, BytesThatAreNotUtf8StayOutOfTheDocuments)
{
    // The file name holds a byte that is not UTF-8; the message shows U+FFFD in its place, and
    // xmllint confirms the file is well-formed.
    EXPECT_EQ(Run({"-import", "-FileName=" + out + "/caf\xe9.xml", "-Outputdir=" + out}), kPMSExitErrorWritten);
    EXPECT_EQ(ErrorText(), "File " + out + "/caf\uFFFD.xml was not found");
    EXPECT_TRUE(e3test::RunProgram({"xmllint", "--noout", out + "/PMSResponse.xml"}).first == 0) << Response();

    e3test::LoopbackHttpServer::Reply plain;
    plain.body = EnvelopeWith("<PMSResponse>" + Escaped(kGatewayResponse) + "</PMSResponse>");
    server.queueReply(plain);
    // Bytes that are not UTF-8 in the user name and folder must be replaced in the request, and no
    // raw byte may get through.
    EXPECT_EQ(Run({"-remove", "-UserName=J\xfcrgen", "-Folder=Entw\xfcrfe", "-Outputdir=" + out}),
              kPMSExitResponseWritten);
    const std::string request = server.requests().back();
    EXPECT_NE(request.find("user_name=&quot;J\uFFFDrgen&quot;"), std::string::npos) << request;
    EXPECT_NE(request.find("&lt;folder&gt;Entw\uFFFDrfe&lt;/folder&gt;"), std::string::npos) << request;
    EXPECT_EQ(request.find("\xfc"), std::string::npos);
}

// The gateway gets the password in the engine's code page; one that code page
// cannot carry ends the run with an error response before anything is sent.
TEST_F(PMSClientTest, ThePasswordTravelsInTheEnginesCodePageOrNotAtAll)
{
    e3test::LoopbackHttpServer::Reply plain;
    plain.body = EnvelopeWith("<PMSResponse>" + Escaped(kGatewayResponse) + "</PMSResponse>");
    server.queueReply(plain);
    // This password is representable in the engine's code page, so it is sent Base64-encoded in
    // the password attribute.
    EXPECT_EQ(Run({"-remove", "-UserName=u", "-Password=p\u00e4ss", "-Outputdir=" + out}), kPMSExitResponseWritten);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests().back().find("password=&quot;cORzcw==&quot;"), std::string::npos)
        << server.requests().back();

    // These characters are outside Windows-1252, so the run ends with error 36 before sending, and
    // the request count stays at 1.
    EXPECT_EQ(Run({"-remove", "-UserName=u", "-Password=\u043f\u0430\u0440", "-Outputdir=" + out}),
              kPMSExitErrorWritten);
    std::string id;
    EXPECT_NE(ErrorText(&id).find("Windows-1252"), std::string::npos) << Response();
    EXPECT_EQ(id, "36");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(PMSClientTest, NoGatewayMeansTheConnectionLostTextAfterTheTries)
{
    // No server is listening on this port; after two tries Call throws EPMSFatal, but it still
    // writes the connection-lost error response.
    TPMSSOAPClient client("127.0.0.1", std::to_string(e3test::LoopbackHttpServer::UnusedPort()), true);
    client.SetRetries(2);
    client.SetCommandLine({"filingclient", "-send", "-Outputdir=" + out});
    std::string result;
    EXPECT_THROW(client.Call(result), EPMSFatal);
    EXPECT_EQ(ErrorText(), "Connection to server lost. Please close and retry.");
}

// A "Temp" folder the user keeps in the output folder is neither used nor
// removed; the run's own folder goes, after success and after failure.
TEST_F(PMSClientTest, AnExistingTempFolderIsLeftAlone)
{
    // The user's Temp folder holds a file named like the archive's cid, so any use of that folder
    // by the run would overwrite or unpack into it.
    const std::string kept = dir.write("out/Temp/mine.txt", "keep me");
    dir.write("out/Temp/r", "not the archive");
    server.queueReply(ArchiveReply("cid:r", "r", e3test::ReadWholeFile(kZips + "py_tree.zip")));
    EXPECT_EQ(Run({"-validate", "-FileName=" + file, "-Outputdir=" + out}), kPMSExitResponseWritten);
    EXPECT_TRUE(fs::exists(out + "/a.txt"));
    // The second run fails because it has no file name, which shows the Temp folder survives a
    // failed run too.
    EXPECT_EQ(Run({"-validate", "-Outputdir=" + out}), kPMSExitErrorWritten);
    EXPECT_EQ(e3test::ReadWholeFile(kept), "keep me");
    EXPECT_EQ(e3test::ReadWholeFile(out + "/Temp/r"), "not the archive");
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_TRUE(entry.is_regular_file() || entry.path().filename() == "Temp") << entry.path();
}

TEST_F(PMSClientTest, AResponseThatCannotBeWrittenIsReportedAsNothingWritten)
{
    // The response's name is taken by a folder: neither the gateway's
    // response nor the error response can be written.
    fs::create_directories(out + "/PMSResponse.xml");
    e3test::LoopbackHttpServer::Reply plain;
    plain.body = EnvelopeWith("<PMSResponse>" + Escaped(kGatewayResponse) + "</PMSResponse>");
    server.queueReply(plain);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"-send", "-Outputdir=" + out}), kPMSExitNothingWritten);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PMSResponse.xml"), std::string::npos) << err;

    // A reply without a response document writes nothing either.
    fs::remove(out + "/PMSResponse.xml");
    // The fields are status, content type, body and a final flag; the envelope holds no
    // PMSResponse, so the client reports it on stderr and writes no file.
    server.queueReply(plain = {200, "text/xml", EnvelopeWith("<other>x</other>"), false});
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"-send", "-Outputdir=" + out}), kPMSExitNothingWritten);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no response document"), std::string::npos);
    EXPECT_FALSE(fs::exists(out + "/PMSResponse.xml"));
}

} // namespace
