/*
 * Tests the binary streaming of XML nodes. WriteToFiler writes a node and its whole subtree
 * through a TFilerWriter into a byte string. Reading takes the kind integer first, creates an
 * empty node of that kind in a target document with CreateXMLNodeByKind, and then lets
 * ReadFromFiler fill it. The tests fix the exact byte layout of a small element, compare the saved
 * XML text of originals and copies, stream a chain 100000 levels deep, and read the wide and UTF-8
 * string forms. They also check that faulty or truncated input raises EXMLSimpleException or
 * EReadError.
 */
#include "u3/XMLParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using u3::TFilerReader;
using u3::TFilerWriter;
using u3::TXMLBaseTag;
using u3::TXMLSimpleDocument;

// Streams the node with all its descendants into a fresh string.
std::string Streamed(TXMLBaseTag& node)
{
    std::string bytes;
    TFilerWriter writer(bytes);
    node.WriteToFiler(writer);
    return bytes;
}

// Reads one streamed node, kind first, into a document of its own.
std::unique_ptr<TXMLBaseTag> ReadNode(const std::string& bytes, TXMLSimpleDocument& document)
{
    // The reader must consume every byte, so trailing data the node did not read counts as a
    // failure.
    TFilerReader reader(bytes);
    // The node is created in the given document, with null as the third argument.
    auto node = u3::CreateXMLNodeByKind(reader.ReadInteger(), document, nullptr);
    node->ReadFromFiler(reader);
    EXPECT_TRUE(reader.AtEnd());
    return node;
}

TEST(XMLFiler, AnElementIsWrittenInTheStreamingValueFormat)
{
    TXMLSimpleDocument document;
    u3::TXMLTag& root = document.CreateRoot("a", "v");
    root.AddAttribute("x", "1");
    root.AddComment("c");
    // The expected bytes are built from pieces, because zero bytes inside a plain literal would
    // end it; std::string with an explicit length keeps them.
    const std::string expected = std::string("\x02\x04", 2) +
        "\x06\x01"
        "a"
        "\x06\x01"
        "v" // kind, name, value
        + "\x01" + std::string("\x02\x00", 2) +
        "\x06\x01x\x06\x01"
        "1" +
        std::string(1, '\0') + "\x01" // children
        + "\x02\x01" + std::string("\x06\x00", 2) + std::string("\x06\x00", 2) +
        "\x06\x01"
        "c" +
        std::string(1, '\0');
    EXPECT_EQ(Streamed(root), expected);
}

TEST(XMLFiler, DocumentsReadBackAsTheyWereWritten)
{
    TXMLSimpleDocument document;
    // The value holds markup characters and non-ASCII bytes, and the tree adds an '&' in an
    // attribute, a comment with dashes, an instruction, nested children and an empty child. The
    // copy's saved text must equal the original's.
    u3::TXMLTag& root = document.CreateRoot("order", "a < b & \"c\" \xC3\xA9");
    root.AddAttribute("id", "7 & 8");
    root.AddAttribute("lang", "de");
    u3::TXMLTag& item = root.AddChild("item", "first");
    item.AddChild("deep").AddChild("deeper", "x");
    root.AddComment(" a note - with a dash ");
    root.AddInstruction("page break");
    root.AddChild("empty");

    TXMLSimpleDocument copy;
    auto node = ReadNode(Streamed(root), copy);
    ASSERT_EQ(node->GetTagType(), TXMLBaseTag::kTag);
    std::string original, readBack;
    root.SaveToString(original);
    node->SaveToString(readBack);
    EXPECT_EQ(readBack, original);
    EXPECT_EQ(node->GetValue(), "a < b & \"c\" \xC3\xA9");
    // The attribute was added as "id" and is found as "ID", so the lookup ignores case.
    EXPECT_EQ(static_cast<u3::TXMLTag&>(*node).AttributeValue("ID"), "7 & 8");

    // The prolog's kinds carry their own parts.
    u3::TXMLDoctypeTag& doctype = document.AddDoctype("order");
    doctype.SetForm(u3::TXMLDoctypeTag::kPublic);
    doctype.SetPublicId("-//Office//Order 1.0//EN");
    doctype.SetSystemId("order.dtd");
    auto doctypeCopy = ReadNode(Streamed(doctype), copy);
    std::string a, b;
    doctype.SaveToString(a);
    doctypeCopy->SaveToString(b);
    EXPECT_EQ(b, a);
    u3::TXMLDescriptionTag& declaration = document.AddDescription();
    declaration.AddAttribute("version", "1.0");
    auto declarationCopy = ReadNode(Streamed(declaration), copy);
    EXPECT_EQ(declarationCopy->GetTagType(), TXMLBaseTag::kDescription);
    EXPECT_EQ(static_cast<u3::TXMLDescriptionTag&>(*declarationCopy).AttributeValue("version"), "1.0");
}

TEST(XMLFiler, ElementsNestedDeeplyAreWrittenAndReadWithoutRecursion)
{
    TXMLSimpleDocument document;
    u3::TXMLTag* tag = &document.CreateRoot("r");
    // Builds a chain of 100000 nested elements, each the only child of the one above.
    for (int i = 0; i < 100000; ++i)
        tag = &tag->AddChild("n");
    tag->SetValue("bottom");
    const std::string bytes = Streamed(*document.Root());
    TXMLSimpleDocument copy;
    auto node = ReadNode(bytes, copy);
    auto* walk = static_cast<u3::TXMLTag*>(node.get());
    int depth = 0;
    // Follows the first child down to the leaf, so depth counts the levels below the root.
    while (walk->ChildCount() > 0) {
        walk = static_cast<u3::TXMLTag*>(&walk->Child(0));
        ++depth;
    }
    EXPECT_EQ(depth, 100000);
    EXPECT_EQ(walk->GetValue(), "bottom");
}

TEST(XMLFiler, WideAndUtf8StringsAreRead)
{
    // A comment node whose name and value are empty wide strings and whose
    // text is "é€" once as UTF-16 and once as a UTF-8 string.
    const std::string wide = std::string("\x02\x01\x12", 3) + std::string(4, '\0') + "\x12" + std::string(4, '\0') +
        "\x12\x02" + std::string(3, '\0') + "\xE9" + std::string(1, '\0') + "\xAC\x20";
    TXMLSimpleDocument document;
    auto node = ReadNode(wide, document);
    EXPECT_EQ(static_cast<u3::TXMLCommentTag&>(*node).Text(), "\xC3\xA9\xE2\x82\xAC");
    // The same comment node again, with its text stored as a UTF-8 string.
    const std::string utf8 =
        std::string("\x02\x01\x06\x00\x06\x00\x14\x05", 8) + std::string(3, '\0') + "\xC3\xA9\xE2\x82\xAC";
    node = ReadNode(utf8, document);
    EXPECT_EQ(static_cast<u3::TXMLCommentTag&>(*node).Text(), "\xC3\xA9\xE2\x82\xAC");
}

TEST(XMLFiler, FaultyBytesRaiseAndNeverCrash)
{
    TXMLSimpleDocument document;
    u3::TXMLTag& root = document.CreateRoot("a", "v");
    root.AddAttribute("x", "1");
    root.AddChild("b").AddComment("c");
    const std::string good = Streamed(root);
    // Kind, element name and empty value, shared by the cases that go wrong later in the attribute
    // list or the children.
    const std::string header = std::string("\x02\x04\x06\x01"
                                           "a\x06\x00",
                                           7);
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a kind outside 0 to 5",
         std::string("\x02\x06\x06\x01"
                     "a\x06\x00",
                     7),
         "Stream read error!"},
        {"a comment in an attribute list", header + "\x01\x02\x01" + std::string("\x06\x00\x06\x00\x06\x00", 6),
         "Stream read error!"},
        {"an attribute among children",
         header + "\x01" + std::string(1, '\0') + "\x01\x02" + std::string(1, '\0') +
             "\x06\x01x\x06\x01"
             "1",
         "Stream read error!"},
        {"a name the writer cannot give back",
         std::string("\x02\x04\x06\x03"
                     "a b\x06\x00\x01",
                     9) +
             std::string(1, '\0') + "\x01" + std::string(1, '\0'),
         "Stream read error!"},
        {"a comment that would end early", std::string("\x02\x01\x06\x00\x06\x00\x06\x03", 8) + "-->",
         "Stream read error!"},
        {"a length past the end",
         std::string("\x02\x04\x0C\xFF\xFF\xFF\x7F"
                     "a",
                     8),
         "Stream read error!"},
        {"a second attribute of the same name",
         header + "\x01" + std::string("\x02\x00", 2) +
             "\x06\x01x\x06\x01"
             "1" +
             std::string("\x02\x00", 2) +
             "\x06\x01X\x06\x01"
             "2" +
             std::string(1, '\0') + "\x01" + std::string(1, '\0'),
         "The attribute with name X already exists!"},
    };
    // A fresh target document for each case, so a half-read node cannot affect the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXMLSimpleDocument target;
        // Every error of the model is its own exception.
        try {
            ReadNode(c.bytes, target);
            ADD_FAILURE() << "no error";
        } catch (const u3::EXMLSimpleException& e) {
            EXPECT_EQ(e.what(), c.message);
        } catch (const std::exception& e) {
            // Any other exception type fails the case, because the model's errors must all come as
            // EXMLSimpleException.
            ADD_FAILURE() << "another exception: " << e.what();
        }
    }
    // Every cut of a good stream is refused; the first two bytes, the kind,
    // are read by the caller.
    for (std::size_t length = 0; length < good.size(); ++length) {
        TXMLSimpleDocument target;
        // A cut shorter than the kind fails inside ReadInteger with EReadError before any node
        // exists; any later cut must surface as EXMLSimpleException.
        if (length < 2)
            EXPECT_THROW(ReadNode(good.substr(0, length), target), u3::EReadError) << length;
        else
            EXPECT_THROW(ReadNode(good.substr(0, length), target), u3::EXMLSimpleException) << length;
    }
}

} // namespace
