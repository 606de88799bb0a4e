// The order in which a file's graph is built: each builder in turn (the
// framework's automatic build, its AVI demuxer, the program's own AVI
// source, the DVD navigator) until one renders something. When streams found
// no decoder and decoders shipped beside the program could be loaded for
// them, the whole chain runs again, so every builder gets the new decoders.
// The answer describes the graph that exists at the end, never an earlier
// one. Nothing here knows a media framework: the steps are given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TGraphBuilder {
    // The trace line its result is written with ("...RenderFile=").
    std::string Trace;
    // Builds the graph; the render result (0 all, positive part, negative none).
    std::function<int32_t()> Build;
};

struct TBuilderChainSteps {
    std::vector<TGraphBuilder> Builders;
    // Keys of the streams the last build left without a decoder.
    std::function<std::vector<std::string>()> TakeMissing;
    // Empties the graph after a builder that rendered nothing.
    std::function<void()> Clear;
    // Loads shipped decoders for the keys; true when any was loaded.
    std::function<bool(const std::vector<std::string>&)> LoadDecoders;
    // True once the load is no longer wanted: the chain stops where it is.
    std::function<bool()> Cancelled;
};

struct TBuilderChainResult {
    int Builder = -1;  // index of the builder whose graph exists; -1 none
    int32_t Result = 0;
    int Passes = 0;
    bool Cancelled = false;
    // Missing-decoder keys of the graph that exists (or of every builder
    // tried when none rendered), first noted first, each once.
    std::vector<std::string> Missing;
};

TBuilderChainResult RunBuilderChain(const TBuilderChainSteps& Steps);
