/*
 * Exercises the subtitle code end to end. DetectSubtitleFormat picks WebVTT, SubRip, SubStation
 * Alpha or MicroDVD from the text. ParseSubtitles turns each format into cues with millisecond
 * start and end, a markup string and a keypad alignment; the markup uses rebuilt <i>, <b>, <u>,
 * <s> and <span> tags around escaped text. TSubtitleCues keeps cues in start order for lookup by
 * time. FindSubtitleFiles is tested against a real temporary folder, so those tests create and
 * remove files.
 */
#include "Subtitles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

namespace {

// Holds only the three fields ExpectCues compares; alignment and size are checked separately where
// a test needs them.
struct TExpectedCue {
    int64_t StartMs, EndMs;
    std::string Markup;
};

void ExpectCues(const std::vector<TSubtitleCue>& Cues, const std::vector<TExpectedCue>& Expected, const char* What = "")
{
    // ASSERT stops at a size mismatch, so the index loop never reads past either vector.
    ASSERT_EQ(Cues.size(), Expected.size()) << What;
    for (size_t I = 0; I < Cues.size(); ++I) {
        EXPECT_EQ(Cues[I].StartMs, Expected[I].StartMs) << What << " cue " << I;
        EXPECT_EQ(Cues[I].EndMs, Expected[I].EndMs) << What << " cue " << I;
        EXPECT_EQ(Cues[I].Markup, Expected[I].Markup) << What << " cue " << I;
    }
}

// Used to rerun one SubRip text with other line endings.
std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To)
{
    // The search resumes after the inserted text. When "\n" becomes "\r\n", the next search starts
    // two bytes on and never finds the new "\n" again, which would otherwise loop forever.
    for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
        Text.replace(At, From.size(), To);
    return Text;
}

// A default-constructed timing. The MicroDVD cues parsed with it come out at 25 frames per second:
// frame 25 gives 1000 ms in LinesStylesAndOpenEnds.
const TSubtitleTiming Setting25;

// Text before the timing line or section header does not hide the format. The WEBVTT header must
// end as a word, so WEBVTTX fails. The SubStation section name matches in any case. SubRip accepts
// loose times without spaces. MicroDVD needs digits in the braces, though the second pair may be
// empty.
TEST(SubtitleFormat, DetectedByContent)
{
    struct TCase {
        std::string Text;
        TSubtitleFormat Format;
    };
    const TCase Cases[] = {
        {"WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", TSubtitleFormat::WebVTT},
        {"\xEF\xBB\xBFWEBVTT - with a title\n", TSubtitleFormat::WebVTT},
        {"WEBVTTX\n", TSubtitleFormat::Unknown},
        {"1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n", TSubtitleFormat::SubRip},
        {"\n\ngarbage\n0:0:1.5-->0:0:2\nHi", TSubtitleFormat::SubRip},
        {"; comment\n[Script Info]\nScriptType: v4.00+\n", TSubtitleFormat::SubStationAlpha},
        {"[events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n", TSubtitleFormat::SubStationAlpha},
        {"{1}{1}23.976\n{10}{20}Hi\n", TSubtitleFormat::MicroDVD},
        {"{10}{}Hi\n", TSubtitleFormat::MicroDVD},
        {"{a}{b}Hi\n", TSubtitleFormat::Unknown},
        {"just some text\nwith no times\n", TSubtitleFormat::Unknown},
        {"", TSubtitleFormat::Unknown},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DetectSubtitleFormat(Case.Text), Case.Format) << Case.Text;
}

// Text with no timing or header, and raw control bytes, both give an empty list rather than
// failing.
TEST(SubtitleFormat, UnknownTextGivesNoCues)
{
    EXPECT_TRUE(ParseSubtitles("hello\nworld\n", Setting25).empty());
    EXPECT_TRUE(ParseSubtitles(std::string("\0\x01\x02", 3), Setting25).empty());
}

// With the flag on, SettingFps is used and an unusable setting falls to 25, not to the film's
// rate: {30, true, 0} gives 30 / 25 s = 1200 ms. With the flag off, the film's rate is used, and
// zero, negative or NaN also fall to 25. Frame 24 at 23.976 fps is 1.001 s = 1001 ms. Negative
// frames clamp to 0, and a huge frame at a tiny rate stops at MaxSubtitleMs.
TEST(MicroDVD, FrameToMsFollowsTheRateRules)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct TCase {
        int64_t Frame;
        TSubtitleTiming Timing;
        int64_t Ms;
    };
    const TCase Cases[] = {
        {25, {0, true, 25}, 1000},
        {24, {25, true, 23.976}, 1001},   // the setting wins over the film
        {24, {23.976, false, 25}, 1001},  // the film's rate when the setting is off
        {30, {0, false, 30}, 1200},       // no film rate: 25
        {30, {-5, false, 30}, 1200},
        {30, {NaN, false, 30}, 1200},
        {30, {30, true, 0}, 1200},        // a setting of no rate: 25
        {30, {30, true, Inf}, 1200},
        {30, {30, true, -1}, 1200},
        {0, {0, true, 25}, 0},
        {-10, {0, true, 25}, 0},
        {std::numeric_limits<int64_t>::max(), {0, true, 0.001}, MaxSubtitleMs},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(MicroDVDFrameToMs(Case.Frame, Case.Timing), Case.Ms) << Case.Frame << " at " << Case.Timing.SettingFps;
}

// A first line {1}{1} holding only a number declares the file's rate. With the flag off it
// replaces the film's 25: frame 24 at 23.976 gives 1001 ms and frame 48 gives 2002 ms. With the
// flag on, the setting of 30 gives 24 / 30 s = 800 ms. The line itself never becomes a cue.
TEST(MicroDVD, DeclaredRateLineIsNoCue)
{
    const std::string Text = "{1}{1}23.976\n{24}{48}Hi\n";
    struct TCase {
        TSubtitleTiming Timing;
        int64_t StartMs, EndMs;
    };
    const TCase Cases[] = {
        {{25, false, 30}, 1001, 2002},  // the file's own rate beats the film's
        {{25, true, 30}, 800, 1600},    // the setting beats both
    };
    for (const auto& Case : Cases)
        ExpectCues(ParseSubtitles(Text, Case.Timing), {{Case.StartMs, Case.EndMs, "Hi"}});
    // "{1}{1}" with words is an ordinary (and empty-length, so dropped) cue.
    const auto Cues = ParseSubtitles("{1}{1}Hello\n{24}{48}Hi\n", TSubtitleTiming{25, false, 30});
    ExpectCues(Cues, {{960, 1920, "Hi"}});
}

// | splits lines. A lower-case {y:i} styles one line, while {Y:b} covers the whole cue.
// {c:$0000FF} is blue-green-red, so it is red. A leading / makes a line italic, and unknown tags
// like {f:...} vanish. An open end {} stops at the next later start, so the two cues starting at
// frame 210 (8400 ms) both stop at 220 (8800 ms). Backwards cues and lines without braces are
// dropped.
TEST(MicroDVD, LinesStylesAndOpenEnds)
{
    const std::string Text =
        "{0}{25}Line one|{y:i}Line two\n"
        "{50}{}{Y:b}Bold & <x>|second\n"
        "{100}{90}Backwards is dropped\n"
        "{75}{125}{c:$0000FF}Red|/Italic {f:Arial}text\n"
        "not a cue line\n"
        "{200}{}Last\n"
        "{210}{}Same start, both cut\n"
        "{210}{}Same start, second\n"
        "{220}{300}Next\n"
        "{400}{}Alone\n";
    ExpectCues(ParseSubtitles(Text, Setting25),
               {
                   {0, 1000, "Line one\n<i>Line two</i>"},
                   {2000, 3000, "<b>Bold &amp; &lt;x&gt;\nsecond</b>"},  // open end cut by the next start
                   {3000, 5000, "<span foreground=\"#ff0000\">Red</span>\n<i>Italic text</i>"},
                   {8000, 8400, "Last"},
                   {8400, 8800, "Same start, both cut"},
                   {8400, 8800, "Same start, second"},
                   {8800, 12000, "Next"},
                   {16000, 19000, "Alone"},  // open end: 3 s
               });
}

// The cue number line is optional, and comma or dot both mark the fraction. Coordinates after the
// end time are ignored, and a block with no blank line still ends at the next timing line. Hours
// may exceed two digits, and short fractions read as fractions: ,5 is 500 ms and ,25 is 250 ms.
// Both 99999999-hour times clamp to the same limit, leaving zero length, so that cue is dropped
// like the backwards one.
TEST(SubRip, CuesTimesAndLineEnds)
{
    const std::string Text =
        "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i> & <b>world</b>\nsecond < line\n\n"
        "2\n00:00:03.000 --> 00:00:04,000 X1:10 X2:20 Y1:5 Y2:6\n{\\an8}<font color=\"#FF0000\">Red</font> "
        "<FONT COLOR=blue face=\"Arial\">B</FONT>\n\n"
        "garbage here\n\n"
        "3\n00:00:05,000 --> 00:00:04,000\nbackwards\n\n"
        "4\n99999999:99:99,999 --> 99999999:99:99,999\nclamped to nothing\n\n"
        "5\n00:00:06,000 --> 00:00:07,000\nno blank line after\n"
        "6\n00:00:07,000 --> 00:00:08,000\nsix\n\n"
        "7\n100:00:00,5 --> 100:00:01,25\nlong hours, short fractions\n"
        "100:00:02,000 --> 100:00:03,000\nno number, text\n"
        "100:00:03,000 --> 100:00:04,000\nstill a cue\n";
    const std::vector<TExpectedCue> Expected = {
        {1000, 2500, "<i>Hello</i> &amp; <b>world</b>\nsecond &lt; line"},
        {3000, 4000, "<span foreground=\"#ff0000\">Red</span> <span foreground=\"#0000ff\">B</span>"},
        {6000, 7000, "no blank line after"},
        {7000, 8000, "six"},
        {360000500, 360001250, "long hours, short fractions"},
        {360002000, 360003000, "no number, text"},  // a line of words is no cue number
        {360003000, 360004000, "still a cue"},
    };
    // The same cues must come out with LF, CRLF and lone CR line endings.
    for (const char* LineEnd : {"\n", "\r\n", "\r"})
        ExpectCues(ParseSubtitles(ReplaceAll(Text, "\n", LineEnd), Setting25), Expected, LineEnd);
}

// Tags are rebuilt rather than copied. Crossed tags are closed and reopened, unclosed ones are
// closed at the end, and stray closes are dropped. Names become lower case, and unknown tags are
// escaped as text. Colours accept three-digit shorthand and a missing #, while an unknown colour
// or a face-only font leaves plain text. Override blocks become tags or vanish, plain braces stay,
// a tab becomes a space and control bytes are removed.
TEST(SubRip, TagsBecomeWellFormedMarkup)
{
    struct TCase {
        std::string Text;
        std::string Markup;
    };
    const TCase Cases[] = {
        {"<i>a<b>b</i>c</b>", "<i>a<b>b</b></i><b>c</b>"},  // crossed tags
        {"<i>open", "<i>open</i>"},
        {"stray</u> close", "stray close"},
        {"<I>Upper</I> <u>u</u> <s>s</s>", "<i>Upper</i> <u>u</u> <s>s</s>"},
        {"<i>two\nlines</i>", "<i>two\nlines</i>"},
        {"I <3 you & <ruby>", "I &lt;3 you &amp; &lt;ruby&gt;"},
        {"<font color=\"#abc\">x</font>", "<span foreground=\"#aabbcc\">x</span>"},
        {"<font color='00ff00'>x</font>", "<span foreground=\"#00ff00\">x</span>"},
        {"<font color=\"no-such\">x</font>", "x"},
        {"<font face=\"Arial\">x</font>", "x"},
        {"{\\i1}ass{\\i0} tags {\\pos(10,20)}kept out", "<i>ass</i> tags kept out"},
        {"{not a tag}", "{not a tag}"},
        {"tab\there\x01", "tab here"},
    };
    for (const auto& Case : Cases) {
        // Each case is wrapped in a minimal one-cue SubRip block, so only the text line varies.
        const auto Cues = ParseSubtitles("1\n00:00:01,000 --> 00:00:02,000\n" + Case.Text + "\n", Setting25);
        ASSERT_EQ(Cues.size(), 1u) << Case.Text;
        EXPECT_EQ(Cues[0].Markup, Case.Markup) << Case.Text;
    }
}

// Header lines and the STYLE and NOTE blocks are skipped, as are a cue identifier and the settings
// after the end time. Voice, class and timestamp tags are removed. Named and numeric entities are
// decoded and then re-escaped as needed, while an unknown entity or a bare & is escaped literally.
// Times with and without hours both work, and the backwards cue is dropped.
TEST(WebVTT, CuesBlocksAndTags)
{
    const std::string Text =
        "WEBVTT\nKind: captions\n\n"
        "STYLE\n::cue { color: red }\n\n"
        "NOTE this is\na comment\n\n"
        "intro\n00:01.000 --> 00:02.500 align:start position:10%\n"
        "<v Bob>Hi</v> <c.yellow>there</c> &amp; &lt;you&gt;&nbsp;!\n<i>two</i> <00:00:02.000>timed\n\n"
        "01:00:00.000 --> 01:00:01.000\n<b>bold</b> <u>under</u> &#233;&#x263A; & 5 &bogus;\n\n"
        "00:05.000 --> 00:04.000\nbackwards\n";
    ExpectCues(ParseSubtitles(Text, Setting25),
               {
                   {1000, 2500, "Hi there &amp; &lt;you&gt;\xC2\xA0!\n<i>two</i> timed"},
                   {3600000, 3601000, "<b>bold</b> <u>under</u> \xC3\xA9\xE2\x98\xBA &amp; 5 &amp;bogus;"},
               });
}

// Touches each SubStation rule. Comment lines are no cues, and extra commas stay in the last,
// Text, field. A style name may start with *, and the unknown style Missing falls back to Default.
// Drawing mode {\p1} removes its content and so the whole cue. The malformed Dialogue lines are
// skipped.
const char* AssScript =
    "[Script Info]\n"
    "Title: x\n"
    "PlayResY: 576\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
    "Style: Default,Arial,40,&H0000FFFF,-1,0,2\n"
    "Style: Top,Times & Co,20,&H00FF0000,0,1,8\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Text\n"
    "Comment: 0,0:00:00.00,0:00:05.00,Default,hidden\n"
    "Dialogue: 0,0:00:03.00,0:00:04.50,Top,Later, with, commas\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,*Default,{\\an8}Hello {\\i1}there{\\i0}\\Nline\\htwo & <x>\n"
    "Dialogue: 0,0:00:02.00,0:00:03.00,Default,{\\p1}m 0 0 l 100 0 100 100{\\p0}\n"
    "Dialogue: 0,0:00:02.00,0:00:03.00,Missing,{\\b1}bold{\\b0} {\\fnArial\\fs20\\bord2}plain {\\c&H00FF00&}green\n"
    "Dialogue: 0,broken,0:00:03.00,Default,bad time\n"
    "Dialogue: too few fields\n";

// Cues come out in start order, not file order. The style becomes a span: PrimaryColour, the
// escaped font name, Bold -1 as weight and Italic as style. \N is a line break, \h a space, and
// \fn, \fs and \bord are dropped. RelativeSize scales Fontsize by PlayResY against 20 on 288
// lines, so 20 on 576 gives 0.5.
TEST(SubStation, StylesEventsAndOverrides)
{
    const std::string DefaultSpan = "<span foreground=\"#ffff00\" font_family=\"Arial\" weight=\"bold\">";
    const auto Cues = ParseSubtitles(AssScript, Setting25);
    ExpectCues(Cues, {
                         {1000, 2000, DefaultSpan + "Hello <i>there</i>\nline two &amp; &lt;x&gt;</span>"},
                         {2000, 3000,
                          DefaultSpan + "<b>bold</b> plain <span foreground=\"#00ff00\">green</span></span>"},
                         {3000, 4500,
                          "<span foreground=\"#0000ff\" font_family=\"Times &amp; Co\" style=\"italic\">"
                          "Later, with, commas</span>"},
                     });
    ASSERT_EQ(Cues.size(), 3u);
    EXPECT_EQ(Cues[0].Alignment, 8);  // the {\an8} tag wins over the style
    EXPECT_DOUBLE_EQ(Cues[0].RelativeSize, 1.0);  // 40 on 576 lines is 20 on 288
    EXPECT_EQ(Cues[1].Alignment, 2);
    EXPECT_EQ(Cues[2].Alignment, 8);
    EXPECT_DOUBLE_EQ(Cues[2].RelativeSize, 0.5);
}

// Values that fit none of the legacy sums (0, 4 and 12) fall back to bottom centre, 2. Bold 1
// counts as on here, and the Marked field form of Dialogue is read.
TEST(SubStation, LegacyAlignmentAndDecimalColour)
{
    // SSA: 1-3 bottom, +4 top, +8 middle; colours as decimal BGR.
    const std::pair<int, int> Cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 7}, {6, 8}, {7, 9},
                                         {9, 4}, {10, 5}, {11, 6}, {0, 2}, {12, 2}, {4, 2}};
    for (const auto& [Legacy, Keypad] : Cases) {
        const std::string Script =
            "[Script Info]\nScriptType: v4.00\n[V4 Styles]\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
            "Style: Default,Arial,20,255,1,0," + std::to_string(Legacy) +
            "\n[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0000,0000,0000,,Hi, there\n";
        const auto Cues = ParseSubtitles(Script, Setting25);
        ASSERT_EQ(Cues.size(), 1u) << Legacy;
        EXPECT_EQ(Cues[0].Alignment, Keypad) << Legacy;
        EXPECT_EQ(Cues[0].Markup, "<span foreground=\"#ff0000\" font_family=\"Arial\" weight=\"bold\">Hi, there</span>");
    }
}

TEST(SubStation, ColourForms)
{
    // PrimaryColour is blue-green-red, the alpha byte (if any) first.
    const std::pair<const char*, const char*> Cases[] = {
        {"&H000000FF", "#ff0000"},   {"&H80FF0000", "#0000ff"}, {"&h00ff00&", "#00ff00"},
        {"255", "#ff0000"},          {"16711680", "#0000ff"},   {"-16777216", "#000000"},
        {"-1", "#ffffff"},           {"-16711936", "#00ff00"},
    };
    // The Format lines choose which columns are read, so a style of just Name and PrimaryColour
    // works. Hex works with &H or &h and an optional trailing &. Negative decimals read as 32-bit
    // values: -16777216 has only the alpha byte set and gives black, and -1 gives white.
    for (const auto& [Colour, Rgb] : Cases) {
        const auto Cues = ParseSubtitles(std::string("[V4+ Styles]\nFormat: Name, PrimaryColour\nStyle: Default,") +
                                             Colour + "\n[Events]\nFormat: Start, End, Style, Text\n"
                                             "Dialogue: 0:00:01.00,0:00:02.00,Default,x\n",
                                         Setting25);
        ASSERT_EQ(Cues.size(), 1u) << Colour;
        EXPECT_EQ(Cues[0].Markup, std::string("<span foreground=\"") + Rgb + "\">x</span>") << Colour;
    }
}

TEST(SubStation, EventsWithoutFormatOrStylesUseTheDefaults)
{
    // With no Format line, the ten Dialogue fields are read in the usual order. With no Styles
    // section, Default adds no span around the text.
    const auto Cues = ParseSubtitles(
        "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Plain {\\u1}text\n", Setting25);
    ExpectCues(Cues, {{1000, 2000, "Plain <u>text</u>"}});
}

TEST(SubStation, FontNameFromTheFileIsCleanedForMarkup)
{
    // The font name goes into an attribute: the invalid byte is replaced, the control byte
    // dropped, and the quote and angle brackets escaped, so the span stays well formed.
    const auto Cues = ParseSubtitles(
        "[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,A\xA6\x01\"<b>\n"
        "[Events]\nFormat: Start, End, Style, Text\nDialogue: 0:00:01.00,0:00:02.00,Default,x\n",
        Setting25);
    ExpectCues(Cues, {{1000, 2000, "<span font_family=\"A\xEF\xBF\xBD&quot;&lt;b&gt;\">x</span>"}});
}

// Alignment defaults to 2. The first \an tag in a cue wins, and \an0 is ignored. The legacy \a
// numbers convert as in SSA styles, and MicroDVD text honours \an too.
TEST(SubtitlePlacement, TagsPlaceTheCue)
{
    const std::string Srt = "1\n00:00:01,000 --> 00:00:02,000\n";
    const std::string Ass = "[Events]\nFormat: Start, End, Style, Text\nDialogue: 0:00:01.00,0:00:02.00,Default,";
    const std::pair<std::string, int> Cases[] = {
        {Srt + "plain", 2},
        {Srt + "{\\an8}top", 8},
        {Srt + "{\\an7}first{\\an3} wins", 7},
        {Srt + "{\\an0}no such place", 2},
        {Ass + "{\\a6}legacy top", 8},
        {Ass + "{\\a10}legacy middle", 5},
        {"{1}{50}{\\an9}MicroDVD", 9},
    };
    for (const auto& [Text, Keypad] : Cases) {
        const auto Cues = ParseSubtitles(Text, Setting25);
        ASSERT_EQ(Cues.size(), 1u) << Text;
        EXPECT_EQ(Cues[0].Alignment, Keypad) << Text;
    }
}

// Covers nesting (long spans all others), shared starts with different ends (b and c), a 4000-5000
// gap where only long shows, and a zero-length cue.
std::vector<TSubtitleCue> LookupCues()
{
    auto Cue = [](int64_t Start, int64_t End, const char* Text) {
        TSubtitleCue Made;
        Made.StartMs = Start;
        Made.EndMs = End;
        Made.Markup = Text;
        return Made;
    };
    // Not in order: the list sorts them.
    return {Cue(5000, 6000, "d"), Cue(1000, 3000, "a"), Cue(2000, 4000, "b"), Cue(2000, 2500, "c"),
            Cue(0, 10000, "long"), Cue(7000, 7000, "empty")};
}

// Joined markup keeps cues with equal starts in the order given, so b comes before c. A time in no
// cue, or an empty list, gives "".
TEST(SubtitleCues, MarkupAtJoinsOverlappingCuesInStartOrder)
{
    const TSubtitleCues Cues(LookupCues());
    EXPECT_EQ(Cues.size(), 5u);  // the empty-length cue is dropped
    const std::pair<int64_t, std::string> Cases[] = {
        {-1, ""},
        {0, "long"},
        {999, "long"},
        {1000, "long\na"},         // start inclusive
        {2000, "long\na\nb\nc"},
        {2499, "long\na\nb\nc"},
        {2500, "long\na\nb"},      // end exclusive
        {3000, "long\nb"},
        {4000, "long"},
        {5500, "long\nd"},
        {7000, "long"},
        {10000, ""},
    };
    for (const auto& [Ms, Markup] : Cases)
        EXPECT_EQ(Cues.MarkupAt(Ms), Markup) << Ms;
    EXPECT_EQ(TSubtitleCues().MarkupAt(0), "");
    EXPECT_TRUE(TSubtitleCues().empty());
}

TEST(SubtitleCues, AddKeepsStartOrder)
{
    // Adding cues one by one must give the same lookups, and drop the same zero-length cue, as
    // building from the whole vector.
    TSubtitleCues Cues;
    for (auto& Cue : LookupCues())
        Cues.Add(std::move(Cue));
    EXPECT_EQ(Cues.size(), 5u);
    EXPECT_EQ(Cues.MarkupAt(2000), "long\na\nb\nc");
    TSubtitleCue Late;
    Late.StartMs = 2000;
    Late.EndMs = 2100;
    Late.Markup = "late";
    Cues.Add(Late);  // after the cues that start at the same time
    EXPECT_EQ(Cues.MarkupAt(2050), "long\na\nb\nc\nlate");
    // The stored order from All() is checked directly, not only through lookups.
    for (size_t I = 1; I < Cues.size(); ++I)
        EXPECT_LE(Cues.All()[I - 1].StartMs, Cues.All()[I].StartMs);
}

// Builds 3000 cues starting below 100000 ms that last 1 to 3000 ms, and every hundredth up to
// 20000 ms so long cues span many short ones. Sampling every 37 ms from -10 ms to past the latest
// end (119999 ms), CuesAt must return exactly the cues a linear scan finds, in stored order. The
// fixed seed keeps failures repeatable.
TEST(SubtitleCues, LookupMatchesAScanOfEveryCue)
{
    std::mt19937 Random(7);
    std::vector<TSubtitleCue> Made;
    for (int I = 0; I < 3000; ++I) {
        TSubtitleCue Cue;
        Cue.StartMs = Random() % 100000;
        Cue.EndMs = Cue.StartMs + 1 + Random() % (I % 100 == 0 ? 20000 : 3000);
        Cue.Markup = std::to_string(I);
        Made.push_back(Cue);
    }
    const TSubtitleCues Cues(Made);
    for (int64_t Ms = -10; Ms < 125000; Ms += 37) {
        std::vector<std::string> Expected;
        for (const auto& Cue : Cues.All())
            if (Cue.StartMs <= Ms && Ms < Cue.EndMs)
                Expected.push_back(Cue.Markup);
        const auto Showing = Cues.CuesAt(Ms);
        ASSERT_EQ(Showing.size(), Expected.size()) << Ms;
        for (size_t I = 0; I < Showing.size(); ++I)
            EXPECT_EQ(Showing[I]->Markup, Expected[I]) << Ms;
    }
}

// Gives each test a fresh folder, removed with everything in it afterwards. Touch writes one byte
// so the file exists and is readable, and returns its full path.
class SubtitleFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this must be a writable array, not a string
        // literal.
        char Pattern[] = "/tmp/valmora-subs-XXXXXX";
        ASSERT_NE(::mkdtemp(Pattern), nullptr);
        Folder = Pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    std::string Touch(const std::string& Name)
    {
        std::ofstream(Folder + "/" + Name, std::ios::binary) << "x";
        return Folder + "/" + Name;
    }
    std::string Folder;
};

// The film's name minus its extension must match case-sensitively, so My.film.srt is left out. At
// most one tag may follow, and a tag can be too long. Only subtitle extensions count, in any case,
// and a folder named like a subtitle is skipped. Untagged files come first, ranked srt, ass, ssa,
// vtt, sub; the expected list fixes the order of the tagged ones.
TEST_F(SubtitleFiles, FoundBesideTheFilmInOrder)
{
    const std::string Film = Touch("my.film.mkv");
    for (const char* Name : {"my.film.rus.srt", "my.film.sub", "my.film.en.ass", "my.film.SRT", "my.film.EN.srt",
                             "my.film.vtt", "my.film.ssa", "my.film.ass", "my.film.pt-BR.vtt", "my.film.MKV.ass",
                             // not ours
                             "my.film.txt", "my.filmx.srt", "other.srt", "my.film.srt.bak", "my.film.en.forced.srt",
                             "My.film.srt", "my.film.a-tag-that-is-too-long.srt"})
        Touch(Name);
    std::filesystem::create_directory(Folder + "/my.film.srt");  // a folder is no file
    const std::vector<std::string> Expected = {"my.film.SRT",    "my.film.ass",       "my.film.ssa",
                                               "my.film.vtt",    "my.film.sub",       "my.film.MKV.ass", "my.film.EN.srt",
                                               "my.film.en.ass", "my.film.pt-BR.vtt", "my.film.rus.srt"};
    std::vector<std::string> Found;
    for (const auto& Path : FindSubtitleFiles(Film))
        Found.push_back(std::filesystem::path(Path).filename().string());
    EXPECT_EQ(Found, Expected);
    ASSERT_FALSE(FindSubtitleFiles(Film).empty());
    // Results are full paths, not file names.
    EXPECT_EQ(FindSubtitleFiles(Film).front(), Folder + "/my.film.SRT");
}

TEST_F(SubtitleFiles, NoneForWhatIsNoLocalFilm)
{
    Touch("film.srt");
    // A missing film, a URL, an empty path and a folder all give nothing, even with a matching
    // film.srt beside them.
    EXPECT_TRUE(FindSubtitleFiles(Folder + "/film.mkv").empty());  // no such film
    EXPECT_TRUE(FindSubtitleFiles("http://example.com/" + Folder + "/film.mkv").empty());
    EXPECT_TRUE(FindSubtitleFiles("").empty());
    std::filesystem::create_directory(Folder + "/film");
    EXPECT_TRUE(FindSubtitleFiles(Folder + "/film").empty());  // a folder, not a film
}

TEST_F(SubtitleFiles, UnreadableFilesAreLeftOut)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // A subtitle file with no permissions is left out, while the readable one is still found.
    const std::string Film = Touch("film.avi");
    Touch("film.srt");
    ::chmod(Touch("film.ass").c_str(), 0);
    ASSERT_EQ(FindSubtitleFiles(Film), std::vector<std::string>{Folder + "/film.srt"});
}

}  // namespace
