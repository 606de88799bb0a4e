// Feeds arbitrary bytes to the skin description reader through the cached
// stream it is read through in the program, then walks the tree.
#include "CachedStream.h"
#include "XMLTree.h"

#include <cstddef>
#include <cstdint>

namespace {

size_t Walk(const TXMLNode* Node, int Depth)
{
    if (!Node || Depth > TXMLTree::MaxDepth)
        __builtin_trap();
    size_t Count = 1 + Node->AttributeValue("ID").size();
    Node->FindChild("Window");
    for (const auto& Child : Node->Children)
        Count += Walk(Child.get(), Depth + 1);
    return Count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Input(std::string_view(reinterpret_cast<const char*>(Data), Size));
    // Small blocks so that block reloads and crossings happen on small inputs.
    TCachedStream Cached(&Input, 64, 4);
    TXMLTree Tree;
    Tree.LoadFromStream(&Cached);
    if (Tree.Root())
        Walk(Tree.Root(), 1);
    return 0;
}
