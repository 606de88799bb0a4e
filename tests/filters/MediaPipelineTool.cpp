// test_media_pipeline: the GStreamer side of the test media for test
// programs that do not link GStreamer.
//   test_media_pipeline --missing ELEMENT...   prints the first element this system lacks
//   test_media_pipeline DESCRIPTION            runs the pipeline to its end and prints why it failed
// Both print nothing on success and exit 0 when they could answer.
#include "TestMedia.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int Argc, char** Argv)
{
    if (Argc >= 2 && std::strcmp(Argv[1], "--missing") == 0) {
        std::fputs(MissingElement(std::vector<std::string>(Argv + 2, Argv + Argc)).c_str(), stdout);
        return 0;
    }
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s --missing ELEMENT... | %s DESCRIPTION\n", Argv[0], Argv[0]);
        return 2;
    }
    std::fputs(RunPipeline(Argv[1]).c_str(), stdout);
    return 0;
}
