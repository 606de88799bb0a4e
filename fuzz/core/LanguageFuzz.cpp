// Lays arbitrary bytes over the English table as a user language file and
// compares the result with a plain model of the table's rules (a linear
// scan for the delete-then-insert rule and for lookups).
#include "Language.h"
#include "TextStream.h"
#include "TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ASCII-only lowering; bytes outside A to Z, including UTF-8 lead and trail bytes, are left as
// they are.
char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C;
}

// Case-insensitive order of unsigned bytes; a prefix sorts first, so "ab" comes before "ABc".
int Compare(const std::string& A, const std::string& B)
{
    for (size_t I = 0; I < A.size() && I < B.size(); ++I) {
        const auto X = static_cast<unsigned char>(Lower(A[I]));
        const auto Y = static_cast<unsigned char>(Lower(B[I]));
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Each key line removes the first line whose prefix matches exactly, then goes to its sorted
// place. The line is skipped if a case-insensitively equal line is still present.
void ModelLoad(std::vector<std::string>& Lines, TStream& Stream)
{
    TMemoryStream Text(ReadStreamAsUtf8(Stream));
    TTextStream Reader(Text);
    while (!Reader.EndOfStream()) {
        std::string Line = TrimText(Reader.ReadLine());
        // Resuming at At + 2 steps past the two inserted characters, so the replacement is never
        // rescanned.
        for (size_t At = Line.find("\\n"); At != std::string::npos; At = Line.find("\\n", At + 2))
            Line.replace(At, 2, "\r\n");
        if (Line.empty() || Line[0] == '#' || Line[0] == ';' || Line.find('=') == std::string::npos)
            continue;
        // The prefix keeps the '=', so "ab=" does not match "abc=".
        const std::string Prefix = Line.substr(0, Line.find('=') + 1);
        for (size_t I = 0; I < Lines.size(); ++I)
            if (Lines[I].compare(0, Prefix.size(), Prefix) == 0) {
                Lines.erase(Lines.begin() + static_cast<ptrdiff_t>(I));
                break;
            }
        size_t Position = 0;
        while (Position < Lines.size() && Compare(Lines[Position], Line) < 0)
            ++Position;
        if (Position < Lines.size() && Compare(Lines[Position], Line) == 0)
            continue;
        Lines.insert(Lines.begin() + static_cast<ptrdiff_t>(Position), Line);
    }
}

// The loop does not break, so the last matching line wins; a missing key gives "<Key>".
std::string ModelTranslate(const std::vector<std::string>& Lines, const std::string& Key)
{
    std::string Result = "<" + Key + ">";
    for (const std::string& Line : Lines) {
        const std::string LineKey = Line.substr(0, Line.find('='));
        if (LineKey.size() == Key.size() && Compare(LineKey, Key) == 0)
            Result = Line.substr(Line.find('=') + 1);
    }
    return Result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TLanguageManager Language;
    std::vector<std::string> Model;
    // Even sizes overlay the English table and odd ones start empty, so both the replacing and the
    // plain inserting paths run.
    if (Size % 2 == 0) {
        // Two streams are opened because each load reads its stream to the end.
        auto English = OpenResource("LangEn");
        auto EnglishAgain = OpenResource("LangEn");
        Language.LoadFromStream(English.get());
        ModelLoad(Model, *EnglishAgain);
    }
    TMemoryStream Input(Bytes);
    Language.LoadFromStream(&Input);
    TMemoryStream InputAgain(Bytes);
    ModelLoad(Model, InputAgain);

    if (Language.Lines() != Model)
        std::abort();
    for (const std::string& Line : Language.Lines()) {
        if (!IsValidUtf8(Line))
            std::abort();
        const std::string Key = Line.substr(0, Line.find('='));
        if (Language.Translate(Key) != ModelTranslate(Model, Key))
            std::abort();
    }
    // Up to 64 raw bytes make a probe key that usually is not in the table, so the "<Key>"
    // fallback is compared too.
    const std::string Probe(Bytes.substr(0, 64));
    if (Language.Translate(Probe) != ModelTranslate(Model, Probe))
        std::abort();
    return 0;
}
