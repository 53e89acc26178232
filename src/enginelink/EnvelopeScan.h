#pragma once
// A one-pass reader for envelopes of the plain shape a SOAP server sends: a
// UTF-8 declaration, then elements with attributes and text, nothing else.
// It builds no document: elements and attributes are views of the text. It
// reads only what the XML document reader reads the same way, and refuses
// everything else (comments, instructions, a DOCTYPE, line breaks in quoted
// values, doubled quotes, names beyond letters, digits and "_.-:", a declared
// encoding other than UTF-8, anything the XML reader would refuse), so that
// the caller then reads the text with the XML reader, which gives that text
// its full treatment and its errors.
//
// Where it reads a text, its elements, names, values and attributes are
// those of the document the XML reader makes of it: the first non-empty text
// run of an element is its value, line breaks in it read as the XML reader
// reads them, and whatever follows the root element is ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace enginelink {

class EnvelopeScan {
public:
    static constexpr int kNone = -1;

    struct Element {
        std::string_view qualifiedName;
        std::string_view name;     // without its prefix
        std::string_view rawValue; // escaped, with the text's own line breaks
        bool hasValue = false;
        int firstAttribute = 0;
        int attributeCount = 0;
        int firstChild = kNone;
        int lastChild = kNone;
        int nextSibling = kNone;
    };
    struct Attribute {
        std::string_view name; // without its prefix
        std::string_view rawValue;
    };

    // True when text was read; the elements are then views into it, the root
    // first. False when the XML reader must read it.
    bool Read(std::string_view text);

    const std::vector<Element>& Elements() const { return elements_; }
    const std::vector<Attribute>& Attributes() const { return attributes_; }
    // An element's value as the XML document's GetValue gives it.
    std::string Value(int element) const;
    // The same, taken out of the element, which is left without a value.
    std::string TakeValue(int element);
    // An attribute's value, decoded.
    std::string AttributeValue(int attribute) const;

private:
    int ReadStartTag(bool declaration, int element);
    // A name at pos_; local is its part after the first colon (all of it without one).
    bool ReadName(std::string_view& name, std::string_view& local);
    void SkipBlanks();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Element> elements_;
    std::vector<Attribute> attributes_;
    std::vector<int> open_;
};

} // namespace enginelink
