/*
 * Builds the file-type filters for file dialogs from three stored, comma-separated extension lists
 * (playlists, video, audio), each with a built-in default that ResetLists writes back. GetMask
 * turns one stored list into lowercase "*.ext;" patterns, GetFilter joins the masks into
 * "description|patterns|…" pairs, and QtFileDialogFilter rewrites such a string into Qt's
 * ";;"-separated form. IsBuiltInMediaExtension checks only the built-in video and audio lists,
 * never the stored ones.
 */
#include "Integrator.h"

#include "Settings.h"

#include <algorithm>
#include <vector>

namespace {

// Indexed by Kind - 1 in the same order as BuiltInLists, so the kinds must run consecutively from
// PlayListFiles.
constexpr const char* ListKeys[] = {"WIntegrator.PlayListFiles", "WIntegrator.VideoFiles", "WIntegrator.AudioFiles"};

// The built-in lists: the long-known types first, then the ones today's
// files come in. The install's desktop entry and MIME types follow these.
constexpr std::string_view BuiltInLists[] = {
    "ASX,IFO,RZK,LST,M3U,PLS,M3U8",
    "ASF,AVI,DAT,DIVX,ENC,M1V,M2V,MOV,MPE,MPEG,MPG,MPV,OGM,QT,VOB,WM,WMV,"
    "MP4,M4V,MKV,WEBM,MTS,M2TS,TS,FLV,3GP,OGV",
    "AIF,AIFC,AIFF,AC3,AU,KAR,MID,MIDI,RMI,MP1,MP2,MP3,MPA,OGG,SND,WAV,WMA,"
    "FLAC,OPUS,M4A,AAC,OGA,WV,APE,MKA",
};

// Keeps empty parts: "a,,b" gives "a", "", "b"; a trailing separator adds an empty last part, and
// empty text gives one empty part.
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

// Drops bytes up to and including the space at both ends, control characters too; the unsigned
// cast keeps bytes of 0x80 and above from counting as blanks.
std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.remove_suffix(1);
    return Text;
}

}  // namespace

// Any Kind outside PlayListFiles..AudioFiles, AllFiles among them, gets an empty list.
std::string_view TWINtegrator::BuiltInList(int Kind)
{
    return Kind >= PlayListFiles && Kind <= AudioFiles ? BuiltInLists[Kind - 1] : std::string_view();
}

// The leading dot is optional, so ".mkv" and "mkv" match alike; playlist types are not in the set
// and never match.
bool TWINtegrator::IsBuiltInMediaExtension(std::string_view Extension)
{
    if (!Extension.empty() && Extension.front() == '.')
        Extension.remove_prefix(1);
    if (Extension.empty())
        return false;
    // Split once: a folder scan asks for every file of a whole library.
    static const std::vector<std::string_view> Known = [] {
        std::vector<std::string_view> Items = Split(BuiltInList(VideoFiles), ',');
        const std::vector<std::string_view> Audio = Split(BuiltInList(AudioFiles), ',');
        Items.insert(Items.end(), Audio.begin(), Audio.end());
        return Items;
    }();
    for (const std::string_view Item : Known)
        if (Item.size() == Extension.size()
            && std::equal(Item.begin(), Item.end(), Extension.begin(), [](char A, char B) {
                   // Only the asked extension is upcased, and only ASCII letters; the built-in
                   // items are already uppercase, so "Mkv" matches "MKV".
                   return A == (B >= 'a' && B <= 'z' ? static_cast<char>(B - ('a' - 'A')) : B);
               }))
            return true;
    return false;
}

void TWINtegrator::ResetLists()
{
    // Overwrites whatever lists the user had stored.
    for (const int Kind : {PlayListFiles, VideoFiles, AudioFiles})
        FSettings.WriteString(ListKeys[Kind - 1], std::string(BuiltInList(Kind)));
}

std::string TWINtegrator::GetMask(int Kind)
{
    // Each mask ends in ';', so the three concatenate into one valid mask.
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
    // Lowercased after building: a stored " MP3 , ,Wav" yields "*.mp3;*.wav;".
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
    // Each description repeats its patterns in parentheses; QtFileDialogFilter strips them again.
    return "Multimedia files (" + All + ")|" + All + "|Playlist files (" + PlayLists + ")|" + PlayLists +
           "|Video files (" + Video + ")|" + Video + "|Audio files (" + Audio + ")|" + Audio +
           "|Any file (*.*)|*.*";
}

std::string QtFileDialogFilter(std::string_view Filter)
{
    const std::vector<std::string_view> Parts = Split(Filter, '|');
    std::string Result;
    // Parts are read as description/pattern pairs; an odd trailing part is ignored.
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
            // Qt's match-anything pattern is "*", so "Any file (*.*)|*.*" becomes "Any file (*)".
            Patterns += Pattern == "*.*" ? std::string_view("*") : Pattern;
        }
        // A pair with no patterns, such as a kind whose stored list is empty, is left out of the
        // result.
        if (Patterns.empty())
            continue;
        if (!Result.empty())
            Result += ";;";
        Result += Description;
        Result += " (" + Patterns + ")";
    }
    return Result;
}
