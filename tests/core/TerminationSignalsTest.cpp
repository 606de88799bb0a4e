#include "ReplacingFile.h"
#include "TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs Child in a forked process and returns its wait status: signal
// dispositions and forced ends must not touch the test runner itself.
template <typename F>
int InChild(F Child)
{
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        Child();
        ::_exit(0);
    }
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    return Status;
}

std::string ScratchFolder()
{
    char Template[] = "/tmp/valmora-signals-XXXXXX";
    return ::mkdtemp(Template);
}

int FilesIn(const std::string& Folder)
{
    int Count = 0;
    if (DIR* Dir = ::opendir(Folder.c_str())) {
        while (const dirent* Item = ::readdir(Dir))
            Count += Item->d_name[0] != '.';
        ::closedir(Dir);
    }
    return Count;
}

}  // namespace

TEST(TerminationSignals, SignalsOnlyCountWhileCaught)
{
    const int Status = InChild([] {
        TTerminationSignals Signals;
        if (!Signals.Catching())
            ::_exit(2);
        // Two SIGTERMs and two SIGINTs: none of them ends the process.
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::raise(SIGINT);
        ::_exit(Signals.Drain() == 4 ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(Status)) << Status;
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(TerminationSignals, ThirdInterruptForcesTheEnd)
{
    const int Status = InChild([] {
        TTerminationSignals Signals;
        for (int I = 0; I < 3; ++I)
            ::raise(SIGINT);
        ::_exit(0);  // not reached: the third SIGINT ends the process
    });
    ASSERT_TRUE(WIFEXITED(Status)) << Status;
    EXPECT_EQ(WEXITSTATUS(Status), 130);
}

TEST(TerminationSignals, ForcedEndWaitsForTheFileBeingReplaced)
{
    const std::string Folder = ScratchFolder();
    const std::string Path = Folder + "/valmora.ini";
    const int Status = InChild([&] {
        TTerminationSignals Signals;
        {
            TReplacingFile File(Path);
            File.Write("[Application]\n");
            // Forced while the temporary file stands: the end waits.
            for (int I = 0; I < 3; ++I)
                ::raise(SIGINT);
            File.Write("FirstRun=No\n");
            File.Commit();
        }
        ::_exit(0);  // not reached: leaving the section ends the process
    });
    ASSERT_TRUE(WIFEXITED(Status)) << Status;
    EXPECT_EQ(WEXITSTATUS(Status), 130);
    // The file is complete and no temporary file is left beside it.
    EXPECT_EQ(FilesIn(Folder), 1);
    EXPECT_EQ(::access(Path.c_str(), F_OK), 0);
    std::system(("rm -rf " + Folder).c_str());
}

TEST(TerminationSignals, DefaultDispositionsComeBack)
{
    const int Status = InChild([] {
        { TTerminationSignals Signals; }
        ::raise(SIGTERM);
        ::_exit(0);
    });
    ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
    EXPECT_EQ(WTERMSIG(Status), SIGTERM);
}

TEST(TerminationSignals, ForTheWholeRunLateSignalsChangeNothing)
{
    // The program's own object: once it is gone the process is ending, and
    // a signal then must not turn the clean end into a killed one.
    const int Status = InChild([] {
        { TTerminationSignals Signals(true); }
        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::_exit(0);
    });
    ASSERT_TRUE(WIFEXITED(Status)) << Status;
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}
