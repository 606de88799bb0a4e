// Reads arbitrary bytes as the data text a second start hands to the
// running player: its fields and its command line must split without
// fault, and what they give must survive being joined and split again
// exactly, as a real hand-over joins it.
#include "CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    // The receiver reads the text up to its zero byte.
    const std::string_view Text = Bytes.substr(0, Bytes.find('\0'));
    const THandOver Fields = SplitHandOver(Text);
    const std::vector<std::string> Args = SplitCommandLine(Fields.CommandLine);
    if (SplitCommandLine(JoinCommandLine("/opt/valmora", Args)) != Args)
        std::abort();
    // Any folder and command line survive the fields' own joining.
    const std::string Folder(Text.substr(0, Text.size() / 2));
    const std::string Line(Text.substr(Text.size() / 2));
    const THandOver Back = SplitHandOver(HandOverText(42, Folder, Line));
    if (Back.Stamp != "42" || Back.Folder != Folder || Back.CommandLine != Line)
        std::abort();
    return 0;
}
