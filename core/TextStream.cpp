#include "TextStream.h"

std::string TTextStream::ReadLine()
{
    // Bytes are pulled one at a time so the wrapped stream is left exactly
    // after the line; callers wrap files in a cached stream for speed.
    std::string Line;
    char Byte = 0;
    while (Read(&Byte, 1) == 1) {
        Line += Byte;
        if (Byte == '\n')
            break;
    }
    return Line;
}

std::string TrimText(std::string_view Text)
{
    size_t First = 0;
    size_t Last = Text.size();
    while (First < Last && static_cast<unsigned char>(Text[First]) <= ' ')
        ++First;
    while (Last > First && static_cast<unsigned char>(Text[Last - 1]) <= ' ')
        --Last;
    return std::string(Text.substr(First, Last - First));
}
