/*
 * Runs RunBuilderChain over scripted builders and checks which builder's graph it keeps, the
 * result and pass count it reports, and the keys it reports missing. TScriptedGraph supplies every
 * step as a lambda over its own members. Each builder logs its call, sets the pending keys for the
 * current pass and returns its scripted result. TakeMissing hands those keys over once,
 * LoadDecoders switches later builds to the second-pass script, and Cancelled trips after a set
 * number of builds. The Calls log lets a test check the order of builds, clears and the decoder
 * load.
 */
#include "BuilderChain.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The scripted results: All is zero, Part is positive and nonzero, and None is negative as an
// int32.
constexpr int32_t All = 0;
constexpr int32_t Part = 0x00040237;
constexpr int32_t None = int32_t(0x80040265);

// A graph built by scripted builders: what each one renders, in the first
// pass and after decoders were loaded, and the keys it leaves missing.
struct TScriptedGraph {
    // One builder's script: First and Missing apply while Pass is 1, and Again and MissingAgain
    // apply once LoadDecoders has set Pass to 2.
    struct TScript {
        int32_t First;
        int32_t Again;
        std::vector<std::string> Missing;      // first pass
        std::vector<std::string> MissingAgain; // second pass
    };
    std::vector<TScript> Scripts;
    // This is what LoadDecoders returns; the cases with false expect a single pass and keep what
    // the first pass built.
    bool DecodersShipped = true;
    // A negative value disables cancellation; otherwise Cancelled reports true once Builds reaches
    // this count.
    int CancelAfterBuilds = -1;

    // Holds entries such as "build N", "clear" and "decoders K" in the order the chain calls the
    // steps.
    std::vector<std::string> Calls;
    int Pass = 1;
    int Builds = 0;
    // Each build overwrites this rather than appending to it, so keys survive only if the chain
    // takes them before Clear or the next build.
    std::vector<std::string> Pending;

    TBuilderChainResult Run()
    {
        TBuilderChainSteps Steps;
        for (size_t N = 0; N < Scripts.size(); ++N)
            Steps.Builders.push_back({"TBuilderChainTest.B" + std::to_string(N) + "=", [this, N] {
                                          ++Builds;
                                          Calls.push_back("build " + std::to_string(N));
                                          const TScript& S = Scripts[N];
                                          Pending = Pass == 1 ? S.Missing : S.MissingAgain;
                                          return Pass == 1 ? S.First : S.Again;
                                      }});
        // std::exchange leaves Pending empty, so a second call without a new build returns
        // nothing.
        Steps.TakeMissing = [this] { return std::exchange(Pending, {}); };
        Steps.Clear = [this] {
            Calls.push_back("clear");
            Pending.clear();
        };
        // Only the number of keys asked for is logged. Setting Pass here makes every later build
        // follow the second-pass script, whether or not a decoder is shipped.
        Steps.LoadDecoders = [this](const std::vector<std::string>& Keys) {
            Calls.push_back("decoders " + std::to_string(Keys.size()));
            Pass = 2;
            return DecodersShipped;
        };
        Steps.Cancelled = [this] { return CancelAfterBuilds >= 0 && Builds >= CancelAfterBuilds; };
        return RunBuilderChain(Steps);
    }
};

// Each row gives scripts and the expected chosen builder (-1 for none), result, pass count and
// missing keys; no row is cancelled.
TEST(BuilderChain, WhichGraphIsUsedAndWhatItSays)
{
    struct TCase {
        const char* Name;
        std::vector<TScriptedGraph::TScript> Scripts;
        bool DecodersShipped;
        int Builder;
        int32_t Result;
        int Passes;
        std::vector<std::string> Missing;
    };
    const TCase Cases[] = {
        {"the first builder renders all", {{All, All, {}, {}}, {All, All, {}, {}}}, true, 0, All, 1, {}},
        {"the first fails, the second renders", {{None, None, {}, {}}, {All, All, {}, {}}, {All, All, {}, {}}}, true,
         1, All, 1, {}},
        {"only the last renders", {{None, None, {}, {}}, {None, None, {}, {}}, {All, All, {}, {}}}, true, 2, All, 1,
         {}},
        {"none renders, nothing missing", {{None, None, {}, {}}, {None, None, {}, {}}}, true, -1, None, 1, {}},
        // Keys noted by a builder that failed are kept for the look-up even
        // though its graph was cleared before the next builder ran.
        {"none renders, a decoder is missing and none is shipped",
         {{None, None, {"vidc=33564944"}, {}}, {None, None, {"vidc=33564944", "audc=0055"}, {}}}, false, -1, None, 1,
         {"vidc=33564944", "audc=0055"}},
        {"none renders, the shipped decoder makes the whole chain work",
         {{None, All, {"vidc=33564944"}, {}}, {None, All, {}, {}}}, true, 0, All, 2, {}},
        {"partial, the shipped decoder completes it", {{Part, All, {"audc=0055"}, {}}}, true, 0, All, 2, {}},
        {"partial, no decoder shipped: the partial graph stays", {{Part, All, {"audc=0055"}, {}}}, false, 0, Part, 1,
         {"audc=0055"}},
        // The answer is that of the graph built last, never an earlier one.
        {"partial, the rebuild then fails", {{Part, None, {"audc=0055"}, {"audc=0055"}}}, true, -1, None, 2,
         {"audc=0055"}},
        {"the rebuild lands on a later builder", {{Part, None, {"vidc=58564944"}, {}}, {None, Part, {}, {"audc=2000"}}},
         true, 1, Part, 2, {"audc=2000"}},
    };
    for (const TCase& C : Cases) {
        // Labels any failure inside the loop with the case name.
        SCOPED_TRACE(C.Name);
        TScriptedGraph Graph;
        Graph.Scripts = C.Scripts;
        Graph.DecodersShipped = C.DecodersShipped;
        const TBuilderChainResult R = Graph.Run();
        EXPECT_EQ(R.Builder, C.Builder);
        EXPECT_EQ(R.Result, C.Result);
        EXPECT_EQ(R.Passes, C.Passes);
        EXPECT_EQ(R.Missing, C.Missing);
        EXPECT_FALSE(R.Cancelled);
    }
}

// Two failing builders leave one key missing. The chain clears after each build, loads decoders
// once with that single key, clears, and reruns from builder 0. It stops as soon as builder 1
// renders, so no clear follows the last build.
TEST(BuilderChain, BuildersRunInOrderWithAClearGraphEachAndAllAgainAfterDecoders)
{
    TScriptedGraph Graph;
    Graph.Scripts = {{None, None, {"vidc=44495658"}, {}}, {None, All, {}, {}}};
    Graph.Run();
    EXPECT_EQ(Graph.Calls, (std::vector<std::string>{"build 0", "clear", "build 1", "clear", "decoders 1", "clear",
                                                     "build 0", "clear", "build 1"}));
}

TEST(BuilderChain, ACancelledLoadStopsWhereItIs)
{
    TScriptedGraph Graph;
    Graph.Scripts = {{None, None, {}, {}}, {All, All, {}, {}}};
    // Cancelled turns true right after the first build, so builder 1, which would render, never
    // runs and no builder is reported.
    Graph.CancelAfterBuilds = 1;
    const TBuilderChainResult R = Graph.Run();
    EXPECT_TRUE(R.Cancelled);
    EXPECT_EQ(R.Builder, -1);
    EXPECT_EQ(Graph.Builds, 1);
}

}  // namespace
