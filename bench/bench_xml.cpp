// Reads two kinds of reply with our XML reader and with a peer, in the same run:
// a file download (one 32 MB Base64 value in an envelope, read out) against
// pugixml, and a reply of many small elements against libxml2's tree parser.
#include "u3/XMLParser.h"

#include "BenchTiming.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Seven rounds per reader; only the fastest counts.
constexpr int kRounds = 7;

// Best MB/s of several rounds; each round reads the whole text once.
double Throughput(const std::string& text, const std::function<std::size_t()>& read)
{
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        // Returning a size keeps each reader's work from being dropped, and a 0 is treated as a
        // failed read.
        const std::size_t checked = read();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (checked == 0) {
            std::fprintf(stderr, "a reader returned nothing\n");
            std::exit(1);
        }
        // MB/s counts the whole text, envelope included: bytes / 1e6 / seconds. Example: 33.6 MB
        // read in 0.1 s gives 336 MB/s.
        best = std::max(best, static_cast<double>(text.size()) / 1e6 / took.count());
    }
    return best;
}

std::string FileReply(std::size_t valueBytes)
{
    // A fixed seed yields the same pseudo-random Base64 value in every run, and its characters
    // never need XML escaping.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string value(valueBytes, 'A');
    unsigned state = 12345;
    for (char& c : value) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) & 63];
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
           "    <SOAP-ENV:Body>\r\n"
           "        <ns1:GetFileResponse xmlns:ns1=\"urn:engine\">\r\n"
           "            <return xsi:type=\"xsd:base64Binary\">" +
        value +
        "</return>\r\n"
        "        </ns1:GetFileResponse>\r\n"
        "    </SOAP-ENV:Body>\r\n"
        "</SOAP-ENV:Envelope>\r\n";
}

// Each item adds one record with an attribute pair, three child elements and an entity to resolve.
std::string ManySmallElements(int items)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KVT_2_PMS_response>\r\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        text += "    <record id=\"" + n + "\" kind=\"doc\">\r\n";
        text += "        <name>Document " + n + "</name>\r\n";
        text += "        <status>accepted &amp; filed</status>\r\n";
        text += "        <date>2024-01-" + std::to_string(i % 28 + 1) + "</date>\r\n";
        text += "    </record>\r\n";
    }
    text += "</KVT_2_PMS_response>\r\n";
    return text;
}

benchtiming::Targets gTargets;

void Report(const char* what, const char* peer, double ours, double theirs, double target)
{
    std::printf("%s: ours %.1f MB/s, %s %.1f MB/s\n", what, ours, peer, theirs);
    // Passes when ours / theirs is at least target.
    gTargets.AtLeast(what, ours / theirs, target);
}

} // namespace

int main()
{
    // libxml2 is set up once before any parse and cleaned up at the end.
    xmlInitParser();

    // 32u << 20 = 33,554,432 characters of value inside the envelope.
    const std::string file = FileReply(32u << 20);
    const double oursFile = Throughput(file, [&] {
        auto doc = u3::TXMLParser(file).Parse();
        u3::TXMLTag* response = doc->Root()->FindChild("Body")->FindChild("GetFileResponse");
        // Our reader is asked for the value's size; pugixml below copies its value into a
        // std::string first.
        return response->ChildValue("return", {}).size();
    });
    const double pugiFile = Throughput(file, [&] {
        pugi::xml_document doc;
        doc.load_buffer(file.data(), file.size());
        // pugixml looks up the prefixed element names exactly as written in the reply.
        const std::string value =
            doc.child("SOAP-ENV:Envelope").child("SOAP-ENV:Body").child("ns1:GetFileResponse").child_value("return");
        return value.size();
    });
    // Target 0.5: ours must reach at least half pugixml's rate.
    Report("32 MB file reply, value read out", "pugixml", oursFile, pugiFile, 0.5);

    const std::string many = ManySmallElements(200000);
    const double oursMany = Throughput(many, [&] {
        auto doc = u3::TXMLParser(many).Parse();
        // The root's child count, 200,000 records, serves as the check value.
        return static_cast<std::size_t>(doc->Root()->ChildCount());
    });
    const double libxmlMany = Throughput(many, [&] {
        xmlDocPtr doc = xmlReadMemory(many.data(), static_cast<int>(many.size()), "reply.xml", nullptr, 0);
        // A failed parse gives 0, which stops the benchmark in Throughput. Freeing the tree is
        // part of the timed read.
        std::size_t count = doc ? xmlChildElementCount(xmlDocGetRootElement(doc)) : 0;
        xmlFreeDoc(doc);
        return count;
    });
    std::printf("(many small elements: %.1f MB)\n", static_cast<double>(many.size()) / 1e6);
    // Target 1.0: at least libxml2's rate.
    Report("many small elements", "libxml2", oursMany, libxmlMany, 1.0);

    xmlCleanupParser();
    return gTargets.ExitStatus();
}
