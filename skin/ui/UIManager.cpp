/*
 * Holds the default and the current skin, the windows built from them, the GUI entities, key
 * routing and the tray icon. The constructor loads the built-in default skin, creates an empty
 * current skin and registers entities whose events call back into the manager. Windows are built
 * from the current skin first and from the default skin when it lacks the id. Destroyed windows
 * are hidden and kept in FRetired until a queued call deletes them, so code running inside a
 * window can retire it. Keys pressed in a form go through KeyDown and RouteKey to the default
 * button, the key map or the control; keys pressed in popup menus pass the application-wide
 * filter.
 */
#include "UIManager.h"

#include "KeyRouting.h"

#include "MultiLog.h"
#include "SkinWnd.h"
#include "Streams.h"
#include "VodaCtl.h"
#include "VodaText.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

std::string TextOf(TEntityHolder* Holder)
{
    // A null holder or an entity that is no string entity gives an empty string.
    auto* Text = dynamic_cast<TStringEntity*>(Holder ? Holder->Entity : nullptr);
    return Text ? Text->Text : std::string();
}

// Tray tips are at most 63 characters, as the notification area has always kept them.
std::string TrayTip(std::string Text)
{
    // A 70-character hint keeps its first 63 characters.
    if (Text.size() > 63)
        Text.resize(63);
    return Text;
}

// Used both to register and to unregister these entities, so the two lists cannot drift apart.
constexpr const char* MenuCommands[] = {"Menu.Up", "Menu.Down", "Menu.Left", "Menu.Right", "Menu.Select"};

// Hands keys pressed in an open popup menu to the UI manager first.
class TMenuKeyFilter : public QObject {
public:
    explicit TMenuKeyFilter(std::function<bool(QMenu&, QKeyEvent&)> Handler) : FHandler(std::move(Handler)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Only key presses in a QMenu reach the handler; returning true swallows the key before
        // the menu sees it.
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto* Menu = qobject_cast<QMenu*>(Watched);
        return Menu && FHandler(*Menu, *static_cast<QKeyEvent*>(Event));
    }

private:
    std::function<bool(QMenu&, QKeyEvent&)> FHandler;
};

}  // namespace

// The link name is compared without regard to case: "Menu.Down" gives Qt::Key_Down. Any other name
// gives 0, which callers take as "no menu command".
int MenuCommandKey(std::string_view Link)
{
    const std::string_view Name = GetLinkName(Link);
    const std::pair<std::string_view, int> Keys[] = {{"Menu.Up", Qt::Key_Up},       {"Menu.Down", Qt::Key_Down},
                                                     {"Menu.Left", Qt::Key_Left},   {"Menu.Right", Qt::Key_Right},
                                                     {"Menu.Select", Qt::Key_Return}};
    for (const auto& [Command, Key] : Keys)
        if (SameText(Name, Command))
            return Key;
    return 0;
}

// The reverse table of MenuCommandKey, by key name; other keys give an empty view.
std::string_view DiscMenuCommand(std::string_view KeyName)
{
    // Key names as the key map spells them; the keypad's Enter is "Enter" too.
    static constexpr std::pair<std::string_view, std::string_view> Keys[] = {
        {"Up", "Menu.Up"}, {"Down", "Menu.Down"}, {"Left", "Menu.Left"}, {"Right", "Menu.Right"}, {"Enter", "Menu.Select"},
    };
    for (const auto& [Key, Command] : Keys)
        if (SameText(KeyName, Key))
            return Command;
    return {};
}

// Order matters: Language and Keyboard exist before the skins that take pointers to them, the
// default skin is loaded before the current skin is made, and the entities are registered only
// once both skins exist.
TUIManager::TUIManager(TEntityManager* Entities)
    : TrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); }), Entities(Entities),
      FRetireContext(std::make_unique<QObject>())
{
    LogWrite("+TUIManager.Create");
    Language = std::make_unique<TLanguageManager>();
    Keyboard = std::make_unique<TKeyboardManager>();
    DefaultSkin = std::make_unique<TSkin>(Entities, Keyboard.get(), Language.get());
    LoadDefaultSkin();
    CurrentSkin = std::make_unique<TSkin>(Entities, Keyboard.get(), Language.get());
    RegisterEntities();
    FMenuKeyFilter = std::make_unique<TMenuKeyFilter>([this](QMenu& Menu, QKeyEvent& Event) { return MenuKeyPressed(Menu, Event); });
    if (qApp)
        qApp->installEventFilter(FMenuKeyFilter.get());
    LogWrite("-TUIManager.Create");
}

TUIManager::~TUIManager()
{
    LogWrite("+TUIManager.Destroy");
    if (qApp)
        qApp->removeEventFilter(FMenuKeyFilter.get());
    UnregisterEntities();
    DestroyAll();
    FRetired.clear();
    SetTrayIcon(false);
    LogWrite("-TUIManager.Destroy");
}

void TUIManager::RegisterEntities()
{
    Entities->SetEntity("Application.RunMacros", std::make_unique<TStringEntity>("", TEntityEvent(this, &TUIManager::DoRunMacros)));
    Entities->SetEntity("System.SupressScreenSaver", std::make_unique<TBaseEntity>(0, 0, 0));
    Entities->SetEntity("GUI.StayOnTop", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TUIManager::DoStayOnTop)));
    Entities->SetEntity("GUI.TrayHint", std::make_unique<TStringEntity>("VODA Application", TEntityEvent(this, &TUIManager::DoTrayHint)));
    Entities->SetEntity("GUI.Minimize", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TUIManager::DoMinimize)));
    Entities->SetEntity("GUI.Maximize", std::make_unique<TStringEntity>("", TEntityEvent(this, &TUIManager::DoMaximize)));
    Entities->SetEntity("GUI.ShowWindow", std::make_unique<TStringEntity>("", TEntityEvent(this, &TUIManager::DoShowWindow)));
    Entities->SetEntity("GUI.HideWindow", std::make_unique<TStringEntity>("", TEntityEvent(this, &TUIManager::DoHideWindow)));
    Entities->SetEntity("GUI.ToggleControl", std::make_unique<TStringEntity>("", TEntityEvent(this, &TUIManager::DoToggleControl)));
    // The key map's menu keys.
    Entities->SetEntity("Application.Menu", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TUIManager::DoMenuWindow)));
    Entities->SetEntity("Application.MenuOSD", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TUIManager::DoMenuOSD)));
    for (const char* Name : MenuCommands)
        Entities->SetEntity(Name, std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TUIManager::DoMenuKey)));
}

void TUIManager::UnregisterEntities()
{
    for (const char* Name : MenuCommands)
        Entities->DeleteEntity(Name);
    Entities->DeleteEntity("Application.MenuOSD");
    Entities->DeleteEntity("Application.Menu");
    for (const char* Name : {"GUI.ToggleControl", "GUI.ShowWindow", "GUI.HideWindow", "GUI.Minimize", "GUI.Maximize",
                             "GUI.TrayHint", "GUI.StayOnTop", "System.SupressScreenSaver", "Application.RunMacros"})
        Entities->DeleteEntity(Name);
}

// When the resource cannot be opened, LoadFromZIP does nothing and the default skin stays empty.
void TUIManager::LoadDefaultSkin()
{
    auto Resource = ViewResource("DefSkin");
    DefaultSkin->LoadFromZIP(Resource.get());
}

void TUIManager::LoadSkin(TStreamPack* Pack)
{
    LogWrite("+TUIManager.LoadSkin");
    // The new skin's Main opens where the old one stood.
    if (const std::optional<QRect> Main = MainGeometry(); Main && !FMainPos)
        PlaceMainWindow(Main->topLeft());
    // The old skin's windows are retired before the skin they were built from is cleared and
    // reloaded.
    DestroyAll();
    CurrentSkin->LoadFromPack(Pack);
    LogWrite("-TUIManager.LoadSkin");
}

void TUIManager::RegisterClass(const std::string& Name, const TSkin::TControlClass& Class)
{
    // Registered in both skins, so a window from either one can build the class.
    DefaultSkin->RegisterClass(Name, Class);
    CurrentSkin->RegisterClass(Name, Class);
}

TSkinWindow* TUIManager::CreateWindow(std::string_view Id)
{
    LogWrite("+TUIManager.CreateWindow(" + std::string(Id) + ")");
    // A user skin may leave out windows the default skin has.
    std::unique_ptr<TSkinWindow> Window = CurrentSkin->CreateWindowById(Id);
    if (!Window)
        Window = DefaultSkin->CreateWindowById(Id);
    TSkinWindow* Created = Window.get();
    if (Window) {
        if (Window->Form) {
            TSkinForm* Form = Window->Form.get();
            const std::string WindowId(Id);
            // The id is copied into the lambda because the string_view need not outlive this call.
            Form->OnKeyDown = [this, WindowId](QKeyEvent& Event, QWidget& Focus) {
                return KeyDown(WindowId, Event, Focus);
            };
            // FInputForm is the last form that had input; an empty HideWindow and the menu
            // window's hand-over both use it.
            Form->OnInput = [this, Form] { FInputForm = Form; };
            Form->setWindowTitle(QString::fromStdString(WindowTitle(*Window)));
            if (Id == "Main")
                ApplyMainPlacement(*Window);
        }
        Windows.push_back(std::move(Window));
        // Run for every window, so the new one takes the current GUI.StayOnTop state.
        ApplyStayOnTop();
    }
    LogWrite("-TUIManager.CreateWindow");
    return Created;
}

void TUIManager::Retire(std::unique_ptr<TSkinWindow> Window)
{
    if (!Window)
        return;
    if (Window->Form)
        Window->Form->hide();
    // Several retirements in one event-loop turn queue several clears; the first deletes them all
    // and the rest find the list empty.
    FRetired.push_back(std::move(Window));
    // Queued on a context the manager owns: dropped if the manager goes first.
    QMetaObject::invokeMethod(FRetireContext.get(), [this] { FRetired.clear(); }, Qt::QueuedConnection);
}

void TUIManager::DestroyWindow(TSkinWindow* Window)
{
    LogWrite("+TUIManager.DestroyWindow");
    // A window not held in Windows is ignored. Its slot is left null rather than erased, which is
    // why every loop over Windows skips null slots.
    for (auto& Slot : Windows)
        if (Slot && Slot.get() == Window)
            Retire(std::move(Slot));
    LogWrite("-TUIManager.DestroyWindow");
}

void TUIManager::DestroyAll()
{
    LogWrite("+TUIManager.DestroyAll");
    for (auto& Slot : Windows)
        Retire(std::move(Slot));
    LogWrite("-TUIManager.DestroyAll");
}

TSkinWindow* TUIManager::GetWindow(std::string_view Id) const
{
    // Searched from the back, so the most recent window with that id is found.
    for (auto It = Windows.rbegin(); It != Windows.rend(); ++It)
        if (*It && (*It)->Id == Id)
            return It->get();
    return nullptr;
}

void TUIManager::ShowWindowById(std::string_view Id)
{
    TSkinWindow* Window = GetWindow(Id);
    if (!Window)
        Window = CreateWindow(Id);
    if (!Window || !Window->Form)
        return;
    // The menu window is a way to other windows: the one chosen in it
    // takes its place.
    if (Id != "Menu")
        if (TSkinWindow* Menu = GetWindow("Menu"); Menu && Menu->Form && Menu->Form->isVisible() &&
                                                  FInputForm == Menu->Form.get())
            Menu->Form->hide();
    Window->Form->show();
    Window->Form->raise();
    Window->Form->activateWindow();
    Window->Form->update();
}

void TUIManager::HideWindowById(std::string_view Id)
{
    // Closing is queued so the handler of the pressed button returns before its form closes.
    if (Id.empty()) {
        // A button or key without a parameter closes the window it was
        // pressed in; without a window manager that window need not be the
        // active one.
        QWidget* Source = FInputForm ? FInputForm.data() : QApplication::activeWindow();
        if (Source)
            QMetaObject::invokeMethod(Source, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (TSkinWindow* Window = GetWindow(Id); Window && Window->Form)
        Window->Form->close();
}

void TUIManager::HideAll()
{
    for (const auto& Slot : Windows)
        if (Slot)
            HideWindowById(Slot->Id);
}

void TUIManager::ShowModalById(std::string_view Id)
{
    // A new window every time, even when one with this id is already open.
    TSkinWindow* Window = CreateWindow(Id);
    if (!Window || !Window->Form)
        return;
    Window->Form->setWindowModality(Qt::ApplicationModal);
    Window->Form->show();
    Window->Form->raise();
    // The keyboard goes with it, also without a window manager to hand it over.
    Window->Form->activateWindow();
    // Modal like a dialog: a local loop until the form closes.
    QEventLoop Loop;
    // The loop ends when the form is destroyed, hidden or closed; the filter returns false, so the
    // form still handles those events itself.
    QObject::connect(Window->Form.get(), &QObject::destroyed, &Loop, &QEventLoop::quit);
    struct TCloseWatch : QObject {
        QEventLoop* Loop;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::Hide || Event->type() == QEvent::Close)
                Loop->quit();
            return false;
        }
    } Watch;
    Watch.Loop = &Loop;
    Window->Form->installEventFilter(&Watch);
    Loop.exec();
    Window->Form->removeEventFilter(&Watch);
    // Watch lives on the stack, so it is removed from the form before it goes out of scope, and
    // the window is then retired.
    DestroyWindow(Window);
}

bool TUIManager::CanCreateWindow(std::string_view Id)
{
    // Builds a window and retires it at once just to learn whether either skin has that id;
    // DestroyWindow with null matches no slot.
    TSkinWindow* Window = CreateWindow(Id);
    DestroyWindow(Window);
    return Window != nullptr;
}

namespace {

// The button Enter presses in a dialog.
TVodaControl* DefaultButtonOf(TSkinWindow& Window)
{
    return Window.FindControl("OK");
}

}  // namespace

bool TUIManager::IsDialog(std::string_view WindowId) const
{
    // Main is never a dialog; another window is one when it is modal or has a control with id
    // "OK".
    TSkinWindow* Window = WindowId == "Main" ? nullptr : GetWindow(WindowId);
    return Window && Window->Form && (Window->Form->windowModality() != Qt::NonModal || DefaultButtonOf(*Window));
}

bool TUIManager::KeyDown(std::string_view WindowId, QKeyEvent& Event, QWidget& Focus)
{
    // The facts about the key are gathered into TKeyPress and RouteKey picks the target; returning
    // true tells the form the key is handled.
    const std::string KeyName = TKeyboardManager::KeyName(Event.key(), Event.modifiers());
    TKeyPress Press;
    Press.TextField = Focus.inherits("QLineEdit");
    Press.Confirm = Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter;
    Press.Dialog = IsDialog(WindowId);
    // GetWindow cannot be null here, because IsDialog found the window before Dialog became true.
    TVodaControl* DefaultButton = Press.Dialog ? DefaultButtonOf(*GetWindow(WindowId)) : nullptr;
    Press.HasDefaultButton = DefaultButton && !DefaultButton->Link.empty();
    Press.Bound = LeavesFullScreen(KeyName) || !CommandForKey(KeyName, WindowId).empty();
    switch (RouteKey(Press)) {
    case TKeyTarget::DefaultButton:
        Entities->Execute(DefaultButton->Link);
        return true;
    case TKeyTarget::KeyMap:
        return RunKey(KeyName, WindowId);
    case TKeyTarget::Control:
        break;
    }
    return false;
}

bool TUIManager::LeavesFullScreen(const std::string& KeyName) const
{
    // Esc counts only while a Video.FullScreen entity exists and its value is 1.
    return KeyName == "Esc" && Entities->GetHolder("Video.FullScreen")->Entity &&
           Entities->GetValue("Video.FullScreen") == 1;
}

std::string TUIManager::CommandForKey(const std::string& KeyName, std::string_view WindowId) const
{
    const bool Main = WindowId == "Main";
    // Main looks in its own section and then in "*"; any other window looks in "*" and then in
    // "Main", unless it is a dialog.
    std::string Command = Keyboard->FindCommand(Main ? "Main" : "*", KeyName);
    // A dialog keeps the keys typed into it.
    if (Command.empty() && !IsDialog(WindowId))
        Command = Keyboard->FindCommand(Main ? "*" : "Main", KeyName);
    return Command;
}

bool TUIManager::RunKey(const std::string& KeyName, std::string_view WindowId)
{
    // Esc leaves full screen before it does anything else, as in every
    // desktop player.
    if (LeavesFullScreen(KeyName)) {
        Entities->Execute("Video.FullScreen");
        return true;
    }
    // A disc's menu takes the arrows and Enter while it shows; should it
    // have just ended, the key does what the map says.
    if (const std::string_view Menu = DiscMenuCommand(KeyName);
        !Menu.empty() && Entities->GetValue("DVD.InMenu") == 1 && MenuCommand(Menu))
        return true;
    const std::string Command = CommandForKey(KeyName, WindowId);
    if (Command.empty())
        return false;
    // These two destroy the window handling the key: they run from the queue.
    if (Command == "Application.ReloadSkin" || Command == "Application.Exit")
        Entities->PushToQueue(Command);
    else
        Entities->Execute(Command);
    return true;
}

void TUIManager::LanguageChanged()
{
    // Each window and then every control inside it are told, and the titles follow, since a
    // Caption text may have changed.
    for (const auto& Slot : Windows) {
        if (!Slot)
            continue;
        Slot->LanguageChanged();
        for (QWidget* Child : Slot->findChildren<QWidget*>())
            if (auto* Control = dynamic_cast<TVodaControl*>(Child))
                Control->LanguageChanged();
    }
    UpdateWindowTitles();
}

std::string TUIManager::WindowTitle(TSkinWindow& Window) const
{
    const std::string AppName = QCoreApplication::applicationName().toStdString();
    // Main shows Application.Title, other windows the text of their Caption control; either falls
    // back to the application name when empty.
    if (Window.Id == "Main") {
        const std::string Title = Entities->GetText("Application.Title");
        return Title.empty() ? AppName : Title;
    }
    if (auto* Caption = dynamic_cast<TVodaText*>(Window.FindControl("Caption")); Caption && !Caption->Text.empty())
        return Caption->Text;
    return AppName;
}

void TUIManager::UpdateWindowTitles()
{
    for (const auto& Slot : Windows)
        if (Slot && Slot->Form)
            Slot->Form->setWindowTitle(QString::fromStdString(WindowTitle(*Slot)));
}

void TUIManager::PlaceMainWindow(QPoint Pos, std::optional<QSize> Size)
{
    // Only stored: the next Main that CreateWindow builds takes it, once.
    FMainPos = Pos;
    FMainSize = Size;
}

std::optional<QRect> TUIManager::MainGeometry() const
{
    TSkinWindow* Main = MainWindow();
    if (!Main || !Main->Form)
        return std::nullopt;
    return QRect(Main->Form->pos(), Main->Form->size());
}

std::vector<QRect> TUIManager::WorkAreas()
{
    std::vector<QRect> Screens;
    // The primary screen's work area comes first, then the other screens'.
    if (QScreen* Primary = QGuiApplication::primaryScreen())
        Screens.push_back(Primary->availableGeometry());
    for (QScreen* Screen : QGuiApplication::screens())
        if (Screen != QGuiApplication::primaryScreen())
            Screens.push_back(Screen->availableGeometry());
    return Screens;
}

void TUIManager::ApplyMainPlacement(TSkinWindow& Main)
{
    if (!FMainPos || !Main.Form)
        return;
    TSkinForm& Form = *Main.Form;
    // The stored size is used only when one was given and the form has a resizer margin; otherwise
    // the form keeps its size and is only moved.
    const bool Resizable = FMainSize && Form.ResizerMargin > 0;
    const QRect Placed = PlaceOnScreens(QRect(*FMainPos, Resizable ? *FMainSize : Form.size()), WorkAreas());
    if (Resizable)
        Form.SetFormSize(Placed.width(), Placed.height());
    Form.move(Placed.topLeft());
    // The placement is dropped after use, so later Main windows open where the skin puts them.
    FMainPos.reset();
    FMainSize.reset();
}

void TUIManager::ApplyStayOnTop()
{
    const bool OnTop = Entities->GetValue("GUI.StayOnTop") != 0;
    for (const auto& Slot : Windows) {
        if (!Slot || !Slot->Form)
            continue;
        QWidget* Form = Slot->Form.get();
        // Windows whose flag already matches are left alone, which avoids touching their native
        // windows.
        if (Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == OnTop)
            continue;
        Qt::WindowFlags Flags = Form->windowFlags();
        Flags.setFlag(Qt::WindowStaysOnTopHint, OnTop);
        if (QWindow* Native = Form->windowHandle()) {
            // Changing a shown widget's flags would make its native window
            // anew, and the native windows inside it with it: the video sink
            // would lose the window it draws into. The window system is told
            // on the existing window instead.
            Form->overrideWindowFlags(Flags);
            Native->setFlags(Flags);
        } else {
            Form->setWindowFlags(Flags);
        }
    }
}

void TUIManager::SetTrayIcon(bool On)
{
    // Asking for the state already in effect does nothing.
    if (On == TrayIconOn())
        return;
    if (!On) {
        FTrayIcon.reset();
        return;
    }
    FTrayIcon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    FTrayIcon->setToolTip(QString::fromStdString(TrayTip(Entities->GetText("Application.TrayHint"))));
    QObject::connect(FTrayIcon.get(), &QSystemTrayIcon::activated, FTrayIcon.get(), [this](QSystemTrayIcon::ActivationReason Reason) {
        // A click minimises or restores; the context request shows the skin's tray menu.
        if (Reason == QSystemTrayIcon::Trigger)
            FMinimized ? Restore() : Minimize();
        else if (Reason == QSystemTrayIcon::Context)
            ShowTrayMenu();
    });
    FTrayIcon->show();
}

void TUIManager::ShowTrayMenu()
{
    // The current skin's "Tray" menu is preferred, then the default skin's; Popup is called before
    // the menu is shown.
    TSkinResMenu* Menu = CurrentSkin->Resources->FindMenu("Tray");
    if (!Menu)
        Menu = DefaultSkin->Resources->FindMenu("Tray");
    if (Menu && Menu->Menu) {
        Menu->Popup();
        Menu->Menu->popup(QCursor::pos());
    }
}

bool TUIManager::Minimized() const
{
    // Minimised by this program or through the window manager alike.
    const TSkinWindow* Main = MainWindow();
    return FMinimized || (Main && Main->Form && Main->Form->isMinimized());
}

void TUIManager::Minimize()
{
    TSkinWindow* Main = MainWindow();
    if (Minimized() || !Main || !Main->Form)
        return;
    // A full-screen picture is out of the window manager's hands, which
    // would never iconify it: the window goes back to its size first.
    if (Entities->GetValue("Video.FullScreen") > 0)
        Entities->Execute("Video.FullScreen");
    Main->Form->setWindowTitle(QString::fromStdString(WindowTitle(*Main)));
    // Without a tray to click, a window hidden there could never come back.
    if (TrayIconOn() && TrayAvailable && TrayAvailable()) {
        FMinimized = true;
        // Out of the task bar: the tray icon brings the windows back.
        for (const auto& Slot : Windows)
            if (Slot && Slot->Form && Slot->Form->isVisible()) {
                // The marker lets Restore show only the windows hidden here, not those the user
                // had hidden.
                Slot->Form->setProperty("valmoraHiddenToTray", true);
                Slot->Form->hide();
            }
    } else {
        Main->Form->showMinimized();
    }
}

void TUIManager::Restore()
{
    TSkinWindow* Main = MainWindow();
    if (!Minimized() || !Main || !Main->Form)
        return;
    Main->Form->setWindowTitle(QString::fromStdString(WindowTitle(*Main)));
    FMinimized = false;
    for (const auto& Slot : Windows)
        if (Slot && Slot->Form && Slot->Form->property("valmoraHiddenToTray").toBool()) {
            Slot->Form->setProperty("valmoraHiddenToTray", false);
            Slot->Form->show();
        }
    // Main is shown normally after the other windows, whether it was hidden to the tray or
    // minimised.
    Main->Form->showNormal();
    Main->Form->raise();
    Main->Form->activateWindow();
}

void TUIManager::DoRunMacros(TEntityHolder* Sender)
{
    const std::string Name = TextOf(Sender);
    // Macros are looked up in the current skin, then the default skin; an unknown name does
    // nothing.
    auto* Macros = dynamic_cast<TSkinResMacros*>(CurrentSkin->Resources->FindResource(TSkinResKind::Macros, Name));
    if (!Macros)
        Macros = dynamic_cast<TSkinResMacros*>(DefaultSkin->Resources->FindResource(TSkinResKind::Macros, Name));
    if (Macros)
        Macros->Run();
}

void TUIManager::DoStayOnTop(TEntityHolder* Sender)
{
    auto* Value = dynamic_cast<TBaseEntity*>(Sender->Entity);
    if (!Value)
        return;
    // 0 becomes 1 and 1 becomes 0; listeners are notified before the windows' flags are changed.
    Value->Value = 1 - Value->Value;
    Sender->Notify();
    ApplyStayOnTop();
}

void TUIManager::DoTrayHint(TEntityHolder* Sender)
{
    // The tip is kept even while there is no icon.
    FTrayTip = TrayTip(TextOf(Sender));
    if (FTrayIcon)
        FTrayIcon->setToolTip(QString::fromStdString(FTrayTip));
}

void TUIManager::DoMinimize(TEntityHolder*)
{
    Minimize();
}

void TUIManager::DoMaximize(TEntityHolder* Sender)
{
    // Only the newest window with that id is maximised; an unknown id is ignored.
    if (TSkinWindow* Window = GetWindow(TextOf(Sender)); Window && Window->Form)
        Window->Form->showMaximized();
}

void TUIManager::DoShowWindow(TEntityHolder* Sender)
{
    ShowWindowById(TextOf(Sender));
}

void TUIManager::DoHideWindow(TEntityHolder* Sender)
{
    HideWindowById(TextOf(Sender));
}

void TUIManager::DoMenuWindow(TEntityHolder*)
{
    ShowWindowById("Menu");
}

void TUIManager::DoMenuOSD(TEntityHolder*)
{
    PopupMainMenu();
}

void TUIManager::DoMenuKey(TEntityHolder* Sender)
{
    // The sender's name is the command itself, such as "Menu.Up".
    MenuCommand(Sender->Name);
}

// The first control in Main whose holder is "Application.VideoWindow", or null when Main has none.
TVodaControl* TUIManager::VideoControl() const
{
    TSkinWindow* Main = MainWindow();
    if (!Main)
        return nullptr;
    // Controls carry no meta-object of their own: found by their real type.
    for (QWidget* Child : Main->findChildren<QWidget*>())
        if (auto* Control = dynamic_cast<TVodaControl*>(Child);
            Control && Control->Holder && SameText(Control->Holder->Name, "Application.VideoWindow"))
            return Control;
    return nullptr;
}

QPoint TUIManager::MenuPlaceOverVideo(QSize MenuSize) const
{
    TSkinWindow* Main = MainWindow();
    TVodaControl* Video = VideoControl();
    // Centred over the video when it is visible, otherwise over a visible Main, otherwise on the
    // primary screen. A 200x100 menu centred at (640,360) is placed at (540,310).
    const QWidget* Over = Video && Video->isVisible() ? static_cast<QWidget*>(Video)
                          : (Main && Main->Form && Main->Form->isVisible() ? Main->Form.get() : nullptr);
    const QPoint Centre = Over ? Over->mapToGlobal(Over->rect().center())
                               : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().center()
                                                                   : QPoint());
    return Centre - QPoint(MenuSize.width() / 2, MenuSize.height() / 2);
}

QMenu* TUIManager::PopupMainMenu()
{
    TSkinWindow* Main = MainWindow();
    TVodaControl* Video = VideoControl();
    // The video control's popup, then Main's, then "MainMenu" from the current skin, then from the
    // default skin.
    TSkinResMenu* Menu = Video ? Video->PopupMenu : nullptr;
    if (!Menu && Main)
        Menu = Main->PopupMenu;
    if (!Menu)
        Menu = CurrentSkin->Resources->FindMenu("MainMenu");
    if (!Menu)
        Menu = DefaultSkin->Resources->FindMenu("MainMenu");
    if (!Menu || !Menu->Menu)
        return nullptr;
    Menu->Popup();
    QMenu* Shown = Menu->Menu.get();
    Shown->popup(MenuPlaceOverVideo(Shown->sizeHint()));
    // The first usable action is made active, so the arrow keys and Enter work on it at once.
    for (QAction* Action : Shown->actions())
        if (!Action->isSeparator() && Action->isEnabled() && Action->isVisible()) {
            Shown->setActiveAction(Action);
            break;
        }
    return Shown;
}

bool TUIManager::MenuCommand(std::string_view Link)
{
    const int Key = MenuCommandKey(Link);
    if (Key == 0)
        return false;
    // sendEvent delivers the key to the open menu at once; activePopupWidget is the deepest
    // submenu.
    if (auto* Open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // The deepest open submenu has the keyboard.
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
        QCoreApplication::sendEvent(Open, &Press);
        return true;
    }
    const std::string Name(GetLinkName(Link));
    // "Menu.Up" passes "Up" to the fallback; a name without a dot gives npos + 1, which is 0, so
    // the whole name is passed.
    return MenuKeyFallback && MenuKeyFallback(Name.substr(Name.find('.') + 1));
}

bool TUIManager::MenuKeyPressed(QMenu& Menu, QKeyEvent& Event)
{
    // Only the topmost open menu is handled; keys for parent menus pass on as usual.
    if (&Menu != QApplication::activePopupWidget())
        return false;
    const std::string Command = CommandForKey(TKeyboardManager::KeyName(Event.key(), Event.modifiers()), "Main");
    if (MenuCommandKey(Command) == 0)
        return false;
    // The key is bound in Main's map to a menu command, so it runs through the entity and its own
    // key reaches the menu no more.
    Entities->Execute(Command);
    return true;
}

void TUIManager::DoToggleControl(TEntityHolder* Sender)
{
    TSkinWindow* Main = MainWindow();
    if (!Main)
        return;
    // Only Main's controls are looked up; the control's visibility is flipped from IsShown.
    if (TVodaControl* Control = Main->FindControl(TextOf(Sender)))
        Control->setVisible(!Control->IsShown());
}
