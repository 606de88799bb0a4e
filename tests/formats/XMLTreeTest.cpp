/*
 * Pins down a small, lenient XML reader. TXMLTree::LoadFromStream reads a TMemoryStream into
 * TXMLNode objects, each with a name, ordered attributes and child pointers, and Root gives the
 * first top-level element or null. The table records exactly what is kept, lost or misread for
 * malformed input. The other tests cover case-insensitive lookups, reloading and the MaxDepth
 * limit on nesting.
 */
#include "XMLTree.h"

#include <gtest/gtest.h>

namespace {

// A compact picture of a tree: Name{attr=value,...}[child;child]. A node
// without children has no brackets, so "A[]" is one child with an empty name.
std::string Dump(const TXMLNode* Node)
{
    // Null means no root at all, which the empty and tagless cases expect as (none).
    if (!Node)
        return "(none)";
    std::string Text = Node->Name;
    if (!Node->Attributes.empty()) {
        Text += "{";
        // Attributes print in stored order, so duplicates show twice.
        for (size_t I = 0; I < Node->Attributes.size(); ++I)
            Text += (I ? "," : "") + Node->Attributes[I].Name + "=" + Node->Attributes[I].Value;
        Text += "}";
    }
    if (!Node->Children.empty()) {
        Text += "[";
        for (size_t I = 0; I < Node->Children.size(); ++I)
            Text += (I ? ";" : "") + Dump(Node->Children[I].get());
        Text += "]";
    }
    return Text;
}

// Each call builds a fresh tree from the string and returns its dump, so a table case needs only
// the input and the expected text.
std::string Parse(const std::string& Input)
{
    TMemoryStream Stream{std::string_view(Input)};
    TXMLTree Tree;
    Tree.LoadFromStream(&Stream);
    return Dump(Tree.Root());
}

struct TXMLCase {
    const char* What;
    std::string Input;
    std::string Tree;
};

// gtest calls this to name a failing parameter by its description.
void PrintTo(const TXMLCase& Case, std::ostream* Out)
{
    *Out << Case.What;
}

class XMLTreeCases : public ::testing::TestWithParam<TXMLCase> {};

TEST_P(XMLTreeCases, GivesTheTree)
{
    EXPECT_EQ(Parse(GetParam().Input), GetParam().Tree) << GetParam().What << ": " << GetParam().Input;
}

// The first > ends a tag even inside quotes, so the element stays open and swallows what follows.
// Single-quoted values are ignored. An end tag that does not match byte for byte reads as a start
// tag with an empty name. Names stop at - or :, and character data is never kept.
INSTANTIATE_TEST_SUITE_P(Lexer, XMLTreeCases, ::testing::Values(
    TXMLCase{"empty element with one attribute", R"(<A x="1"/>)", "A{x=1}"},
    TXMLCase{"blanks around = and before >", "<A  x = \"1\"\t/>", "A{x=1}"},
    TXMLCase{"blank before the self-closing slash", R"(<A x="1" />)", "A{x=1}"},
    TXMLCase{"character data between children is lost", "<R><E/>some text<F></F></R>", "R[E;F]"},
    TXMLCase{"single quotes never close a value", "<A x='1'/>", "A"},
    TXMLCase{"entities are not decoded", R"(<A x="&amp;"/>)", "A{x=&amp;}"},
    TXMLCase{"> in a value ends the tag; A stays open", R"(<A x="1>2"/><B/><C/>)", "A[B;C]"},
    TXMLCase{"> in a value inside a parent", R"(<R><A x="1>2"/><B/></R><Z/>)", "R[A[B;[Z]]]"},
    TXMLCase{"comment with > inside is skipped whole", "<A><!-- a > b --><B/></A>", "A[B]"},
    TXMLCase{"comment before the root", "<!-- <X/> --><A/>", "A"},
    TXMLCase{"shortest comment", "<A><!--><B/></A>", "A[B]"},
    TXMLCase{"end tag case differs: empty-named child, A ends at end", "<A></a><B/>", "A[[B]]"},
    TXMLCase{"- cuts a name", "<my-tag/>", "my"},
    TXMLCase{": cuts a name; the rest reads as an attribute", "<a:b c=\"1\"/>", "a{b=1}"},
    TXMLCase{"declaration and doctype skipped", "<?xml version=\"1.0\"?>\n<!DOCTYPE skin>\n<A/>", "A"},
    TXMLCase{"stray end tag before the root skipped", "</X><A/>", "A"},
    TXMLCase{"empty input", "", "(none)"},
    TXMLCase{"text without tags", "just text", "(none)"},
    TXMLCase{"only declarations", "<?xml?><!-- c -->", "(none)"},
    TXMLCase{"unterminated document closes at end", "<A><B><C>", "A[B[C]]"},
    TXMLCase{"tag cut short at end of input is discarded", "<A><B/><C x=\"1\"", "A[B]"},
    TXMLCase{"only the first top-level element", "<A/><B/>", "A"},
    TXMLCase{"duplicate attributes kept in order", R"(<A x="1" x="2" Y="3"/>)", "A{x=1,x=2,Y=3}"},
    TXMLCase{"attributes without blanks between", R"(<A b="1"c="2"/>)", "A{b=1,c=2}"},
    TXMLCase{"a name without value takes the next quoted value", R"(<A x y="1"/>)", "A{x=1}"},
    TXMLCase{"unclosed value dropped", R"(<A x="1/>)", "A"},
    TXMLCase{"digits, underscore and 8-bit bytes are name characters", "<A_9\xC0 b\xFF=\"\xE9\"/>", "A_9\xC0{b\xFF=\xE9}"},
    TXMLCase{"a 2-byte tag ends the element", "<A><B/><><C/></A>", "A[B]"},
    TXMLCase{"stray > in text is text", "<A>1 > 0<B/></A>", "A[B]"},
    TXMLCase{"case of names kept", "<Skin><Window ID=\"Main\"/></Skin>", "Skin[Window{ID=Main}]"}));

// End tags match byte for byte: "</B >" opens an empty-named child of B,
// and "</A>" then one of that.
TEST(XMLTree, EndTagWithBlankDoesNotMatch)
{
    EXPECT_EQ(Parse("<A><B></B ></A>"), "A[B[[]]]");
}

TEST(XMLTree, LookupsIgnoreAsciiCase)
{
    // Lookups ignore ASCII case and return the first match in order: ID finds id="main", and item
    // finds ITEM with n="1". Missing names give "" or null.
    TMemoryStream Stream{std::string_view(R"(<Skin id="main" ID="second"><ITEM n="1"/><item n="2"/></Skin>)")};
    TXMLTree Tree;
    Tree.LoadFromStream(&Stream);
    ASSERT_NE(Tree.Root(), nullptr);
    EXPECT_EQ(Tree.Root()->AttributeValue("ID"), "main");
    EXPECT_EQ(Tree.Root()->AttributeValue("missing"), "");
    TXMLNode* Item = Tree.Root()->FindChild("item");
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->AttributeValue("N"), "1");
    EXPECT_EQ(Tree.Root()->FindChild("nothing"), nullptr);
}

TEST(XMLTree, ReloadReplacesTheTree)
{
    TXMLTree Tree;
    TMemoryStream First{std::string_view("<A><B/></A>")};
    Tree.LoadFromStream(&First);
    ASSERT_NE(Tree.Root(), nullptr);
    // Size equals the length of the 11-byte input here. Loading again replaces the earlier tree,
    // so input with no tags leaves Root null.
    EXPECT_EQ(Tree.Size(), 11);
    TMemoryStream Empty{std::string_view("no tags")};
    Tree.LoadFromStream(&Empty);
    EXPECT_EQ(Tree.Root(), nullptr);
}

// Opens Depth elements e0 to e(Depth-1), puts Inner in the deepest and closes them in reverse, so
// every end tag pairs.
std::string Nested(int Depth, const std::string& Inner)
{
    std::string Text;
    for (int I = 0; I < Depth; ++I)
        Text += "<e" + std::to_string(I) + ">";
    Text += Inner;
    for (int I = Depth - 1; I >= 0; --I)
        Text += "</e" + std::to_string(I) + ">";
    return Text;
}

// Follows only the first child at each level; a null node counts as 0.
int DepthOf(const TXMLNode* Node)
{
    int Depth = 0;
    for (; Node; Node = Node->Children.empty() ? nullptr : Node->Children.front().get())
        ++Depth;
    return Depth;
}

TEST(XMLTree, ElementsBeyondTheDepthLimitAreDroppedWithTheirContents)
{
    // The dropped elements still pair their own end tags, so the sibling
    // after the deep branch lands in the root.
    const std::string Input = "<r>" + Nested(TXMLTree::MaxDepth + 40, "<x a=\"1\"/>") + "<after/></r>";
    TMemoryStream Stream{std::string_view(Input)};
    TXMLTree Tree;
    Tree.LoadFromStream(&Stream);
    ASSERT_NE(Tree.Root(), nullptr);
    EXPECT_EQ(DepthOf(Tree.Root()), TXMLTree::MaxDepth);
    ASSERT_EQ(Tree.Root()->Children.size(), 2u);
    EXPECT_EQ(Tree.Root()->Children[1]->Name, "after");
}

TEST(XMLTree, ExactlyTheDepthLimitIsKept)
{
    // MaxDepth - 1 wrappers plus the leaf make exactly MaxDepth levels, so nothing is cut.
    const std::string Input = Nested(TXMLTree::MaxDepth - 1, "<leaf/>");
    TMemoryStream Stream{std::string_view(Input)};
    TXMLTree Tree;
    Tree.LoadFromStream(&Stream);
    EXPECT_EQ(DepthOf(Tree.Root()), TXMLTree::MaxDepth);
}

TEST(XMLTree, HostileNestingDoesNotOverflowTheStack)
{
    std::string Input;
    // 300000 unclosed start tags. The reader keeps at most MaxDepth levels and closes the rest at
    // the end of input, and DepthOf walks in a loop, so the check itself does not recurse.
    for (int I = 0; I < 300000; ++I)
        Input += "<a>";
    TMemoryStream Stream{std::string_view(Input)};
    TXMLTree Tree;
    Tree.LoadFromStream(&Stream);
    EXPECT_EQ(DepthOf(Tree.Root()), TXMLTree::MaxDepth);
}

}  // namespace
