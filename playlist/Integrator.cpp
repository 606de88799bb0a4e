#include "Integrator.h"

#include "Settings.h"

#include <vector>

namespace {

constexpr const char* ListKeys[] = {"WIntegrator.PlayListFiles", "WIntegrator.VideoFiles", "WIntegrator.AudioFiles"};

std::vector<std::string_view> Split(std::string_view Text, char Separator)
{
    std::vector<std::string_view> Parts;
    size_t Start = 0;
    while (true) {
        const size_t End = Text.find(Separator, Start);
        Parts.push_back(Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
        if (End == std::string_view::npos)
            return Parts;
        Start = End + 1;
    }
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.remove_suffix(1);
    return Text;
}

}  // namespace

void TWINtegrator::ResetLists()
{
    FSettings.WriteString(ListKeys[0], "ASX,IFO,RZK,LST,M3U,PLS");
    FSettings.WriteString(ListKeys[1], "ASF,AVI,DAT,DIVX,ENC,M1V,M2V,MOV,MPE,MPEG,MPG,MPV,OGM,QT,VOB,WM,WMV");
    FSettings.WriteString(ListKeys[2], "AIF,AIFC,AIFF,AC3,AU,KAR,MID,MIDI,RMI,MP1,MP2,MP3,MPA,OGG,SND,WAV,WMA");
}

std::string TWINtegrator::GetMask(int Kind)
{
    if (Kind == AllFiles)
        return GetMask(PlayListFiles) + GetMask(VideoFiles) + GetMask(AudioFiles);
    if (Kind < PlayListFiles || Kind > AudioFiles)
        return {};
    std::string Mask;
    // Blanks and empty items a user may have typed into the list add nothing.
    const std::string List = FSettings.ReadString(ListKeys[Kind - 1]);
    for (const std::string_view Item : Split(List, ',')) {
        const std::string_view Ext = Trim(Item);
        if (Ext.empty())
            continue;
        Mask += "*.";
        Mask += Ext;
        Mask += ';';
    }
    for (char& C : Mask)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C + ('a' - 'A'));
    return Mask;
}

std::string TWINtegrator::GetFilter()
{
    const std::string All = GetMask(AllFiles);
    const std::string PlayLists = GetMask(PlayListFiles);
    const std::string Video = GetMask(VideoFiles);
    const std::string Audio = GetMask(AudioFiles);
    return "Multimedia files (" + All + ")|" + All + "|Playlist files (" + PlayLists + ")|" + PlayLists +
           "|Video files (" + Video + ")|" + Video + "|Audio files (" + Audio + ")|" + Audio +
           "|Any file (*.*)|*.*";
}

std::string QtFileDialogFilter(std::string_view Filter)
{
    const std::vector<std::string_view> Parts = Split(Filter, '|');
    std::string Result;
    for (size_t I = 0; I + 1 < Parts.size(); I += 2) {
        std::string_view Description = Parts[I];
        // Qt reads the patterns from the last parenthesised group, so the
        // description's own "(*.a;*.b;)" must go.
        if (!Description.empty() && Description.back() == ')') {
            const size_t Open = Description.rfind('(');
            if (Open != std::string_view::npos)
                Description = Trim(Description.substr(0, Open));
        }
        std::string Patterns;
        for (const std::string_view Item : Split(Parts[I + 1], ';')) {
            const std::string_view Pattern = Trim(Item);
            if (Pattern.empty())
                continue;
            if (!Patterns.empty())
                Patterns += ' ';
            Patterns += Pattern == "*.*" ? std::string_view("*") : Pattern;
        }
        if (Patterns.empty())
            continue;
        if (!Result.empty())
            Result += ";;";
        Result += Description;
        Result += " (" + Patterns + ")";
    }
    return Result;
}
