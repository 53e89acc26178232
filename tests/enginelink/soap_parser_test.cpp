/*
 * Tests the SOAP parser's envelope writing, its reading of replies in each form, its
 * case-insensitive parameter list, multipart bodies with file attachments and their folder, and
 * the one-pass envelope scan. Most tests compare two routes to one result: the parser's writer
 * against a tree written by the XML model, a reply read from a named string against one read from
 * a temporary copy, a reused parser against a fresh one, and the scan against the full XML reader.
 * ReadingOf flattens a parser's observable state, or the exception it threw, into one string, so
 * each pair compares with a single EXPECT_EQ. Attachment tests run inside temporary directories
 * and check that the parser removes its attachment folder when it is destroyed.
 */
#include "enginelink/SOAPParser.h"

#include "enginelink/EnvelopeScan.h"
#include "enginelink/SOAPMimeDecoder.h"
#include "lib/u3/ProgramOutput.h"
#include "support/TempDir.h"
#include "u3/Base64.h"
#include "u3/Exceptions.h"
#include "u3/Files.h"
#include "u3/StrLib.h"
#include "u3/XMLParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using enginelink::Te3SOAPParamList;
using enginelink::Te3SOAPParser;

namespace {

// The root start tag is left without its closing '>' because the gateway form adds an xmlns:p
// attribute before closing it, as the check near the end of the well-formedness test shows.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                          " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                          " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"";

// WriteEnvelope fills a string the caller supplies; this wraps it so a test can use the text as a
// value.
std::string Envelope(Te3SOAPParser& parser)
{
    std::string text;
    parser.WriteEnvelope(text);
    return text;
}

// The operation is given in single quotes, which SetOperation strips. SenderType is a new name
// with an empty value, so it is still added and written as an empty element. EventValues holds
// markup characters, a quote and CR LF so that every escape appears in the expected text.
void PrepareExecuteEvent(Te3SOAPParser& parser)
{
    parser.SetURN(enginelink::kGUIEngineURN);
    parser.SetServerUserID("U1");
    parser.SetRequestID("R7");
    parser.SetOperation("'ExecuteEvent'");
    parser.SetParam("SenderClass", "TButton");
    parser.SetParam("SenderName", "btnOK");
    parser.SetParam("SenderType", "");
    parser.SetParam("EventName", "OnClick");
    parser.SetParam("EventValues", "a<b & \"c\"\r\nline2");
}

std::string ReadFile(const std::string& path)
{
    return e3test::ReadWholeFile(path);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The expected text fixes the exact layout: CR LF line ends, four spaces per level, ServerUserID
// and RequestID before the parameters, parameters in the order they were set, and CR LF written as
// character references.
TEST(Te3SOAPParserTest, ExecuteEventRequestIsWrittenByteForByte)
{
    Te3SOAPParser parser;
    PrepareExecuteEvent(parser);
    const std::string expected = kHead +
        ">\r\n"
        "    <SOAP-ENV:Body>\r\n"
        "        <m:ExecuteEvent xmlns:m=\"urn:SOAPServer_Intf-IIZerk3Service\">\r\n"
        "            <ServerUserID xsi:type=\"xsd:string\">U1</ServerUserID>\r\n"
        "            <RequestID xsi:type=\"xsd:string\">R7</RequestID>\r\n"
        "            <SenderClass xsi:type=\"xsd:string\">TButton</SenderClass>\r\n"
        "            <SenderName xsi:type=\"xsd:string\">btnOK</SenderName>\r\n"
        "            <SenderType xsi:type=\"xsd:string\"></SenderType>\r\n"
        "            <EventName xsi:type=\"xsd:string\">OnClick</EventName>\r\n"
        "            <EventValues xsi:type=\"xsd:string\">a&lt;b &amp; &quot;c&quot;&#xD;&#xA;line2</EventValues>\r\n"
        "        </m:ExecuteEvent>\r\n"
        "    </SOAP-ENV:Body>\r\n"
        "</SOAP-ENV:Envelope>";
    EXPECT_EQ(Envelope(parser), expected);
}

// The same envelope built as a tree of the XML model and written by its
// indenting writer.
std::string ModelEnvelope(const Te3SOAPParser& parser)
{
    // The gateway form is chosen by comparing the URN while ignoring case, the same way the parser
    // does, so an upper-case URN also selects it.
    const bool pms = u3::SameText(parser.URN(), enginelink::kPMSGatewayURN);
    // Every non-gateway child carries xsi:type="xsd:string"; the helper returns the new tag so
    // parameter attributes can be added after that attribute.
    auto typed = [](u3::TXMLTag& parent, const std::string& name, const std::string& value) -> u3::TXMLTag& {
        u3::TXMLTag& tag = parent.AddChild(name, value);
        tag.AddAttribute("xsi:type", "xsd:string");
        return tag;
    };
    u3::TXMLSimpleDocument document;
    document.SetUTF8(true);
    u3::TXMLTag& root = document.CreateRoot("SOAP-ENV:Envelope");
    root.AddAttribute("xmlns:SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/");
    root.AddAttribute("xmlns:xsd", "http://www.w3.org/2001/XMLSchema");
    root.AddAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    root.AddAttribute("xmlns:SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/");
    if (pms)
        root.AddAttribute("xmlns:p", enginelink::PMSTypesNamespace);
    u3::TXMLTag& body = root.AddChild("SOAP-ENV:Body");
    // A fault string takes priority over response mode and call mode. In the "fault" form below,
    // the result that was set is therefore never written.
    if (!parser.FaultString().empty()) {
        u3::TXMLTag& fault = body.AddChild("SOAP-ENV:Fault");
        // For example, operation "Connect" gives the faultcode "SOAP-ENV:Server.Connect", which
        // matches the fault checked in the well-formedness test.
        fault.AddChild("faultcode", "SOAP-ENV:Server." + parser.Operation());
        fault.AddChild("faultstring", parser.FaultString());
        fault.AddChild("faultactor", parser.ServerUserID());
    } else if (parser.ResponseMode()) {
        u3::TXMLTag& response = body.AddChild("m:" + parser.Operation() + "Response");
        response.AddAttribute("xmlns:m", parser.URN());
        // In gateway responses the two ids are p-prefixed and untyped, while "return" stays typed
        // and unprefixed. A gateway response with no ids still writes them as empty elements.
        if (pms) {
            response.AddChild("p:ServerUserID", parser.ServerUserID());
            response.AddChild("p:RequestID", parser.RequestID());
        } else {
            typed(response, "ServerUserID", parser.ServerUserID());
            typed(response, "RequestID", parser.RequestID());
        }
        typed(response, "return", parser.ReturnValue());
    } else {
        u3::TXMLTag& call = body.AddChild("m:" + parser.Operation());
        call.AddAttribute("xmlns:m", parser.URN());
        // Gateway calls carry no ids at all; the well-formedness test checks that "ServerUserID"
        // never appears in such a call.
        if (!pms) {
            typed(call, "ServerUserID", parser.ServerUserID());
            typed(call, "RequestID", parser.RequestID());
        }
        for (int i = 0; i < parser.ParamCount(); ++i) {
            const auto& entry = parser.Params().At(i);
            u3::TXMLTag& element =
                pms ? call.AddChild("p:" + entry.name, entry.value) : typed(call, entry.name, entry.value);
            // Attributes follow xsi:type in the order they were set. Because AddAttribute may
            // refuse a name whose local part clashes, this is where the model throws for the
            // refused cases.
            for (const auto& [name, value] : entry.attributes)
                element.AddAttribute(name, value);
        }
    }
    return document.SaveToString();
}

// Every form of envelope, with names the model splits at a colon, attributes
// and values full of reserved characters, comes out as the XML model would
// write the same tree; and names the model refuses are refused alike, leaving
// the caller's text as it was.
TEST(Te3SOAPParserTest, EnvelopesAreWrittenAsTheXMLModelWritesThem)
{
    // One short run holds every markup character, both quotes, CR, LF, tab, space and a non-ASCII
    // UTF-8 sequence, so each escape rule is exercised in every position it is used.
    const std::string special = "<&>'\"\r\n\t \xC3\xA4";
    auto request = [&](Te3SOAPParser& p, const std::string& urn) {
        p.SetURN(urn);
        p.SetServerUserID("U" + special);
        p.SetRequestID("R&1");
        // A colon in the operation, a leading colon and a name with two colons test how names are
        // split at a colon in element and attribute names alike.
        p.SetOperation("Op:Name");
        // The 40-character padding on each side places the escapes in the middle of a longer value
        // instead of at its ends.
        p.SetParam("plain", std::string(40, 'x') + special + std::string(40, 'y'));
        p.SetParam(":leading", "v");
        p.SetParam("a:b:c", "");
        p.SetParamAttribute(":leading", "href", "cid:" + special);
        p.SetParamAttribute(":leading", ":x", "1");
        p.SetParamAttribute("plain", "q:r", "2");
        p.SetParamAttribute("plain", "q", "3");
    };
    using Setup = std::function<void(Te3SOAPParser&)>;
    // Each form is a setup function run on a fresh parser: gateway and non-gateway calls, a call
    // with no parameters, a default parser with nothing set, responses of both kinds, and a fault.
    const std::vector<std::pair<const char*, Setup>> forms = {
        {"call", [&](Te3SOAPParser& p) { request(p, enginelink::kGUIEngineURN); }},
        {"gateway call", [&](Te3SOAPParser& p) { request(p, enginelink::kPMSGatewayURN); }},
        {"gateway call without parameters",
         [](Te3SOAPParser& p) {
             p.SetURN(enginelink::kPMSGatewayURN);
             p.SetOperation("Ping");
         }},
        {"call without anything", [](Te3SOAPParser&) {}},
        {"response",
         [&](Te3SOAPParser& p) {
             p.SetURN("urn:" + special);
             p.SetOperation("GetFile");
             p.SetServerUserID("U1");
             p.SetResult(special + std::string(100, 'Z') + special);
         }},
        {"gateway response",
         [&](Te3SOAPParser& p) {
             p.SetURN(enginelink::kPMSGatewayURN);
             p.SetOperation("Submit");
             p.SetRequestID(special);
             p.SetResult("1");
         }},
        {"fault",
         [&](Te3SOAPParser& p) {
             p.SetOperation(special);
             p.SetServerUserID("U9");
             p.SetFaultString("no " + special);
             p.SetResult("not written");
         }},
    };
    for (const auto& [label, setup] : forms) {
        SCOPED_TRACE(label);
        Te3SOAPParser parser;
        setup(parser);
        // The string starts out non-empty to show that WriteEnvelope replaces the caller's text
        // rather than appending to it.
        std::string text = "previous text";
        parser.WriteEnvelope(text);
        EXPECT_EQ(text, ModelEnvelope(parser));
        // Written again into storage already large enough: the same text.
        parser.WriteEnvelope(text);
        EXPECT_EQ(text, ModelEnvelope(parser));
    }

    // Each extra attribute name clashes with a name the parameter already has once both are
    // reduced to their local part. "TYPE" meets the local name of xsi:type in another letter case,
    // and "x" meets the local part of "a:x".
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"TYPE", enginelink::kGUIEngineURN}, // the local name of xsi:type
        {"x", enginelink::kPMSGatewayURN},   // after "a:x"
    };
    for (const auto& [attribute, urn] : refused) {
        SCOPED_TRACE(attribute);
        Te3SOAPParser parser;
        parser.SetURN(urn);
        parser.SetOperation("Op");
        parser.SetParamAttribute("p", "a:x", "1");
        parser.SetParamAttribute("p", attribute, "2");
        std::string text = "previous text";
        // Both writers must refuse the same names with the same exception type. WriteEnvelope must
        // also leave the caller's text untouched when it fails, which is checked on the next line
        // but one.
        EXPECT_THROW(ModelEnvelope(parser), u3::EXMLSimpleException);
        EXPECT_THROW(parser.WriteEnvelope(text), u3::EXMLSimpleException);
        EXPECT_EQ(text, "previous text");
    }
    // Many attributes on one parameter are checked the same way.
    Te3SOAPParser many;
    many.SetOperation("Op");
    // Forty names "n:a0" to "n:a39" share one prefix but have distinct local parts, so all are
    // accepted. Adding "A39" then clashes with the local part "a39" when case is ignored, and the
    // write throws.
    for (int i = 0; i < 40; ++i)
        many.SetParamAttribute("p", "n:a" + std::to_string(i), "v");
    std::string text;
    many.WriteEnvelope(text);
    EXPECT_EQ(text, ModelEnvelope(many));
    many.SetParamAttribute("p", "A39", "v");
    EXPECT_THROW(many.WriteEnvelope(text), u3::EXMLSimpleException);
}

TEST(Te3SOAPParserTest, ALongReturnValueIsReadWholeAndTakenOut)
{
    // Long enough to leave the string's own small buffer, with escapes at both
    // ends and a line break kept inside the value.
    const std::string value = std::string(70000, 'A') + "\r\n" + std::string(70000, '/');
    // The value is read back whole: "&amp;" and "&lt;" at its two ends decode to '&' and '<', and
    // the CR LF in the middle is kept as CR LF.
    Te3SOAPParser parser;
    parser.ReadEnvelope("<Envelope><Body><GetFileResponse><return>&amp;" + value +
                        "&lt;</return></GetFileResponse></Body></Envelope>");
    EXPECT_EQ(parser.ReturnValue(), "&" + value + "<");
    // TakeReturnValue hands the value over and leaves ReturnValue empty, while response mode stays
    // set.
    EXPECT_EQ(parser.TakeReturnValue(), "&" + value + "<");
    EXPECT_EQ(parser.ReturnValue(), "");
    EXPECT_TRUE(parser.ResponseMode());
}

// What one reading left in the parser, or what it threw.
std::string ReadingOf(const std::function<void(Te3SOAPParser&)>& read)
{
    Te3SOAPParser parser;
    try {
        read(parser);
    } catch (const std::exception& error) {
        return std::string("threw: ") + error.what();
    }
    std::string out = "op=" + parser.Operation() + "|fault=" + parser.FaultString() + "|user=" + parser.ServerUserID() +
        "|request=" + parser.RequestID() + "|response=" + (parser.ResponseMode() ? "1" : "0") +
        "|return=" + parser.ReturnValue();
    for (int i = 0; i < parser.ParamCount(); ++i) {
        const Te3SOAPParamList::Entry& entry = parser.Params().At(i);
        out += "|" + entry.name + "=" + entry.Value();
        for (const auto& [name, value] : entry.attributes)
            out += " " + name + "=" + value;
    }
    return out;
}

// Each case is read once from a named string and once from a temporary copy, and the two summaries
// must be identical, including the message when reading throws.
TEST(Te3SOAPParserTest, AReplyGivenUpReadsAsTheSameReplyKept)
{
    // A reply the caller gives up has its long return value taken where it
    // lies; every reply must read exactly as it does when kept.
    const std::string run = std::string(70000, 'Q') + "+/09";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const auto reply = [&](const std::string& inner, const std::string& head = "") {
        return (head.empty() ? decl : head) + "<SOAP-ENV:Envelope><SOAP-ENV:Body>" + inner +
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    };
    const std::string ids = "<ServerUserID>u-1</ServerUserID><RequestID>9</RequestID>";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"plain",
         reply("<NS1:GetFileResponse>" + ids + "<return xsi:type=\"xsd:string\">" + run +
               "</return></NS1:GetFileResponse>")},
        {"escapes", reply("<GetFileResponse><return>&amp;" + run + "&#x41;&lt;</return></GetFileResponse>")},
        {"line breaks",
         reply("<GetFileResponse><return>" + run + "\r\n" + run + "\n" + run + "</return></GetFileResponse>")},
        {"long comment", reply("<!-- " + run + " --><GetFileResponse><return>ok</return></GetFileResponse>")},
        {"comment ends in the run",
         reply("<!-- a>" + run + " --><GetFileResponse><return>ok</return></GetFileResponse>")},
        {"'>' in an attribute", reply("<GetFileResponse><return a=\"x>y\">" + run + "</return></GetFileResponse>")},
        {"second response",
         reply("<AResponse><return>" + run +
               "</return></AResponse>"
               "<BResponse><return>last</return></BResponse>")},
        {"call parameter", reply("<DoIt><FileName>" + run + "</FileName><Path>/x</Path></DoIt>")},
        {"fault", reply("<Fault><faultstring>" + run + "</faultstring></Fault>")},
        {"stand-in elsewhere",
         reply("<GetFileResponse><ServerUserID>e3LongTextRunStandIn7q2Zx9</ServerUserID>"
               "<return>" +
               run + "</return></GetFileResponse>")},
        {"not well-formed", reply("<GetFileResponse><return>" + run + "</retur></GetFileResponse>")},
        {"no envelope",
         decl + "<Other><Body><GetFileResponse><return>" + run + "</return></GetFileResponse></Body></Other>"},
        {"code page",
         reply("<GetFileResponse><return>\xE9" + run + "</return></GetFileResponse>",
               "<?xml version=\"1.0\" encoding=\"windows-1252\"?>")},
        {"no encoding",
         reply("<GetFileResponse><return>\xE9" + run + "</return></GetFileResponse>", "<?xml version=\"1.0\"?>")},
        {"short", reply("<GetFileResponse><return>short &amp; plain</return></GetFileResponse>")},
        {"broken UTF-8", reply("<GetFileResponse><return>" + run + "\xFF\xFE" + run + "</return></GetFileResponse>")},
        {"control character", reply("<GetFileResponse><return>" + run + "\x01" + run + "</return></GetFileResponse>")},
        {"blanks", reply("<GetFileResponse><return>  " + run + " " + run + "  </return></GetFileResponse>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = ReadingOf([&](Te3SOAPParser& p) { p.ReadEnvelope(c.text); });
        const std::string givenUp = ReadingOf([&](Te3SOAPParser& p) { p.ReadEnvelope(std::string(c.text)); });
        EXPECT_EQ(givenUp, kept);
    }
    // The whole value comes back, escapes decoded, either way.
    Te3SOAPParser parser;
    parser.ReadEnvelope(std::string(cases[1].text));
    EXPECT_EQ(parser.TakeReturnValue(), "&" + run + "A<");
    // A second reading into the same parser replaces the return value that was taken before it.
    parser.ReadEnvelope(std::string(cases[0].text));
    EXPECT_EQ(parser.TakeReturnValue(), run);
}

TEST(Te3SOAPParserTest, EveryEnvelopeFormIsWellFormedXML)
{
    Te3SOAPParser request;
    PrepareExecuteEvent(request);
    // SetAttachment adds an "attachment" parameter whose href is "cid:" plus the file's name
    // without its directory or extension. For "/tmp/in/Form 1.tif" that is "cid:Form 1", with the
    // space kept.
    request.SetAttachment("/tmp/in/Form 1.tif", false);

    Te3SOAPParser pms;
    // The URN's letter case differs from the constant, yet it still selects the gateway form.
    pms.SetURN("URN:SOAPSERVER_INTF-IIPMSGATEWAY"); // compared without case
    pms.SetOperation("\"Submit\"");
    pms.SetServerUserID("never written");
    // The value is itself escaped XML, so its "&amp;" is escaped once more to "&amp;amp;" and the
    // apostrophes become "&apos;".
    pms.SetParam("meta", "<?xml version=\"1.0\"?>\r\n<req id='1'>x &amp; y</req>");

    Te3SOAPParser response;
    response.SetURN(enginelink::kGUIEngineURN);
    response.SetOperation("GetFile");
    response.SetServerUserID("U1");
    response.SetResult("ok <done>");

    Te3SOAPParser pmsResponse;
    pmsResponse.SetURN(enginelink::kPMSGatewayURN);
    pmsResponse.SetOperation("Submit");
    pmsResponse.SetResult("1");

    Te3SOAPParser fault;
    fault.SetOperation("Connect");
    fault.SetServerUserID("U9");
    fault.SetFaultString("no \"engine\"");

    const std::string pmsText = Envelope(pms);
    EXPECT_THAT(pmsText, testing::HasSubstr(" xmlns:p=\"http://pms.e3filing.local/pms/types\">\r\n"));
    EXPECT_THAT(pmsText,
                testing::HasSubstr("<m:Submit xmlns:m=\"URN:SOAPSERVER_INTF-IIPMSGATEWAY\">\r\n"
                                   "            <p:meta>&lt;?xml version=&quot;1.0&quot;?&gt;&#xD;&#xA;&lt;req "
                                   "id=&apos;1&apos;&gt;x &amp;amp; y&lt;/req&gt;</p:meta>\r\n"
                                   "        </m:Submit>"));
    EXPECT_THAT(pmsText, testing::Not(testing::HasSubstr("ServerUserID")));

    const std::string requestText = Envelope(request);
    EXPECT_THAT(requestText,
                testing::HasSubstr("<attachment xsi:type=\"xsd:string\" href=\"cid:Form 1\"></attachment>"));

    const std::string pmsResponseText = Envelope(pmsResponse);
    EXPECT_THAT(pmsResponseText,
                testing::HasSubstr("<p:ServerUserID></p:ServerUserID>\r\n"
                                   "            <p:RequestID></p:RequestID>\r\n"
                                   "            <return xsi:type=\"xsd:string\">1</return>"));
    EXPECT_THAT(Envelope(fault),
                testing::HasSubstr("<SOAP-ENV:Fault>\r\n"
                                   "            <faultcode>SOAP-ENV:Server.Connect</faultcode>\r\n"
                                   "            <faultstring>no &quot;engine&quot;</faultstring>\r\n"
                                   "            <faultactor>U9</faultactor>\r\n"));

    // Every form must begin with the shared prolog and must pass xmllint's well-formedness check,
    // fed through standard input.
    for (Te3SOAPParser* parser : {&request, &pms, &response, &pmsResponse, &fault}) {
        const std::string text = Envelope(*parser);
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.starts_with(kHead));
        e3test::RunProgram({"xmllint", "--noout", "-"}, text);
    }
}

// What one parser writes, another reads back: names, values with markup and
// line breaks, and attributes.
TEST(Te3SOAPParserTest, WrittenRequestReadsBack)
{
    Te3SOAPParser writer;
    PrepareExecuteEvent(writer);
    // The value mixes non-ASCII UTF-8 with '&' and '<'. The attribute value below holds a double
    // quote, which must survive being written inside a quoted attribute.
    writer.SetParam("Text", "\xD0\x9F\xD1\x80\xD0\xB8 & <\xE2\x82\xAC>");
    writer.SetParamAttribute("Text", "note", "x\"y");

    Te3SOAPParser reader;
    reader.ReadEnvelope(Envelope(writer));
    EXPECT_EQ(reader.Operation(), "ExecuteEvent");
    EXPECT_EQ(reader.ServerUserID(), "U1");
    EXPECT_EQ(reader.RequestID(), "R7");
    // Parameter lookup ignores case, so the lower-case name finds "EventValues".
    EXPECT_EQ(reader.GetParam("eventvalues"), "a<b & \"c\"\r\nline2");
    EXPECT_EQ(reader.GetParam("Text"), "\xD0\x9F\xD1\x80\xD0\xB8 & <\xE2\x82\xAC>");
    EXPECT_EQ(reader.GetParamAttribute("Text", "note"), "x\"y");
    // The written xsi:type attribute is read back under its local name "type".
    EXPECT_EQ(reader.GetParamAttribute("Text", "type"), "xsd:string");
    // RequestID is read as a parameter as well; ServerUserID is not.
    ASSERT_EQ(reader.ParamCount(), 7);
    // Traced from the write: RequestID comes first, then SenderClass, SenderName and SenderType,
    // so SenderType is at index 3. The five event parameters plus "Text" and RequestID make 7, and
    // the empty SenderType is kept with an empty value.
    EXPECT_EQ(reader.Params().At(0).name, "RequestID");
    EXPECT_EQ(reader.Params().At(3).name, "SenderType");
    EXPECT_EQ(reader.Params().At(3).value, "");
}

TEST(Te3SOAPParserTest, ReadsRepliesOfEveryForm)
{
    struct Case {
        const char* name;
        std::string body;
        std::string operation, returnValue, fault, serverUserID;
        bool response;
    };
    // Wraps a body in a declaration and a root element whose name can be changed, so root-name
    // handling can be tested with the same body.
    auto envelope = [](const std::string& body, const std::string& root = "SOAP-ENV:Envelope") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root +
            " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">" + body + "</" + root + ">";
    };
    // An element named with the suffix "Response", in any letter case and with or without a
    // prefix, sets response mode and supplies the return value. In the "UTF-8 values" case the
    // first element "R" gives the operation, and the later response still sets the return value.
    const Case cases[] = {
        {"prefixed response",
         "<SOAP-ENV:Body><ns1:GetFileResponse><return>f.tif</return>"
         "<ServerUserID>S</ServerUserID></ns1:GetFileResponse></SOAP-ENV:Body>",
         "", "f.tif", "", "S", true},
        {"response in other letter case", "<body><getfileRESPONSE><return>r</return></getfileRESPONSE></body>", "", "r",
         "", "", true},
        {"fault",
         "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>x</faultcode><faultstring>boom &amp; more"
         "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>",
         "", "", "boom & more", "", false},
        {"comments inside the body are skipped",
         "<SOAP-ENV:Body><!-- first --><m:OnMessage><a>1</a>"
         "</m:OnMessage><!--last--></SOAP-ENV:Body>",
         "OnMessage", "", "", "", false},
        {"no body", "<Header/>", "", "", "", "", false},
        {"UTF-8 values", "<Body><R>\xC3\xA9t\xC3\xA9</R><XResponse><return>\xE2\x82\xAC</return></XResponse></Body>",
         "R", "\xE2\x82\xAC", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Te3SOAPParser parser;
        // The ServerUserID is set first to show that reading a body replaces it, with "" when the
        // reply has none. Only a reply without a body leaves "before" in place.
        parser.SetServerUserID("before");
        parser.ReadEnvelope(envelope(c.body));
        EXPECT_EQ(parser.Operation(), c.operation);
        EXPECT_EQ(parser.ReturnValue(), c.returnValue);
        EXPECT_EQ(parser.FaultString(), c.fault);
        EXPECT_EQ(parser.ResponseMode(), c.response);
        if (c.body != "<Header/>")
            EXPECT_EQ(parser.ServerUserID(), c.serverUserID);
        else
            EXPECT_EQ(parser.ServerUserID(), "before");
    }

    Te3SOAPParser plain;
    // A root named "Envelope" with no prefix is accepted as well.
    plain.ReadEnvelope(envelope("<Body><GoResponse><return>ok</return></GoResponse></Body>", "Envelope"));
    EXPECT_EQ(plain.ReturnValue(), "ok");

    const std::string lower = envelope("<Body/>", "envelope");
    Te3SOAPParser parser;
    // A lower-case root is a format error rather than a parse error. The parse-error handler comes
    // first so it can be told apart, and the message quotes the whole reply text.
    try {
        parser.ReadEnvelope(lower);
        FAIL() << "a lower-case root was accepted";
    } catch (const u3::EXMLSimpleException&) {
        FAIL() << "wrong exception";
    } catch (const u3::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "SOAP error: Wrong XML format in the SOAP response (\"" + lower + "\")");
    }
    // An unclosed Body is rejected by the XML reader with its own exception, and an empty reply
    // also throws.
    EXPECT_THROW(parser.ReadEnvelope("<Envelope><Body></Envelope>"), u3::EXMLSimpleException);
    EXPECT_THROW(parser.ReadEnvelope(""), u3::Exception);
}

// A parser reads reply after reply, as a client's does, each as a new parser
// reads it alone: nothing of a reply before, long or short, read in one pass
// or refused, stays in the next.
TEST(Te3SOAPParserTest, OneParserReadsReplyAfterReplyAsNewParsersDo)
{
    // Builds replies that share the same declaration and Body wrapper.
    const auto envelope = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SOAP-ENV:Envelope"
               " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n<SOAP-ENV:Body>" +
            body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    };
    // 300 elements, each with a double-quoted and a single-quoted attribute, make a reply far
    // larger than the others, so leftovers from a large reading would show in the smaller ones
    // that follow.
    std::string many = "<m:Many>";
    for (int i = 0; i < 300; ++i)
        many += "<P" + std::to_string(i) + " a=\"" + std::to_string(i) + "\" b='x'>v" + std::to_string(i) + "</P" +
            std::to_string(i) + ">";
    many += "</m:Many>";
    // The order puts short replies after long ones, an unclosed call that is refused, a reply with
    // a comment, a fault and finally a call with fewer parameters, so that any state kept from the
    // reply before shows up.
    const std::string replies[] = {
        envelope("<NS1:GoResponse><ServerUserID>u1</ServerUserID><return>one &amp; two</return></NS1:GoResponse>"),
        envelope(many),
        envelope("<m:Few><A k=\"1\">x</A><B>y</B></m:Few>"),
        envelope("<m:Open><A>x</A>"),
        envelope("<NS1:GoResponse><return>again</return></NS1:GoResponse>"),
        envelope("<!-- read by the XML reader --><m:Call><C>z</C></m:Call>"),
        envelope("<SOAP-ENV:Fault><faultstring>no</faultstring></SOAP-ENV:Fault>"),
        envelope(many),
        envelope("<m:Few><B>y</B></m:Few>"),
    };
    // The refusal message is recorded and then the fields are recorded anyway, so whatever a
    // refused reading leaves behind must also match a fresh parser.
    const auto state = [](Te3SOAPParser& parser, const std::string& reply) {
        std::string seen;
        try {
            parser.ReadEnvelope(reply);
        } catch (const std::exception& e) {
            seen = std::string("refused: ") + e.what() + "\n";
        }
        seen += parser.Operation() + "|" + parser.ReturnValue() + "|" + parser.FaultString() + "|" +
            parser.ServerUserID() + "|" + std::to_string(parser.ResponseMode()) + "\n";
        for (int i = 0; i < parser.ParamCount(); ++i) {
            seen += parser.Params().At(i).name + "=" + parser.Params().At(i).value;
            for (const auto& [name, value] : parser.Params().At(i).attributes)
                seen += " " + name + "=" + value;
            seen += "\n";
        }
        return seen;
    };
    Te3SOAPParser reused;
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply.substr(0, 160));
        Te3SOAPParser fresh;
        const std::string expected = state(fresh, reply);
        // Clear(true) between replies is what a reusing client does; the reused parser must then
        // read each reply exactly as a new one does.
        reused.Clear(true);
        EXPECT_EQ(state(reused, reply), expected);
    }
}

TEST(Te3SOAPParserTest, ParametersFollowTheListRules)
{
    Te3SOAPParser parser;
    parser.SetParam("A", "1");
    parser.SetParam("b", "2");
    // Names match without regard to case: setting "a" replaces "A"'s value in place and keeps the
    // spelling "A".
    parser.SetParam("a", "3"); // replaces, keeps its place and first spelling
    // Setting an attribute on a name not yet in the list creates the parameter, so "C" becomes the
    // third entry. Attribute names also match without case, so "HREF" replaces "href".
    parser.SetParamAttribute("C", "href", "cid:x");
    parser.SetParamAttribute("c", "HREF", "cid:y");
    parser.SetParamAttribute("c", "z", "1");
    ASSERT_EQ(parser.ParamCount(), 3);
    EXPECT_EQ(parser.Params().At(0).name, "A");
    EXPECT_EQ(parser.GetParam("A"), "3");
    EXPECT_EQ(parser.GetParamAttribute("C", "Href"), "cid:y");
    // An empty attribute value removes that attribute and leaves the other one, "z".
    parser.SetParamAttribute("c", "href", "");
    EXPECT_EQ(parser.Params().At(2).attributes.size(), 1u);
    EXPECT_EQ(parser.GetParamAttribute("c", "z"), "1");
    // An empty value removes an existing parameter; the entries after it move up, and "C" keeps
    // its attribute.
    parser.SetParam("A", ""); // removes
    EXPECT_EQ(parser.ParamCount(), 2);
    EXPECT_EQ(parser.GetParam("b"), "2");
    EXPECT_EQ(parser.GetParamAttribute("C", "z"), "1");

    // A reply naming a parameter twice: the second replaces the first, an
    // empty second removes it.
    parser.Clear(true);
    EXPECT_EQ(parser.GetParam("b"), "");
    // Traced through the rules: the second "x" replaces the value "one" and keeps attribute k from
    // the first. "<y/>" removes y, and "again" adds it back at the end, after x. ServerUserID is
    // taken as the id rather than as a parameter, so the count is 2.
    parser.ReadEnvelope("<Envelope><Body><Op><x k=\"1\">one</x><y>keep</y><x>two</x><y/><y>again</y>"
                        "<ServerUserID>s</ServerUserID></Op></Body></Envelope>");
    ASSERT_EQ(parser.ParamCount(), 2);
    EXPECT_EQ(parser.Params().At(0).name, "x");
    EXPECT_EQ(parser.GetParam("x"), "two");
    EXPECT_EQ(parser.GetParamAttribute("x", "k"), "1");
    EXPECT_EQ(parser.Params().At(1).name, "y");
    EXPECT_EQ(parser.GetParam("y"), "again");
    EXPECT_EQ(parser.ServerUserID(), "s");
}

// The same rules while the list grows past a few entries and shrinks again:
// a run of sets, replacements and removals in other spellings, and then the
// removal of every entry, checked after each step against a plain list
// searched from the front.
TEST(Te3SOAPParserTest, ParametersFollowTheListRulesHoweverManyThereAre)
{
    Te3SOAPParser parser;
    // A plain vector searched from the front mirrors the rules the parameter list must follow.
    std::vector<std::pair<std::string, std::string>> model;
    // Applies one set to both the parser and the mirror, then compares every position and looks up
    // every value through its lower-case name.
    const auto set = [&](const std::string& name, const std::string& value) {
        parser.SetParam(name, value);
        const auto it = std::find_if(model.begin(), model.end(),
                                     [&](const auto& entry) { return u3::SameText(entry.first, name); });
        if (it == model.end())
            model.emplace_back(name, value); // a new name is added even when empty
        else if (value.empty())
            model.erase(it);
        else
            it->second = value;
        ASSERT_EQ(parser.ParamCount(), int(model.size()));
        for (int i = 0; i < parser.ParamCount(); ++i) {
            EXPECT_EQ(parser.Params().At(i).name, model[std::size_t(i)].first);
            EXPECT_EQ(parser.GetParam(u3::LowerCase(model[std::size_t(i)].first)), model[std::size_t(i)].second);
        }
        // Names are drawn from 0 to 39, so "Param40" is never set and must always read as empty.
        EXPECT_EQ(parser.GetParam("Param40"), "");
    };
    // A fixed seed makes every run draw the same sequence. next returns a value below its
    // argument, taken from the bits above the lowest eight.
    unsigned state = 7;
    const auto next = [&state](unsigned below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        std::string name = "Param" + std::to_string(next(40));
        // Odd steps use the upper-case spelling, so replacements and removals often arrive in a
        // spelling other than the one the list keeps.
        if (step % 2)
            name = u3::UpperCase(name);
        set(name, next(4) == 0 ? std::string() : "v" + std::to_string(step));
    }
    // The list must have grown past 30 entries before the removal phase, so the test covers a list
    // well beyond a few entries.
    ASSERT_GT(model.size(), 30u);
    // Removes a randomly chosen remaining name, in upper case, until the list is empty, checking
    // after each removal.
    while (!model.empty()) {
        SCOPED_TRACE(model.size());
        set(u3::UpperCase(model[next(unsigned(model.size()))].first), "");
    }
}

TEST(Te3SOAPParserTest, ClearKeepsWhatLastsBetweenCalls)
{
    e3test::TempDir temp;
    Te3SOAPParser parser;
    parser.SetURN(enginelink::kGUIEngineURN);
    parser.SetAttachmentDir(temp.str() + "/att");
    parser.SetRequestID("R1");
    parser.SetServerUserID("U");
    parser.SetOperation("Op");
    parser.SetParam("p", "v");
    parser.SetFaultString("f");
    parser.SetResult("r");
    // With the second argument true, the attachment parameter is named "rattachment", and the
    // multipart boundary is set to its fixed value.
    parser.SetAttachment(temp.str() + "/x.bin", true);
    EXPECT_EQ(parser.Boundary(), "Mime_boundary__");
    // The href is "cid:" plus the file name without its directory or extension, so "x.bin" gives
    // "cid:x".
    EXPECT_EQ(parser.GetParamAttribute("rattachment", "href"), "cid:x");

    // Clear(false) keeps the ServerUserID. Clear(true) also empties it, together with everything
    // belonging to one call.
    parser.Clear(false);
    EXPECT_EQ(parser.ServerUserID(), "U");
    parser.Clear(true);
    EXPECT_EQ(parser.ServerUserID(), "");
    EXPECT_EQ(parser.Operation(), "");
    EXPECT_EQ(parser.ParamCount(), 0);
    EXPECT_EQ(parser.FaultString(), "");
    EXPECT_EQ(parser.ReturnValue(), "");
    EXPECT_FALSE(parser.ResponseMode());
    EXPECT_FALSE(parser.Multipart());
    EXPECT_EQ(parser.Boundary(), "");
    EXPECT_EQ(parser.AttachmentFileName(), "");
    // The URN, the RequestID and the attachment folder outlast Clear(true). The folder is reported
    // with a trailing '/' and exists on disk.
    EXPECT_EQ(parser.URN(), enginelink::kGUIEngineURN);
    EXPECT_EQ(parser.RequestID(), "R1");
    EXPECT_EQ(parser.GetAttachmentDir(), temp.str() + "/att/");
    EXPECT_TRUE(fs::is_directory(temp.str() + "/att"));
}

TEST(Te3SOAPParserTest, NamesAndOperationQuotes)
{
    // Quotes are stripped only when the two ends are the same quote character. A lone quote and a
    // mismatched pair stay, and "''" becomes empty.
    const std::pair<std::string, std::string> operations[] = {
        {"'Connect'", "Connect"}, {"\"Connect\"", "Connect"}, {"'Connect\"", "'Connect\""}, {"'", "'"}, {"''", ""},
        {"Con'nect", "Con'nect"},
    };
    for (const auto& [given, stored] : operations) {
        Te3SOAPParser parser;
        parser.SetOperation(given);
        EXPECT_EQ(parser.Operation(), stored) << given;
    }
    // LocalName cuts at the first colon only, so "a:b:c" keeps "b:c", and a name without a colon
    // is returned whole.
    EXPECT_EQ(Te3SOAPParser::LocalName("a:b:c"), "b:c");
    EXPECT_EQ(Te3SOAPParser::LocalName("abc"), "abc");
}

TEST(Te3SOAPParserTest, MultipartRequestCarriesTheFileBytes)
{
    e3test::TempDir temp;
    // The 25 bytes hold CR LF, a NUL, a 0xFF byte and the boundary text itself, which is why the
    // length is given explicitly and why the part must be framed by Content-Length.
    const std::string bytes("\r\n\0\xff--Mime_boundary__ x\r\n", 25);
    const std::string file = temp.write("scan.page.tif", bytes);

    Te3SOAPParser parser;
    parser.SetURN(enginelink::kGUIEngineURN);
    parser.SetOperation("SetFile");
    parser.SetAttachment(file, false);
    std::string envelope;
    parser.WriteEnvelope(envelope);
    // The Content-ID is the file name without its last extension, so "scan.page.tif" gives
    // "<scan.page>".
    const std::string tail = "--Mime_boundary__\r\n"
                             "Content-Type: application/binary\r\n"
                             "Content-transfer-encoding: binary\r\n"
                             "Content-ID: <scan.page>\r\n";
    // The envelope part's Content-Length equals the envelope's own size, and two CR LF pairs
    // follow it before the binary part.
    const std::string expected = "--Mime_boundary__\r\n"
                                 "Content-Type: text/xml\r\n"
                                 "Content-ID: <http://pms.e3filing.local/pms/response.xml>\r\n"
                                 "Content-Length: " +
        std::to_string(envelope.size()) + "\r\n\r\n" + envelope + "\r\n\r\n" + tail;
    EXPECT_EQ(parser.BuildMultipartBody(),
              expected + "Content-Length: 25\r\n\r\n" + bytes + "\r\n--Mime_boundary__--\r\n");

    fs::remove(file);
    // Once the file is gone, the part is still written, with Content-Length 0 and no data.
    EXPECT_EQ(parser.BuildMultipartBody(), expected + "Content-Length: 0\r\n\r\n\r\n--Mime_boundary__--\r\n");

    // With the attachment cleared, the body is the bare envelope with no MIME framing.
    parser.SetAttachment("", false);
    EXPECT_EQ(parser.BuildMultipartBody(), envelope);
}

TEST(Te3SOAPParserTest, MultipartBodyReadsBackIntoEnvelopeAndFile)
{
    e3test::TempDir temp;
    std::string bytes;
    // Multiplying by 7 modulo 256 walks through every byte value, and the wrapping CR LF and
    // partial boundary make the data look like its own frame.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    bytes = "\r\n" + bytes + "\r\n--Mime_boundary_"; // data that looks like its frame
    const std::string file = temp.write("out/Image-7.jpg", bytes);

    Te3SOAPParser sender;
    sender.SetURN(enginelink::kGUIEngineURN);
    sender.SetOperation("SetFile");
    sender.SetParam("FileName", "Image-7.jpg");
    sender.SetAttachment(file, false);
    const std::string body = sender.BuildMultipartBody();

    Te3SOAPParser receiver;
    receiver.SetAttachmentDir(temp.str() + "/in");
    receiver.SetMultipart(true);
    receiver.ReadMultipartBody(body.data(), body.size());
    EXPECT_EQ(receiver.Operation(), "SetFile");
    EXPECT_EQ(receiver.GetParam("FileName"), "Image-7.jpg");
    // The receiver stores the file under the Content-ID, so "Image-7.jpg" is saved as "Image-7"
    // inside its attachment folder.
    EXPECT_EQ(receiver.GetParamAttribute("attachment", "href"), "cid:Image-7");
    ASSERT_EQ(receiver.ReceivedFiles(), std::vector<std::string> {temp.str() + "/in/Image-7"});
    EXPECT_EQ(ReadFile(temp.str() + "/in/Image-7"), bytes);
}

// Builds one binary part: the boundary line, a content type, the given header lines (each ending
// in CR LF), a blank line, then the data followed by CR LF.
std::string BinaryPart(const std::string& header, const std::string& data)
{
    return "--b1\r\nContent-Type: application/octet-stream\r\n" + header + "\r\n" + data + "\r\n";
}

TEST(Te3SOAPParserTest, BinaryPartsAreCutByteForByte)
{
    const std::string envelopePart = "--b1\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n"
                                     "<Envelope><Body><GetFileResponse><return>done</return></GetFileResponse>"
                                     "</Body></Envelope>\r\n";
    struct Case {
        const char* name;
        std::string parts;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // The cases cover a last part framed only by the closing boundary, parts whose data starts
    // with line breaks, Content-Length shorter or longer than the data, ids with path separators,
    // ids that give no file name, and a part type that is not saved.
    const Case cases[] = {
        {"last part without Content-Length",
         BinaryPart("Content-ID: <cid:x/y/abc>\r\n", "\x01\r\n\x02"),
         {{"abc", "\x01\r\n\x02"}}},
        {"a part that begins with line breaks and is not the last",
         BinaryPart("Content-ID: first\r\n", "\r\n\r\nPK") + BinaryPart("Content-ID: second\r\n", "\n"),
         {{"first", "\r\n\r\nPK"}, {"second", "\n"}}},
        {"Content-Length shorter than the part is kept",
         BinaryPart("Content-ID: <short>\r\nContent-Length: 2\r\n", "abcd"),
         {{"short", "ab"}}},
        {"Content-Length beyond the part stops at its boundary",
         BinaryPart("Content-ID: <long>\r\nContent-Length: 999999\r\n", "abcd") +
             BinaryPart("Content-ID: <next>\r\n", "x"),
         {{"long", "abcd"}, {"next", "x"}}},
        {"Content-ID cut at either slash", BinaryPart("Content-ID: <..\\..\\evil.txt>\r\n", "e"), {{"evil.txt", "e"}}},
        {"Content-IDs that name no file are skipped",
         BinaryPart("Content-ID: <..>\r\n", "1") + BinaryPart("Content-ID: <a/.>\r\n", "2") +
             BinaryPart("Content-ID: <a/>\r\n", "3") + BinaryPart("", "4"),
         {}},
        {"other types are not saved", "--b1\r\nContent-Type: text/plain\r\nContent-ID: <t>\r\n\r\nx\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e3test::TempDir temp;
        const std::string folder = temp.str() + "/att";
        {
            Te3SOAPParser parser;
            parser.SetAttachmentDir(folder);
            parser.SetMultipart(true);
            parser.SetBoundary("b1");
            // Every body starts with the envelope part and ends with the closing boundary, so
            // ReturnValue must be "done" whatever the binary parts hold.
            const std::string body = envelopePart + c.parts + "--b1--\r\n";
            parser.ReadMultipartBody(body.data(), body.size());
            EXPECT_EQ(parser.ReturnValue(), "done");
            std::vector<std::string> names;
            for (const auto& [name, data] : c.files) {
                names.push_back(name);
                EXPECT_EQ(ReadFile(folder + "/" + name), data) << name;
            }
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end());
            // The folder must hold exactly the expected files, and ReceivedFiles must list them in
            // the order their parts appear.
            EXPECT_EQ(FolderEntries(folder), sorted);
            std::vector<std::string> received;
            for (const auto& name : names)
                received.push_back(folder + "/" + name);
            EXPECT_EQ(parser.ReceivedFiles(), received);
        }
        // Leaving the inner scope destroys the parser, which deletes its attachment folder with
        // the files in it but leaves the temporary directory itself.
        EXPECT_FALSE(fs::exists(folder)) << "the parser removes its attachment folder";
        EXPECT_TRUE(fs::is_directory(temp.path()));
    }
}

TEST(Te3SOAPParserTest, MissingClosingBoundaryFailsAndLeavesNoFile)
{
    // None of these bodies has the closing "--b1--": the first stops inside the data, the second
    // after an opening boundary, and the third inside the envelope part.
    const std::string bodies[] = {
        BinaryPart("Content-ID: <part>\r\n", "half of the data"),
        BinaryPart("Content-ID: <part>\r\n", "all") + "--b1\r\n",
        "--b1\r\nContent-Type: text/xml\r\n\r\n<Envelope><Body><XResponse><return>1</return>",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        e3test::TempDir temp;
        Te3SOAPParser parser;
        parser.SetAttachmentDir(temp.str() + "/att");
        parser.SetMultipart(true);
        parser.SetBoundary("b1");
        // Reading must throw and must leave no saved file, no recorded file and no return value,
        // even when a part looks complete.
        EXPECT_THROW(parser.ReadMultipartBody(body.data(), body.size()), u3::Exception);
        EXPECT_EQ(FolderEntries(temp.str() + "/att"), std::vector<std::string> {});
        EXPECT_EQ(parser.ReceivedFiles(), std::vector<std::string> {});
        EXPECT_EQ(parser.ReturnValue(), "");
    }
}

TEST(Te3SOAPParserTest, EnvelopePartEncodingsAndCharsets)
{
    // "Привет" in KOI8-R and UTF-8.
    const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string reply = "<Envelope><Body><XResponse><return>%s</return></XResponse></Body></Envelope>";
    // Fills the "%s" slot of the reply with a value and puts the given declaration in front.
    auto with = [&](const std::string& declaration, const std::string& value) {
        std::string text = declaration + reply;
        return text.replace(text.find("%s"), 2, value);
    };
    struct Case {
        const char* name;
        std::string header;
        std::string data;
    };
    // The charset in the part header is used when there is no declaration, and it also wins over a
    // declaration that disagrees. All five cases must yield the same UTF-8 return value.
    const Case cases[] = {
        {"koi8-r part without declaration", "Content-Type: text/xml; charset=\"KOI8-R\"\r\n", with("", koi8)},
        {"koi8-r part declared as such", "Content-Type: text/xml; charset=koi8-r\r\n",
         with("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", koi8)},
        {"utf-8 part declared as UTF-8", "Content-Type: text/xml; charset=utf-8\r\n",
         with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8)},
        {"utf-8 part declared as KOI8-R", "Content-Type: text/xml; charset=utf-8\r\n",
         with("<?xml version=\"1.0\" encoding='KOI8-R'?>", utf8)},
        {"xop part of type text/xml, base64 over lines",
         "Content-Type: application/xop+xml; type=\"text/xml\"\r\n"
         "Content-Transfer-Encoding: base64\r\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data;
        if (data.empty()) {
            // Lines cut inside a name and inside a UTF-8 sequence.
            const std::string encoded = u3::StringToBase64(with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8));
            // The base64 text is cut into 20-character lines joined by CR LF, and the final CR LF
            // is dropped because the body adds its own before the boundary.
            for (std::size_t i = 0; i < encoded.size(); i += 20)
                data += encoded.substr(i, 20) + "\r\n";
            data.resize(data.size() - 2);
        }
        // This body ends at "--b1--" with no line break after it, so the closing boundary is also
        // accepted at the very end of the data.
        const std::string body = "--b1\r\n" + c.header + "\r\n" + data + "\r\n--b1--";
        e3test::TempDir temp;
        Te3SOAPParser parser;
        parser.SetAttachmentDir(temp.str() + "/att");
        parser.SetBoundary("b1");
        parser.SetMultipart(true);
        parser.ReadMultipartBody(body.data(), body.size());
        EXPECT_EQ(parser.ReturnValue(), utf8);
    }
}

TEST(Te3SOAPParserTest, AttachmentFolderIsMadeAndRemoved)
{
    e3test::TempDir temp;
    const std::string tmpdir = temp.str() + "/tmp";
    // TMPDIR is pointed at a folder inside the test directory and the executable path is
    // overridden, so both possible attachment locations fall under the temporary directory. Both
    // are restored at the end.
    fs::create_directories(tmpdir);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    u3::SetExeNameOverride(temp.str() + "/inst/bin/client");

    std::string made;
    {
        Te3SOAPParser parser;
        made = parser.GetAttachmentDir();
        // With the executable at <inst>/bin/client, the attachment folder is made under
        // <inst>/data/temp/. It ends with '/' and stays the same on each call.
        EXPECT_EQ(made.rfind(temp.str() + "/inst/data/temp/", 0), 0u) << made;
        EXPECT_EQ(made.back(), '/');
        EXPECT_EQ(parser.GetAttachmentDir(), made);
        std::ofstream(made + "kept-until-the-end") << "x";
    }
    // The parser's destruction removes its folder, including a file written into it, but leaves
    // <inst>/data/temp in place.
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_directory(temp.str() + "/inst/data/temp"));

    // The installation's data folder cannot hold a temp folder: a private one
    // of the user takes its place.
    u3::SetExeNameOverride(temp.str() + "/blocked/bin/client");
    // A regular file where the data folder would be makes that location unusable, so the folder is
    // made under TMPDIR instead.
    temp.write("blocked/data", "a file where the folder should be");
    {
        Te3SOAPParser parser;
        made = parser.GetAttachmentDir();
        EXPECT_EQ(made.rfind(tmpdir + "/e3-attachments-", 0), 0u) << made;
        // The folder that holds this fallback attachment folder must grant every permission to its
        // owner and none to anyone else.
        EXPECT_EQ(fs::status(fs::path(made).parent_path().parent_path()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
    }
    EXPECT_FALSE(fs::exists(made));

    u3::SetExeNameOverride("");
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(Te3SOAPParserTest, ContentIDFileNames)
{
    // The name is the part after the last '/' or '\', as "cid:a/b/abc" gives "abc". An empty
    // result, ".", "..", a trailing separator or an embedded NUL gives "", meaning no file is
    // saved.
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"}, {"cid:a/b/abc", "abc"},
        {"..\\x", "x"}, {"a\\b/c", "c"},
        {"", ""},       {".", ""},
        {"..", ""},     {"x/..", ""},
        {"x/", ""},     {std::string("a\0b", 3), ""},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(enginelink::Te3SOAPMimeDecoder::ContentIDFileName(id), name) << id;
}

} // namespace

namespace {

// Where the one-pass reader's view of text differs from the XML document's,
// or "" when it does not.
std::string ScanDifference(const enginelink::EnvelopeScan& scan, u3::TXMLTag& root)
{
    using Scan = enginelink::EnvelopeScan;
    std::vector<std::pair<int, u3::TXMLTag*>> work {{0, &root}};
    while (!work.empty()) {
        const auto [index, tag] = work.back();
        work.pop_back();
        const Scan::Element& element = scan.Elements()[static_cast<std::size_t>(index)];
        const std::string at = "element " + tag->GetQualifiedName() + ": ";
        if (element.qualifiedName != tag->GetQualifiedName() || element.name != tag->Name())
            return at + "name " + std::string(element.qualifiedName);
        // Values are compared after decoding, so the scan must decode references and line breaks
        // exactly as the XML reader does.
        if (scan.Value(index) != tag->GetValue())
            return at + "value [" + scan.Value(index) + "] against [" + tag->GetValue() + "]";
        if (element.attributeCount != tag->AttributeCount())
            return at + "attribute count";
        for (int k = 0; k < element.attributeCount; ++k) {
            const int a = element.firstAttribute + k;
            if (scan.Attributes()[static_cast<std::size_t>(a)].name != tag->Attribute(k).Name() ||
                scan.AttributeValue(a) != tag->Attribute(k).GetValue())
                return at + "attribute " + tag->Attribute(k).Name();
        }
        int child = element.firstChild;
        for (int i = 0; i < tag->ChildCount();
             ++i, child = scan.Elements()[static_cast<std::size_t>(child)].nextSibling) {
            // A child in the document that is not an element, such as text, has no place in the
            // scan's element chain, so it counts as a difference.
            if (tag->Child(i).GetTagType() != u3::TXMLBaseTag::kTag)
                return at + "a child that is no element";
            if (child == Scan::kNone)
                return at + "fewer children";
            work.emplace_back(child, static_cast<u3::TXMLTag*>(&tag->Child(i)));
        }
        // If the scan's chain still has elements once the document's children are used up, the
        // scan holds more children than the document.
        if (child != Scan::kNone)
            return at + "more children";
    }
    return {};
}

// Envelopes of the shapes servers send, and of shapes at the edges of what
// the one-pass reader takes.
const std::vector<std::string> kScannedEnvelopes {
    kHead +
        ">\r\n    <SOAP-ENV:Body>\r\n        <NS1:ExecuteEventResponse xmlns:NS1=\"urn:x\">\r\n"
        "            <ServerUserID xsi:type=\"xsd:string\">user-7</ServerUserID>\r\n"
        "            <RequestID xsi:type=\"xsd:string\">42</RequestID>\r\n"
        "            <return xsi:type=\"xsd:string\">a=1&#xD;&#xA;b=&amp;&lt;2&gt;&#13;</return>\r\n"
        "        </NS1:ExecuteEventResponse>\r\n    </SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>",
    "<?xml version='1.0' encoding='utf-8' standalone=\"yes\"?><Envelope><Body><m:Go xmlns:m=\"urn:y\">"
    "<ServerUserID>U</ServerUserID><A k='v&amp;w' p:q=\"2\">one</A><B/><A>two</A><C>line\r\nbreak&#xD;\nlf\rcr</C>"
    "<D>  </D><E>\r\n  <F>x</F>  \r\n</E></m:Go></Body></Envelope>\r\ntrailing <junk",
    "  \r\n<?xml encoding=\"UTF-8\"?>\n<soap:Envelope a:b:c=\"1\"><soap:BODY><Fault><faultcode>c</faultcode>"
    "<faultstring>broken &#x26; gone</faultstring></Fault></soap:body></SOAP:ENVELOPE >",
};

} // namespace

// The scan may refuse any text, but whatever it accepts must be accepted by the XML reader and
// read as the same elements, values and attributes.
TEST(EnvelopeScanTest, WhatItReadsIsWhatTheXMLReaderReads)
{
    // Every text one edit away from each envelope: where the one-pass reader
    // takes it, the XML reader must take it too and hold the same elements,
    // values and attributes.
    // With the characters on either side of each range of name characters.
    const std::string edits {'<',  '>', '/', '"', '\'', '=', '&', ';', '#',    '\r',   '\n',   ' ',
                             '\0', ':', '?', '!', 'x',  '@', '[', '`', '{',    ',',    '-',    '.',
                             '_',  '9', 'Z', 'a', 'z',  'A', '0', '~', '\x7F', '\x80', '\xC3', '\xFF'};
    for (const std::string& envelope : kScannedEnvelopes) {
        enginelink::EnvelopeScan scan;
        // Each base envelope must itself be accepted, otherwise the edits around it would test
        // nothing.
        ASSERT_TRUE(scan.Read(envelope)) << envelope;
        std::size_t taken = 0, checked = 0;
        // The position runs one past the end so that characters are also inserted after the last
        // one.
        for (std::size_t at = 0; at <= envelope.size(); ++at) {
            std::vector<std::string> variants;
            if (at < envelope.size())
                variants.push_back(std::string(envelope).erase(at, 1));
            for (const char c : edits) {
                variants.push_back(std::string(envelope).insert(at, 1, c));
                if (at < envelope.size())
                    variants.push_back(std::string(envelope).replace(at, 1, 1, c));
            }
            for (const std::string& text : variants) {
                ++checked;
                if (!scan.Read(text))
                    continue;
                ++taken;
                std::unique_ptr<u3::TXMLSimpleDocument> document;
                try {
                    document = u3::TXMLParser(text).Parse();
                } catch (const std::exception& error) {
                    FAIL() << "the XML reader refuses what the scan took (" << error.what() << "): " << text;
                }
                ASSERT_TRUE(document->Root()) << text;
                ASSERT_EQ(ScanDifference(scan, *document->Root()), "") << text;
            }
        }
        // A good share of single edits leave a text the scan takes.
        EXPECT_GT(taken, checked / 10) << envelope;
    }
}

TEST(EnvelopeScanTest, AnEnvelopeReadsTheSameWithOrWithoutTheScan)
{
    // A comment after the declaration sends the same envelope to the XML
    // reader; the parser must end up the same either way.
    const std::string call = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><E:Envelope><E:Body><Op>"
                             "<ServerUserID>U9</ServerUserID><RequestID>R</RequestID>"
                             "<X a=\"1\" b=\"&lt;\">first</X><Y>keep</Y><x a=\"\" c=\"3\">second</x><Y/>"
                             "<Z>a&#xD;\nb\nc</Z></Op></E:Body></E:Envelope>";
    const std::string replies = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelope><Body>"
                                "<GoResponse><ServerUserID>U1</ServerUserID><return>r&amp;1</return></GoResponse>"
                                "<Fault><faultstring>late</faultstring></Fault></Body></Envelope>";
    const std::string noBody = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelope><Other/></Envelope>";
    const std::string notEnvelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelop><Body/></Envelop>";
    for (const std::string* text :
         {&kScannedEnvelopes[0], &kScannedEnvelopes[1], &kScannedEnvelopes[2], &call, &replies, &noBody}) {
        SCOPED_TRACE(*text);
        std::string commented = *text;
        // A comment right after the declaration makes the scan refuse the text, as the next
        // assertions check, so the parser falls back to the XML reader for it.
        commented.insert(commented.find("?>") + 2, "<!-- via the document -->");
        enginelink::EnvelopeScan scan;
        ASSERT_TRUE(scan.Read(*text));
        ASSERT_FALSE(scan.Read(commented));
        const std::string scanned = ReadingOf([&](Te3SOAPParser& p) { p.ReadEnvelope(*text); });
        // The parser must end up in the same state whether the text went through the scan or the
        // XML reader, and whether it was read from a named string or a temporary copy.
        EXPECT_EQ(scanned, ReadingOf([&](Te3SOAPParser& p) { p.ReadEnvelope(commented); }));
        EXPECT_EQ(scanned, ReadingOf([&](Te3SOAPParser& p) { p.ReadEnvelope(std::string(*text)); }));
    }
    // Traced: "X" and "x" are one parameter, so the value "second" replaces "first". Attribute a
    // set to "" is removed, b keeps "<", and c is added. "<Y/>" removes Y. In Z, "&#xD;" followed
    // by LF and a bare LF both come out as CR LF. RequestID comes first as a parameter.
    EXPECT_EQ(ReadingOf([&](Te3SOAPParser& p) { p.ReadEnvelope(call); }),
              "op=Op|fault=|user=U9|request=R|response=0|return=|RequestID=R|X=second b=< c=3|Z=a\r\nb\r\nc");
    // A root of another name is refused whichever reader took the text.
    Te3SOAPParser parser;
    // The misspelled root "Envelop" is refused whichever reader handles the text.
    EXPECT_THROW(parser.ReadEnvelope(notEnvelope), u3::Exception);
}
