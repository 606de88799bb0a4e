// The pipelines of the test media, run by the helper program
// test_media_pipeline (its path is compiled in as VALMORA_MEDIA_PIPELINE).
#include "TestMedia.h"

#include <cerrno>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The helper's output; throws when it could not be run or gave no answer.
std::string RunHelper(std::vector<std::string> Args)
{
    // The compiled-in helper path becomes argv[0] and the file execv runs.
    Args.insert(Args.begin(), VALMORA_MEDIA_PIPELINE);
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);

    int Pipe[2];
    if (::pipe(Pipe) != 0)
        throw std::runtime_error("test_media_pipeline: no pipe");
    const pid_t Child = ::fork();
    if (Child < 0) {
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        throw std::runtime_error("test_media_pipeline: cannot fork");
    }
    // The child sends its stdout into the pipe. It reaches _exit(127) only when execv fails.
    if (Child == 0) {
        ::dup2(Pipe[1], STDOUT_FILENO);
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
    ::close(Pipe[1]);
    std::string Output;
    char Buffer[4096];
    // Reads until end of file, which comes once the child has exited or closed its stdout. An
    // interrupted read is retried; any other error ends the loop with what was read so far.
    for (;;) {
        const ssize_t Got = ::read(Pipe[0], Buffer, sizeof Buffer);
        if (Got > 0)
            Output.append(Buffer, static_cast<size_t>(Got));
        else if (Got == 0 || errno != EINTR)
            break;
    }
    ::close(Pipe[0]);
    int Status = 0;
    // Retries a waitpid interrupted by a signal, so the child is reaped before its status is read.
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal or any non-zero exit throws, including 127 from a failed exec and 2 from a
    // usage error. The helper exits 0 whenever it could answer.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        throw std::runtime_error("test_media_pipeline failed to run: " + Args.front());
    return Output;
}

}  // namespace

std::string MissingElement(const std::vector<std::string>& Elements)
{
    std::vector<std::string> Args{"--missing"};
    Args.insert(Args.end(), Elements.begin(), Elements.end());
    return RunHelper(std::move(Args));
}

std::string RunPipeline(const std::string& Description)
{
    return RunHelper({Description});
}
