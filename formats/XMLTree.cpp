#include "XMLTree.h"

#include "MultiLog.h"
#include "TextUtils.h"

namespace {

// Digits and every byte from "A" up (the underscore and 8-bit bytes
// included); blanks, "-", ".", ":", "=", quotes, "/", "?" and "!" are not.
bool IsNameChar(uint8_t C)
{
    return C >= 65 || (C >= '0' && C <= '9');
}

bool EndsWith(std::string_view Text, std::string_view Tail)
{
    return Text.size() >= Tail.size() && Text.substr(Text.size() - Tail.size()) == Tail;
}

}  // namespace

std::string TXMLNode::AttributeValue(std::string_view AName) const
{
    for (const TXMLAttr& Attr : Attributes)
        if (SameText(Attr.Name, AName))
            return Attr.Value;
    return {};
}

TXMLNode* TXMLNode::FindChild(std::string_view AName) const
{
    for (const auto& Child : Children)
        if (SameText(Child->Name, AName))
            return Child.get();
    return nullptr;
}

void TXMLNode::AddAttribute(std::string AName, std::string Value)
{
    Attributes.push_back({std::move(AName), std::move(Value)});
}

TXMLNode* TXMLNode::AddChild(std::unique_ptr<TXMLNode> Node)
{
    Children.push_back(std::move(Node));
    return Children.back().get();
}

void TXMLTree::Clear()
{
    FRoot.reset();
    FError.clear();
}

void TXMLTree::Flaw(int Line, const std::string& Text)
{
    if (FError.empty())
        FError = "line " + std::to_string(Line) + ": " + Text;
}

void TXMLTree::LoadFromStream(TStream* Source)
{
    LogWrite("+TXMLTree.LoadFromStream");
    Clear();
    FStream = Source;
    FSize = Source ? Source->Size() : 0;
    FPosition = 0;
    FLine = 1;
    FCutTag = false;
    // Declarations ("<?xml", "<!DOCTYPE") and stray end tags come before the
    // first element; skins put them there freely.
    std::string Tag;
    do
        Tag = ReadTag();
    while (Tag.size() >= 2 && static_cast<uint8_t>(Tag[1]) < 65);
    if (Tag.size() >= 2)
        FRoot = ParseNode(std::move(Tag));
    else if (FCutTag)
        Flaw(FTagLine, "the text ends inside a tag");
    FStream = nullptr;
    LogWrite("-TXMLTree.LoadFromStream");
}

std::string TXMLTree::ReadTag()
{
    std::string Tag;
    bool Inside = false;
    while (FPosition < FSize) {
        uint8_t C;
        if (FStream->Read(&C, 1) != 1) {
            FPosition = FSize;  // the source holds less than it claimed
            break;
        }
        ++FPosition;
        if (C == '<' && !Inside) {
            Inside = true;
            FTagLine = FLine;
        }
        if (C == '\n')
            ++FLine;
        // Text between tags, a stray ">" included, is skipped.
        if (!Inside)
            continue;
        Tag.push_back(static_cast<char>(C));
        if (C != '>')
            continue;
        if (!Tag.starts_with("<!--"))
            return Tag;
        // A ">" inside a comment does not end it; "-->" does.
        if (EndsWith(Tag, "-->")) {
            Tag.clear();
            Inside = false;
        }
    }
    FCutTag = Inside;
    return {};
}

void TXMLTree::ParseTagHeader(std::string_view Tag, TXMLNode& Node)
{
    // 1-based positions 2..N hold the name and attributes: the closing ">"
    // and a self-closing "/" are left out.
    int64_t N = static_cast<int64_t>(Tag.size()) - 1;
    if (N >= 1 && Tag[static_cast<size_t>(N - 1)] == '/')
        --N;
    int State = 0;
    std::string AttrName;
    std::string AttrValue;
    for (int64_t I = 2; I <= N; ++I) {
        const auto C = static_cast<uint8_t>(Tag[static_cast<size_t>(I - 1)]);
        switch (State) {
        case 0:  // element name
            if (IsNameChar(C))
                Node.Name.push_back(static_cast<char>(C));
            else
                State = 1;
            break;
        case 1:  // between attributes
            if (IsNameChar(C)) {
                AttrName.assign(1, static_cast<char>(C));
                State = 2;
            }
            break;
        case 2:  // attribute name
            if (IsNameChar(C)) {
                AttrName.push_back(static_cast<char>(C));
            } else {
                AttrValue.clear();
                State = 3;
            }
            break;
        case 3:  // anything up to the opening double quote
            if (C == '"')
                State = 4;
            break;
        case 4:  // value; single quotes are ordinary bytes
            if (C == '"') {
                Node.AddAttribute(std::move(AttrName), std::move(AttrValue));
                AttrName.clear();
                AttrValue.clear();
                State = 1;
            } else {
                AttrValue.push_back(static_cast<char>(C));
            }
            break;
        }
    }
    // An attribute still open here is dropped.
}

std::unique_ptr<TXMLNode> TXMLTree::ParseNode(std::string Tag)
{
    if (Tag.size() <= 2)
        return nullptr;
    auto Top = std::make_unique<TXMLNode>();
    ParseTagHeader(Tag, *Top);
    if (EndsWith(Tag, "/>"))
        return Top;

    // Open elements, innermost last, each with the exact end tag that closes
    // it. An explicit stack instead of recursion keeps hostile nesting off the
    // call stack; elements beyond MaxDepth have no node and only consume
    // their contents so that what follows them is read as usual.
    // The line an element opened on goes into the flaw that names it: the
    // fault is usually there, not where the reader noticed it.
    struct TOpen {
        TXMLNode* Node;
        std::string EndTag;
        int Line;
    };
    std::vector<TOpen> Open;
    Open.push_back({Top.get(), "</" + Top->Name + ">", FTagLine});
    while (!Open.empty()) {
        std::string Next = ReadTag();
        // End of input or a tag of 2 bytes or fewer ends the innermost
        // element silently; at the end of input every element closes.
        if (Next.size() <= 2) {
            if (FPosition >= FSize)
                Flaw(FCutTag ? FTagLine : FLine, FCutTag ? "the text ends inside a tag"
                                                         : "the text ends before " + Open.back().EndTag +
                                                               " (opened on line " + std::to_string(Open.back().Line) + ")");
            else
                Flaw(FTagLine, "\"" + Next + "\" is no tag");
            Open.pop_back();
            continue;
        }
        if (Next == Open.back().EndTag) {  // byte-exact, case-sensitive
            Open.pop_back();
            continue;
        }
        if (Next.starts_with("</"))
            Flaw(FTagLine, Next + " does not close the open element (" + Open.back().EndTag + " expected, opened on line " +
                               std::to_string(Open.back().Line) + ")");
        // Anything else is a child, misspelled end tags included (they get an
        // empty name).
        auto Child = std::make_unique<TXMLNode>();
        ParseTagHeader(Next, *Child);
        const bool SelfClosing = EndsWith(Next, "/>");
        std::string EndTag = SelfClosing ? std::string() : "</" + Child->Name + ">";
        TXMLNode* Parent = Open.back().Node;
        TXMLNode* Added = nullptr;
        if (Parent && Open.size() < static_cast<size_t>(MaxDepth))
            Added = Parent->AddChild(std::move(Child));
        if (!SelfClosing)
            Open.push_back({Added, std::move(EndTag), FTagLine});
    }
    return Top;
}
