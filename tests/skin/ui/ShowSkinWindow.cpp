// Shows one window of the built-in skin through the UI manager, for a look
// at it on a real X server (screenshots). Usage:
//   show_skin_window WINDOW-ID SECONDS [COMMAND ...] [--popup]
// Each COMMAND is executed after the window appears ("GUI.ToggleControl(PLPanel)");
// --popup right-clicks the top middle of the window (Main's title) for its menu.
#include "Entities.h"
#include "PListView.h"
#include "SkinWnd.h"
#include "Streams.h"
#include "UIManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

int main(int Argc, char** Argv)
{
    if (Argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW-ID SECONDS [COMMAND ...] [--popup]\n", Argv[0]);
        return 2;
    }
    QApplication Toolkit(Argc, Argv);
    TEntityManager Entities;
    // What a normal start would show in the texts these windows carry.
    Entities.SetEntity("Application.Title", std::make_unique<TStringEntity>("Valmora Media Player"));
    Entities.SetEntity("Application.Build", std::make_unique<TStringEntity>("0.1.1.1"));
    Entities.SetEntity("Alert.Text", std::make_unique<TStringEntity>("The file \"holiday.mkv\" could not be opened."));
    TUIManager UI(&Entities);
    if (auto Keys = OpenResource("Keyboard"))
        UI.Keyboard->LoadFromStream(Keys.get());
    if (auto Language = OpenResource("LangEn"))
        UI.Language->LoadFromStream(Language.get());
    UI.RegisterClass("PlayList", [](QWidget* Parent) -> TVodaControl* { return new TSkinPlayList(Parent); });
    UI.RegisterClass("ShiftButton", ShiftButtonClass());
    const std::string Id = Argv[1];
    UI.ShowWindowById(Id);
    TSkinWindow* Window = UI.GetWindow(Id);
    if (!Window) {
        std::fprintf(stderr, "no window %s\n", Id.c_str());
        return 1;
    }
    bool Popup = false;
    for (int I = 3; I < Argc; ++I) {
        if (std::string(Argv[I]) == "--popup")
            Popup = true;
        else
            Entities.Execute(Argv[I]);
    }
    if (Popup)
        QTimer::singleShot(500, [Window] {
            const QPoint Local(Window->width() / 2, 12);
            QWidget* Target = Window->childAt(Local);
            if (!Target)
                Target = Window;
            QContextMenuEvent Event(QContextMenuEvent::Mouse, Target->mapFrom(Window, Local), Window->mapToGlobal(Local));
            QApplication::sendEvent(Target, &Event);
        });
    QTimer::singleShot(std::stoi(Argv[2]) * 1000, &Toolkit, &QApplication::quit);
    return QApplication::exec();
}
