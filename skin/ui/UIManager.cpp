#include "UIManager.h"

#include "MultiLog.h"
#include "SkinWnd.h"
#include "Streams.h"
#include "VodaCtl.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

std::string TextOf(TEntityHolder* Holder)
{
    auto* Text = dynamic_cast<TStringEntity*>(Holder ? Holder->Entity : nullptr);
    return Text ? Text->Text : std::string();
}

// Tray tips are at most 63 characters, as the notification area has always kept them.
std::string TrayTip(std::string Text)
{
    if (Text.size() > 63)
        Text.resize(63);
    return Text;
}

}  // namespace

TUIManager::TUIManager(TEntityManager* Entities) : Entities(Entities), FRetireContext(std::make_unique<QObject>())
{
    LogWrite("+TUIManager.Create");
    Language = std::make_unique<TLanguageManager>();
    Keyboard = std::make_unique<TKeyboardManager>();
    DefaultSkin = std::make_unique<TSkin>(Entities, Keyboard.get(), Language.get());
    LoadDefaultSkin();
    CurrentSkin = std::make_unique<TSkin>(Entities, Keyboard.get(), Language.get());
    RegisterEntities();
    LogWrite("-TUIManager.Create");
}

TUIManager::~TUIManager()
{
    LogWrite("+TUIManager.Destroy");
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
}

void TUIManager::UnregisterEntities()
{
    for (const char* Name : {"GUI.ToggleControl", "GUI.ShowWindow", "GUI.HideWindow", "GUI.Minimize", "GUI.Maximize",
                             "GUI.TrayHint", "GUI.StayOnTop", "System.SupressScreenSaver", "Application.RunMacros"})
        Entities->DeleteEntity(Name);
}

void TUIManager::LoadDefaultSkin()
{
    auto Resource = OpenResource("DefSkin");
    DefaultSkin->LoadFromZIP(Resource.get());
}

void TUIManager::LoadSkin(TStreamPack* Pack)
{
    LogWrite("+TUIManager.LoadSkin");
    DestroyAll();
    CurrentSkin->LoadFromPack(Pack);
    LogWrite("-TUIManager.LoadSkin");
}

void TUIManager::RegisterClass(const std::string& Name, const TSkin::TControlClass& Class)
{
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
        if (Window->Form)
            Window->Form->OnKeyDown = [this](QKeyEvent& Event) { KeyDown(Event); };
        Windows.push_back(std::move(Window));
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
    FRetired.push_back(std::move(Window));
    // Queued on a context the manager owns: dropped if the manager goes first.
    QMetaObject::invokeMethod(FRetireContext.get(), [this] { FRetired.clear(); }, Qt::QueuedConnection);
}

void TUIManager::DestroyWindow(TSkinWindow* Window)
{
    LogWrite("+TUIManager.DestroyWindow");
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
    Window->Form->show();
    Window->Form->raise();
    Window->Form->activateWindow();
    Window->Form->update();
}

void TUIManager::HideWindowById(std::string_view Id)
{
    if (Id.empty()) {
        // A button without a parameter closes the window it sits in.
        if (QWidget* Active = QApplication::activeWindow())
            QMetaObject::invokeMethod(Active, &QWidget::close, Qt::QueuedConnection);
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
    TSkinWindow* Window = CreateWindow(Id);
    if (!Window || !Window->Form)
        return;
    Window->Form->setWindowModality(Qt::ApplicationModal);
    Window->Form->show();
    Window->Form->raise();
    // Modal like a dialog: a local loop until the form closes.
    QEventLoop Loop;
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
    DestroyWindow(Window);
}

bool TUIManager::CanCreateWindow(std::string_view Id)
{
    TSkinWindow* Window = CreateWindow(Id);
    DestroyWindow(Window);
    return Window != nullptr;
}

void TUIManager::KeyDown(QKeyEvent& Event)
{
    RunKey(TKeyboardManager::KeyName(Event.key(), Event.modifiers()));
}

void TUIManager::RunKey(const std::string& KeyName)
{
    const std::string Command = Keyboard->FindCommand("Main", KeyName);
    // These two destroy the window handling the key: they run from the queue.
    if (Command == "Application.ReloadSkin" || Command == "Application.Exit")
        Entities->PushToQueue(Command);
    else
        Entities->Execute(Command);
}

void TUIManager::ApplyStayOnTop()
{
    const bool OnTop = Entities->GetValue("GUI.StayOnTop") != 0;
    for (const auto& Slot : Windows) {
        if (!Slot || !Slot->Form)
            continue;
        QWidget* Form = Slot->Form.get();
        if (Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == OnTop)
            continue;
        const bool WasVisible = Form->isVisible();
        const QPoint Where = Form->pos();
        Form->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
        // Changing flags hides a window; it comes back where it was.
        if (WasVisible) {
            Form->move(Where);
            Form->show();
        }
    }
}

void TUIManager::SetTrayIcon(bool On)
{
    if (On == TrayIconOn())
        return;
    if (!On) {
        FTrayIcon.reset();
        return;
    }
    FTrayIcon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    FTrayIcon->setToolTip(QString::fromStdString(TrayTip(Entities->GetText("Application.TrayHint"))));
    QObject::connect(FTrayIcon.get(), &QSystemTrayIcon::activated, FTrayIcon.get(), [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger)
            FMinimized ? Restore() : Minimize();
        else if (Reason == QSystemTrayIcon::Context)
            ShowTrayMenu();
    });
    FTrayIcon->show();
}

void TUIManager::ShowTrayMenu()
{
    TSkinResMenu* Menu = CurrentSkin->Resources->FindMenu("Tray");
    if (!Menu)
        Menu = DefaultSkin->Resources->FindMenu("Tray");
    if (Menu && Menu->Menu) {
        Menu->Popup();
        Menu->Menu->popup(QCursor::pos());
    }
}

void TUIManager::Minimize()
{
    TSkinWindow* Main = MainWindow();
    if (FMinimized || !Main || !Main->Form)
        return;
    Main->Form->setWindowTitle(QString::fromStdString(Entities->GetText("Application.Title")));
    FMinimized = true;
    if (TrayIconOn()) {
        // Out of the task bar: the tray icon brings the windows back.
        for (const auto& Slot : Windows)
            if (Slot && Slot->Form && Slot->Form->isVisible()) {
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
    if (!FMinimized || !Main || !Main->Form)
        return;
    Main->Form->setWindowTitle(QString::fromStdString(Entities->GetText("Application.Title")));
    FMinimized = false;
    for (const auto& Slot : Windows)
        if (Slot && Slot->Form && Slot->Form->property("valmoraHiddenToTray").toBool()) {
            Slot->Form->setProperty("valmoraHiddenToTray", false);
            Slot->Form->show();
        }
    Main->Form->showNormal();
    Main->Form->raise();
    Main->Form->activateWindow();
}

void TUIManager::DoRunMacros(TEntityHolder* Sender)
{
    const std::string Name = TextOf(Sender);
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
    Value->Value = 1 - Value->Value;
    Sender->Notify();
    ApplyStayOnTop();
}

void TUIManager::DoTrayHint(TEntityHolder* Sender)
{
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

void TUIManager::DoToggleControl(TEntityHolder* Sender)
{
    TSkinWindow* Main = MainWindow();
    if (!Main)
        return;
    if (TVodaControl* Control = Main->FindControl(TextOf(Sender)))
        Control->setVisible(!Control->IsShown());
}
