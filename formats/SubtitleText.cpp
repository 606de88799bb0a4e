#include "SubtitleText.h"

#include "TextUtils.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
constexpr char32_t Replacement = 0xFFFD;

bool StartsWith(std::string_view Text, std::string_view Prefix)
{
    return Text.substr(0, Prefix.size()) == Prefix;
}

// Valid UTF-8 stays as it is; every byte that starts no well-formed
// sequence becomes U+FFFD.
std::string RepairUtf8(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    size_t At = 0;
    while (At < Text.size()) {
        const size_t Length = Utf8SequenceLength(Text, At);
        if (Length == 0) {
            AppendUtf8(Out, Replacement);
            ++At;
        } else {
            Out.append(Text.substr(At, Length));
            At += Length;
        }
    }
    return Out;
}

struct TIconvCloser {
    void operator()(void* Handle) const { iconv_close(static_cast<iconv_t>(Handle)); }
};

// The size of one undecodable unit: a UTF-16 code unit is two bytes, for
// the byte-oriented code pages one byte is skipped and the next tried.
size_t SkipSizeOf(const std::string& Charset)
{
    return StartsWith(Charset, "UTF-16") ? 2 : 1;
}

}  // namespace

std::string WindowsCharsetName(int WindowsCharset)
{
    switch (WindowsCharset) {
    case 0:
    case 1:
        return "WINDOWS-1252";
    case 128:
        return "CP932";  // Windows' Shift_JIS, with its vendor extensions
    case 129:
        return "CP949";
    case 134:
        return "GBK";
    case 136:
        return "CP950";  // Windows' Big5
    case 161:
        return "WINDOWS-1253";
    case 162:
        return "WINDOWS-1254";
    case 163:
        return "WINDOWS-1258";
    case 177:
        return "WINDOWS-1255";
    case 178:
        return "WINDOWS-1256";
    case 186:
        return "WINDOWS-1257";
    case 204:
        return "WINDOWS-1251";
    case 222:
        return "WINDOWS-874";
    case 238:
        return "WINDOWS-1250";
    case 255:
        return "CP437";
    default:
        return "WINDOWS-1252";
    }
}

std::string SubtitleCharsetFor(std::string_view Bytes, int WindowsCharset)
{
    if (StartsWith(Bytes, Utf8Bom))
        return "UTF-8";
    if (StartsWith(Bytes, Utf16LeBom))
        return "UTF-16LE";
    if (StartsWith(Bytes, Utf16BeBom))
        return "UTF-16BE";
    if (IsValidUtf8(Bytes))
        return "UTF-8";
    return WindowsCharsetName(WindowsCharset);
}

std::string ConvertToUtf8(std::string_view Bytes, const std::string& Charset)
{
    if (Charset == "UTF-8")
        return RepairUtf8(Bytes);
    const iconv_t Raw = iconv_open("UTF-8", Charset.c_str());
    if (Raw == reinterpret_cast<iconv_t>(-1)) {
        std::string Out;
        for (const char C : Bytes) {
            if (static_cast<unsigned char>(C) < 0x80)
                Out += C;
            else
                AppendUtf8(Out, Replacement);
        }
        return Out;
    }
    const std::unique_ptr<void, TIconvCloser> Handle(Raw);
    const size_t Skip = SkipSizeOf(Charset);
    std::string Out;
    Out.reserve(Bytes.size() + Bytes.size() / 2 + 16);
    // iconv takes non-const input; it only reads it.
    char* In = const_cast<char*>(Bytes.data());
    size_t InLeft = Bytes.size();
    char Buffer[4096];
    while (InLeft > 0) {
        char* OutPtr = Buffer;
        size_t OutLeft = sizeof(Buffer);
        const size_t Result = iconv(Raw, &In, &InLeft, &OutPtr, &OutLeft);
        Out.append(Buffer, static_cast<size_t>(OutPtr - Buffer));
        if (Result != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // An undecodable unit (EILSEQ) or one cut short at the end (EINVAL).
        AppendUtf8(Out, Replacement);
        const size_t Step = std::min(Skip, InLeft);
        In += Step;
        InLeft -= Step;
        iconv(Raw, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    // The iconv output is UTF-8 already; this only guards against a
    // converter that lets something odd through.
    return IsValidUtf8(Out) ? Out : RepairUtf8(Out);
}

std::string SubtitleBytesToUtf8(std::string_view Bytes, int WindowsCharset)
{
    const std::string Charset = SubtitleCharsetFor(Bytes, WindowsCharset);
    if (Charset == "UTF-8" && StartsWith(Bytes, Utf8Bom))
        Bytes.remove_prefix(Utf8Bom.size());
    else if (Charset == "UTF-16LE" || Charset == "UTF-16BE")
        Bytes.remove_prefix(2);
    return ConvertToUtf8(Bytes, Charset);
}
