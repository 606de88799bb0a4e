/*
 * Runs the skin check from the command line. RunSkinCheckCommand spots the switch, makes sure a Qt
 * application exists on the offscreen platform and hands the path to CheckSkinAt. CheckSkinAt
 * builds an app manager whose settings and last-run playlist lie in a temporary folder and
 * registers the entities a normal start does. It then loads the skin, checks it against those
 * entities and removes the registration before printing. The exit code depends on the problems
 * alone.
 */
#include "SkinCheck.h"

#include "AppManager.h"
#include "ClassicSkin.h"
#include "Entities.h"
#include "MultiLog.h"
#include "PListView.h"
#include "Paths.h"
#include "Skin.h"
#include "SkinRes.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "TextUtils.h"
#include "Streams.h"
#include "UIManager.h"
#include "VodaCtl.h"
#include "XMLTree.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// The real start-up registration, kept away from the user's files: no
// settings are read or saved and the last-run playlist goes to a scratch
// folder.
class TSkinCheckApp : public TAppManager {
public:
    explicit TSkinCheckApp(std::string Scratch) : TAppManager({}), FScratch(std::move(Scratch)) {}
    std::string UserSettingsPath() const override { return FScratch + "/settings.ini"; }
    std::string LastRunPlayListPath() const override { return FScratch + "/lastrun.m3u"; }
    // Alerts go to the trace, since nothing here is shown.
    void ShowAlert(const std::string& Text) override { LogWrite("TSkinCheckApp alert: " + Text); }

private:
    std::string FScratch;
};

}  // namespace

int CheckSkinAt(const std::string& Path, std::ostream& Out)
{
    LogWrite("+CheckSkinAt " + Path);
    // The scratch folder and everything written into it are removed when Scratch goes out of scope
    // on return.
    QTemporaryDir Scratch;
    TSkinCheckApp App(Scratch.path().toStdString());
    App.CreateUI();
    App.RegisterEntities();
    // The names are taken once, after registration and before any skin is loaded.
    const TRegisteredEntities Registered = RegisteredEntities(*App.Entities);

    TSkinCheckReport Report;
    {
        // The skin lives in this block so that it is destroyed before UnregisterEntities and
        // DestroyUI take away the entities, keyboard and language it was given.
        TSkin Skin(App.Entities.get(), App.UI->Keyboard.get(), App.UI->Language.get());
        Skin.RegisterClass("PlayList", [](QWidget* Parent) -> TVodaControl* { return new TSkinPlayList(Parent); });
        Skin.RegisterClass("ShiftButton", ShiftButtonClass());
        if (const std::unique_ptr<TStreamPack> Pack = OpenSkinAt(Path)) {
            Skin.LoadFromPack(Pack.get());
            Report = CheckSkin(Skin, Pack.get(), Registered);
        } else {
            // A path that cannot be opened becomes the only problem, so the exit code is 1.
            Report.Problems.push_back(Path + ": no such folder or file");
        }
    }
    App.UnregisterEntities();
    App.DestroyUI();

    Out << "Skin: " << Path << "\nControls:\n";
    for (const std::string& Line : Report.Controls)
        Out << "  " << Line << '\n';
    if (!Report.Notes.empty()) {
        Out << "Notes (" << Report.Notes.size() << "):\n";
        for (const std::string& Line : Report.Notes)
            Out << "  " << Line << '\n';
    }
    if (Report.Problems.empty()) {
        Out << "No problems found.\n";
    } else {
        Out << "Problems (" << Report.Problems.size() << "):\n";
        for (const std::string& Line : Report.Problems)
            Out << "  " << Line << '\n';
    }
    LogWrite("-CheckSkinAt");
    // Notes alone still give 0.
    return Report.Problems.empty() ? 0 : 1;
}

int RunSkinCheckCommand(int Argc, char** Argv)
{
    // Only the first argument is looked at: the switch anywhere else is not a check request.
    if (Argc < 2 || std::string_view(Argv[1]) != "--skin-check")
        return -1;
    // "--skin-check" with no path, or with more than one argument after it, prints the usage and
    // gives 2.
    if (Argc != 3) {
        std::cerr << "usage: " << Argv[0] << " --skin-check FOLDER-OR-ZIP\n";
        return 2;
    }
    // Nothing is shown: the check needs no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The setenv above leaves a QT_QPA_PLATFORM that is already set as it is. A QApplication is
    // made only when none exists, and this one is destroyed after the check returns.
    std::unique_ptr<QApplication> Toolkit;
    if (!QCoreApplication::instance())
        Toolkit = std::make_unique<QApplication>(Argc, Argv);
    return CheckSkinAt(Argv[2], std::cout);
}
