// XML nodes streamed to and from the component filer: kind, name, value and
// each kind's own parts, without recursion on depth.
#include "u3/XMLParser.h"

#include "u3/Filer.h"

#include <string>
#include <string_view>

namespace u3 {
namespace {

// A name the writer can give back as it was read.
bool StreamableName(std::string_view name)
{
    // An empty name is refused, as is any name with a blank, a character the reader treats as
    // special, a quote, an ampersand or a colon, since none of these would read back as the same
    // single name.
    if (name.empty())
        return false;
    for (const char c : name)
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\0':
        case '<':
        case '>':
        case '!':
        case '?':
        case '/':
        case '=':
        case ':':
        case '"':
        case '\'':
        case '&': return false;
        default: break;
        }
    return true;
}

// Every error of the filer form is the model's own exception.
[[noreturn]] void StreamReadError()
{
    throw EXMLSimpleException("Stream read error!");
}

void Require(bool condition)
{
    if (!condition)
        StreamReadError();
}

} // namespace

// Attribute, declaration and DOCTYPE nodes can be made here too, but ReadNodesFromFiler accepts
// only elements, comments and instructions as children.
std::unique_ptr<TXMLBaseTag> CreateXMLNodeByKind(int kind, TXMLSimpleDocument& document, TXMLBaseTag* parent)
{
    switch (kind) {
    case TXMLBaseTag::kAttribute: return std::make_unique<TXMLAttribute>(document, parent, "");
    case TXMLBaseTag::kComment: return std::make_unique<TXMLCommentTag>(document, parent, "");
    case TXMLBaseTag::kDescription: return std::make_unique<TXMLDescriptionTag>(document);
    case TXMLBaseTag::kDoctype: return std::make_unique<TXMLDoctypeTag>(document, "");
    case TXMLBaseTag::kTag: return std::make_unique<TXMLTag>(document, parent, "");
    case TXMLBaseTag::kInstruction: return std::make_unique<TXMLInstructionTag>(document, parent, "");
    // StreamReadError never returns, so control cannot fall off the end of this function.
    default: StreamReadError();
    }
}

// Writes the tree depth first. For a root with one empty child element, the stream is: root head,
// list begin, child head, list begin, list end, list end. Frame.next indexes the next child to
// write, and an element's list is closed once next passes its last child.
void TXMLBaseTag::WriteToFiler(TFilerWriter& writer)
{
    // Elements are walked with a stack of their own, however deep they nest.
    struct Frame {
        TXMLTag* tag;
        std::size_t next;
    };
    std::vector<Frame> stack;
    const auto head = [&writer](TXMLBaseTag& node) -> TXMLTag* {
        writer.WriteInteger(node.GetTagType());
        writer.WriteString(node.name_);
        writer.WriteString(node.GetValue());
        node.WriteOwnParts(writer);
        if (node.GetTagType() != kTag)
            return nullptr;
        auto& tag = static_cast<TXMLTag&>(node);
        // Raw inner XML that has not been read yet would otherwise be missing from children_ and
        // so lost from the stream.
        tag.ParsePendingInnerXML();
        writer.WriteListBegin();
        return &tag;
    };
    if (TXMLTag* tag = head(*this))
        stack.push_back({tag, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // frame is not touched after push_back, which can move the vector's elements.
        if (frame.next < frame.tag->children_.size()) {
            TXMLBaseTag& child = *frame.tag->children_[frame.next++];
            if (TXMLTag* tag = head(child))
                stack.push_back({tag, 0});
            continue;
        }
        writer.WriteListEnd();
        stack.pop_back();
    }
}

void TXMLBaseTag::ReadFromFiler(TFilerReader& reader)
{
    // Errors from Require are already EXMLSimpleException and pass through; only the filer's
    // EReadError is turned into one.
    try {
        ReadNodesFromFiler(reader);
    } catch (const EReadError&) {
        // The stream itself ended or broke.
        StreamReadError();
    }
}

// The caller has already read this node's kind, and body reads the rest. The stack holds the
// elements whose child lists are still open, innermost last, so an element's children are read
// before its list end.
void TXMLBaseTag::ReadNodesFromFiler(TFilerReader& reader)
{
    std::vector<TXMLTag*> stack;
    const auto body = [&reader](TXMLBaseTag& node) -> TXMLTag* {
        node.name_ = reader.ReadString();
        // The stream carries only the local name, so any prefix the node had is dropped.
        node.prefix_.clear();
        // Comments and instructions are built with an empty name, which StreamableName would
        // refuse.
        Require(node.GetTagType() == kComment || node.GetTagType() == kInstruction || StreamableName(node.name_));
        node.SetValue(reader.ReadString());
        node.ReadOwnParts(reader);
        if (node.GetTagType() != kTag)
            return nullptr;
        reader.ReadListBegin();
        auto& tag = static_cast<TXMLTag&>(node);
        tag.ParsePendingInnerXML();
        return &tag;
    };
    if (TXMLTag* tag = body(*this))
        stack.push_back(tag);
    while (!stack.empty()) {
        TXMLTag* parent = stack.back();
        if (reader.EndOfList()) {
            reader.ReadListEnd();
            stack.pop_back();
            continue;
        }
        const int kind = reader.ReadInteger();
        // The node is made before its kind is checked; if Require then throws, the unique_ptr
        // still owns the node and frees it.
        std::unique_ptr<TXMLBaseTag> node = CreateXMLNodeByKind(kind, Document(), parent);
        // An element holds elements, comments and instructions only.
        Require(kind == kTag || kind == kComment || kind == kInstruction);
        TXMLBaseTag& child = *node;
        // The child belongs to parent before body reads into it, so a read that fails part way
        // leaves no node without an owner.
        parent->children_.push_back(std::move(node));
        if (TXMLTag* tag = body(child))
            stack.push_back(tag);
    }
}

void TXMLCommentTag::WriteOwnParts(TFilerWriter& writer) const
{
    writer.WriteString(text_);
}

void TXMLCommentTag::ReadOwnParts(TFilerReader& reader)
{
    text_ = reader.ReadString();
    // A comment holding this text would end early when the document's text is read back.
    Require(text_.find("-->") == std::string::npos);
}

void TXMLInstructionTag::WriteOwnParts(TFilerWriter& writer) const
{
    writer.WriteString(text_);
}

void TXMLInstructionTag::ReadOwnParts(TFilerReader& reader)
{
    text_ = reader.ReadString();
    // The instruction would likewise end early when read back.
    Require(text_.find("?>") == std::string::npos);
}

void TXMLBaseAttrTag::WriteOwnParts(TFilerWriter& writer) const
{
    writer.WriteListBegin();
    for (const auto& attribute : attributes_) {
        writer.WriteInteger(attribute->GetTagType());
        writer.WriteString(attribute->Name());
        writer.WriteString(attribute->GetValue());
    }
    writer.WriteListEnd();
}

void TXMLBaseAttrTag::ReadOwnParts(TFilerReader& reader)
{
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        // Each attribute was written as kind, name and value; any kind other than kAttribute means
        // the stream is not one this writer made.
        Require(reader.ReadInteger() == kAttribute);
        std::string name = reader.ReadString();
        Require(StreamableName(name));
        const std::string value = reader.ReadString();
        // A name repeated in the stream fails here, because AddAttribute raises on an existing
        // local name.
        AddAttribute(name, value);
    }
    reader.ReadListEnd();
}

void TXMLDoctypeTag::WriteOwnParts(TFilerWriter& writer) const
{
    writer.WriteInteger(form_);
    writer.WriteString(systemId_);
    writer.WriteString(publicId_);
}

void TXMLDoctypeTag::ReadOwnParts(TFilerReader& reader)
{
    const int form = reader.ReadInteger();
    // Only the two ExternalForm values pass this check, so the cast below stays inside the enum.
    Require(form == kSystem || form == kPublic);
    form_ = static_cast<ExternalForm>(form);
    systemId_ = reader.ReadString();
    publicId_ = reader.ReadString();
    // An identifier is written between quotes of one kind or the other.
    for (const std::string* id : {&systemId_, &publicId_})
        Require(id->find('"') == std::string::npos || id->find('\'') == std::string::npos);
}

} // namespace u3
