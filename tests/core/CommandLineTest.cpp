#include "CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, Splitting)
{
    using V = std::vector<std::string>;
    struct TCase {
        const char* Line;
        V Params;
    };
    const TCase Cases[] = {
        {"valmora", {}},
        {"", {}},
        {"valmora a.mp3 b.avi", {"a.mp3", "b.avi"}},
        {"  valmora   a.mp3   ", {"a.mp3"}},
        {"\"/opt/my player/valmora\" \"/music/My Song.mp3\" /ADD", {"/music/My Song.mp3", "/ADD"}},
        {"valmora \"\" x", {"", "x"}},              // an empty quoted argument is kept
        {"valmora \"open ended", {"", "open", "ended"}},  // unterminated quote: empty token, rest split normally
        {"valmora a\"b c", {"a\"b", "c"}},          // a quote inside a token is an ordinary character
        {"valmora \"a\\\"b\" c", {"a\"b", "c"}},     // escaped quote inside quotes
        {"valmora \"a\\b\\\\\"", {"a\\b\\"}},     // a lone backslash is itself; an escaped one is one
        {"valmora a\\b", {"a\\b"}},                // backslashes outside quotes are ordinary
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SplitCommandLine(C.Line), C.Params) << C.Line;
}

TEST(CommandLine, JoinAndSplitAreExactInverses)
{
    // Linux file names hold any byte but "/" and NUL: every one of these
    // must come back exactly as it went in, alone and among the others.
    const std::vector<std::string> Names = {
        "/music/My Song.mp3",
        "",
        "--add",
        "plain",
        "tab\there",
        "/v/say \"hi\" now.avi",
        "\"",
        "\"\"",
        "\"quoted at both ends\"",
        "/v/ends with a backslash\\",
        "\\\\server\\share\\x.avi",
        "back\\\"slash then quote",
        "-leading-dash.avi",
        "--",
        "/v/line\nbreak.avi",
        "\r\n",
        " leading and trailing blanks ",
        "/v/\xff\xfe not utf-8 \x80.avi",
        "/v/\x01\x1f control.avi",
        "a|b|c",
        "/ADD",
        "it's",
    };
    for (const std::string& Name : Names) {
        EXPECT_EQ(SplitCommandLine(JoinCommandLine("/opt/valmora", {Name})), std::vector<std::string>{Name}) << Name;
        EXPECT_EQ(SplitCommandLine(JoinCommandLine("/opt/my \"player\"/valmora", {Name, Name})),
                  (std::vector<std::string>{Name, Name}))
            << Name;
    }
    EXPECT_EQ(SplitCommandLine(JoinCommandLine("/opt/valmora", Names)), Names);
    // Names that need nothing stay as they are, so the line reads as it always did.
    EXPECT_EQ(JoinCommandLine("/opt/valmora", {"/m/a.mp3", "b\\c.avi", "--new"}), "/opt/valmora /m/a.mp3 b\\c.avi --new");
}
