// The skin description reader: a tag-only subset of XML read into a tree of
// elements with their attributes. Character data and entities are not part
// of it; malformed input gives a partial tree, never a failure, and the
// first flaw found is kept with its line for whoever wants to tell.
// Strings are raw bytes: skin files are 8-bit text.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TXMLAttr {
    std::string Name;
    std::string Value;  // the raw text between the double quotes
};

class TXMLNode {
public:
    TXMLNode() = default;
    explicit TXMLNode(std::string AName) : Name(std::move(AName)) {}
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    // Value of the first attribute named Name (ASCII case ignored); empty
    // when there is none, which callers treat as an absent attribute.
    std::string AttributeValue(std::string_view AName) const;
    // First direct child named Name (ASCII case ignored), or none.
    TXMLNode* FindChild(std::string_view AName) const;

    void AddAttribute(std::string AName, std::string Value);
    TXMLNode* AddChild(std::unique_ptr<TXMLNode> Node);

    std::string Name;
    std::vector<TXMLAttr> Attributes;  // document order, duplicates kept
    std::vector<std::unique_ptr<TXMLNode>> Children;
};

class TXMLTree {
public:
    // Elements nested deeper than this are dropped with their contents, so a
    // hostile description cannot exhaust memory or the stack of a caller that
    // walks the tree recursively.
    static constexpr int MaxDepth = 256;

    TXMLTree() = default;
    TXMLTree(const TXMLTree&) = delete;
    TXMLTree& operator=(const TXMLTree&) = delete;

    // Clears the tree and reads the first top-level element of Source (from
    // its current position) with everything inside it. Declarations before it
    // are skipped. Root stays empty for a stream without elements.
    void LoadFromStream(TStream* Source);
    void Clear();

    TXMLNode* Root() const { return FRoot.get(); }
    // The first flaw of the last load ("line 12: ..."), empty for a
    // well-formed description: an end tag closing the wrong element, the
    // text ending inside a tag or with elements still open.
    const std::string& Error() const { return FError; }
    int64_t Size() const { return FSize; }
    int64_t Position() const { return FPosition; }

    // The lexing steps, public for tests of the tag grammar.
    // Parses the name and attributes of a tag text ("<A x=\"1\"/>") into Node.
    static void ParseTagHeader(std::string_view Tag, TXMLNode& Node);

private:
    // The next tag text from "<" to ">" (comments skipped), or empty at the
    // end of input.
    std::string ReadTag();
    std::unique_ptr<TXMLNode> ParseNode(std::string Tag);

    void Flaw(int Line, const std::string& Text);

    std::unique_ptr<TXMLNode> FRoot;
    std::string FError;
    int FLine = 1;         // of the next byte to read
    int FTagLine = 1;      // where the tag ReadTag returned began
    bool FCutTag = false;  // the input ended inside a tag
    TStream* FStream = nullptr;  // only during LoadFromStream
    int64_t FSize = 0;
    int64_t FPosition = 0;
};
