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
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SplitCommandLine(C.Line), C.Params) << C.Line;
}

TEST(CommandLine, JoinRoundTrips)
{
    const std::vector<std::string> Args = {"/music/My Song.mp3", "", "--add", "plain", "tab\there"};
    EXPECT_EQ(SplitCommandLine(JoinCommandLine("/opt/my player/valmora", Args)), Args);
}
