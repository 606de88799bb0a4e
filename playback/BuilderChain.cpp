#include "BuilderChain.h"

#include "MultiLog.h"

#include <algorithm>

namespace {

void AddMissing(std::vector<std::string>& Into, const std::vector<std::string>& Keys)
{
    for (const std::string& Key : Keys)
        if (!Key.empty() && std::find(Into.begin(), Into.end(), Key) == Into.end())
            Into.push_back(Key);
}

// One pass over the builders: the first that renders anything stays.
TBuilderChainResult RunPass(const TBuilderChainSteps& Steps)
{
    TBuilderChainResult Pass;
    Pass.Result = int32_t(0x80004005);  // nothing built yet
    for (size_t N = 0; N < Steps.Builders.size(); ++N) {
        if (Steps.Cancelled && Steps.Cancelled()) {
            Pass.Cancelled = true;
            return Pass;
        }
        const int32_t Result = Steps.Builders[N].Build();
        LogResult(Steps.Builders[N].Trace, Result);
        // Read before anything clears the graph: a decoder from the codec
        // folder is looked up by these keys.
        if (Steps.TakeMissing)
            AddMissing(Pass.Missing, Steps.TakeMissing());
        if (Result >= 0) {
            Pass.Builder = static_cast<int>(N);
            Pass.Result = Result;
            return Pass;
        }
        Pass.Result = Result;
        if (Steps.Clear)
            Steps.Clear();
    }
    return Pass;
}

}  // namespace

TBuilderChainResult RunBuilderChain(const TBuilderChainSteps& Steps)
{
    TBuilderChainResult Result = RunPass(Steps);
    Result.Passes = 1;
    if (Result.Cancelled || Result.Result == 0 || Result.Missing.empty())
        return Result;
    if (!Steps.LoadDecoders || !Steps.LoadDecoders(Result.Missing))
        return Result;
    // New decoders: the whole chain again, from a clean graph.
    if (Steps.Clear)
        Steps.Clear();
    const std::vector<std::string> Before = Result.Missing;
    Result = RunPass(Steps);
    Result.Passes = 2;
    if (Result.Builder < 0)
        AddMissing(Result.Missing, Before);
    return Result;
}
