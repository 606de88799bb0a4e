// Program entry: the trace log starts first and stops last.
#include "AppManager.h"
#include "ImagePack.h"
#include "InfoCommand.h"
#include "MultiLog.h"
#include "SkinCheck.h"
#include "SkinDev.h"
#include "TerminationSignals.h"
#include "XErrors.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* Usage =
    "Usage: valmora [OPTION]... [FILE|FOLDER|PLAYLIST]...\n"
    "Plays the files, folders and playlists given, or hands them to the player\n"
    "that is already running.\n"
    "\n"
    "  --add, /ADD           add to the playlist instead of replacing it\n"
    "  --new, /NEW           run a player of its own beside a running one\n"
    "  --menu, /MENU         open the launcher window first\n"
    "  --info, /INFO         with files: print their media information and exit;\n"
    "                        without: open the information window first\n"
    "  --info-template FILE  print the media information through a report template\n"
    "  --skin-check SKIN     check a skin folder or ZIP archive and list its problems\n"
    "  --skin-dev FOLDER     wear the skin in FOLDER and apply it again on every save,\n"
    "                        printing its problems; runs a player of its own\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Any other argument is a file; name a file called like an option as ./--new.\n";

// "--help", "-h" or "--version" anywhere before "--": 0 after printing, -1
// for none of them.
int RunHelpOrVersion(int Argc, char** Argv)
{
    for (int I = 1; I < Argc; ++I) {
        const std::string_view Arg = Argv[I];
        if (Arg == "--")
            break;
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (Arg == "--version") {
            std::printf("Valmora Media Player %s\n", ProgramVersion().c_str());
            return 0;
        }
    }
    return -1;
}

void CannotOpenDisplay()
{
    std::fputs("valmora: cannot open display\n", stderr);
}

// Where no display can be opened the toolkit aborts; the player says so
// plainly and ends with 1 instead. No display named at all is known at
// once; a display that does not answer shows as the toolkit's fatal error.
bool DisplayNamed()
{
    const char* Platform = std::getenv("QT_QPA_PLATFORM");
    if (Platform && *Platform && std::strncmp(Platform, "xcb", 3) != 0 && std::strncmp(Platform, "wayland", 7) != 0)
        return true;  // offscreen, vnc, ...: no display needed
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* Value = std::getenv(Name); Value && *Value)
            return true;
    return false;
}

void FatalToolkitMessage(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
    if (Type == QtFatalMsg) {
        LogWrite("Toolkit: " + Message.toStdString());
        CannotOpenDisplay();
        ::_exit(1);
    }
    // Warnings of a failed connection come before the fatal one: kept quiet.
}

// A skin pixel must cover a whole number of screen pixels, or bitmaps come
// out uneven: fractional ratios of the desktop and of QT_SCALE_FACTOR are
// rounded to the nearest whole number (1.5 to 2, 1.25 to 1).
void UseWholeScaleFactors()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    bool Ok = false;
    const double Asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&Ok);
    if (Ok && Asked > 0 && WholeScaleFactor(Asked) != Asked)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(WholeScaleFactor(Asked)));
}

}  // namespace

int main(int Argc, char** Argv)
{
    // Held until the player knows whether it runs or hands its files to the
    // one that does: that one's log is never emptied by a later start.
    LogStart(DefaultLogPath(), TLogOpening::Deferred);
    if (const int Code = RunHelpOrVersion(Argc, Argv); Code >= 0) {
        LogShutdown();
        return Code;
    }
    if (const int Code = RunInfoCommand(Argc, Argv); Code >= 0) {
        LogShutdown();
        return Code;
    }
    if (const int Code = RunSkinCheckCommand(Argc, Argv); Code >= 0) {
        LogShutdown();
        return Code;
    }
    // Caught until the very end: once the player is asked to end, it ends
    // by its own shutdown, which saves the settings and the playlist, and
    // no later signal cuts that short.
    const TTerminationSignals Signals(true);
    if (!DisplayNamed()) {
        CannotOpenDisplay();
        LogShutdown();
        return 1;
    }
    {
        const QtMessageHandler Previous = qInstallMessageHandler(FatalToolkitMessage);
        UseWholeScaleFactors();
        TGuardedApplication Toolkit(Argc, Argv);
        qInstallMessageHandler(Previous);
        LogWrite("Device pixel ratio " + QString::number(Toolkit.devicePixelRatio()).toStdString());
        KeepXErrorsLogged();
        // Arguments come from the process itself, not from a re-split text,
        // so names with quotes or blanks arrive unchanged.
        std::vector<std::string> Params(Argv + 1, Argv + Argc);
        std::error_code Error;
        TSkinDevArgs SkinDev = TakeSkinDevArgs(std::move(Params), std::filesystem::current_path(Error).string());
        if (SkinDev.Folder && !std::filesystem::is_directory(*SkinDev.Folder, Error))
            SkinDev.Error = *SkinDev.Folder + " is no folder";
        if (!SkinDev.Error.empty()) {
            std::fprintf(stderr, "valmora: %s\n", SkinDev.Error.c_str());
            LogShutdown();
            return 2;
        }
        auto Application = std::make_unique<TAppManager>(std::move(SkinDev.Rest));
        Application->SkinDevFolder = SkinDev.Folder.value_or("");
        App = Application.get();
        App->Run();
        App = nullptr;
    }
    LogShutdown();
    return 0;
}
