// Program entry: the trace log starts first and stops last.
#include "AppManager.h"
#include "InfoCommand.h"
#include "MultiLog.h"
#include "SkinCheck.h"

#include <memory>

int main(int Argc, char** Argv)
{
    LogStart(DefaultLogPath());
    if (const int Code = RunInfoCommand(Argc, Argv); Code >= 0) {
        LogShutdown();
        return Code;
    }
    if (const int Code = RunSkinCheckCommand(Argc, Argv); Code >= 0) {
        LogShutdown();
        return Code;
    }
    {
        TGuardedApplication Toolkit(Argc, Argv);
        // Arguments come from the process itself, not from a re-split text,
        // so names with quotes or blanks arrive unchanged.
        std::vector<std::string> Params(Argv + 1, Argv + Argc);
        auto Application = std::make_unique<TAppManager>(std::move(Params));
        App = Application.get();
        App->Run();
        App = nullptr;
    }
    LogShutdown();
    return 0;
}
