#include "AppCore.h"

#include "MultiLog.h"
#include "Paths.h"
#include "StrPack.h"
#include "Streams.h"
#include "UIManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Self-pipe for SIGINT and SIGTERM: the handler only writes a byte; the main
// thread reads it through a socket notifier and quits normally.
int GSignalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    const char Byte = 1;
    [[maybe_unused]] const ssize_t N = ::write(GSignalPipe[1], &Byte, 1);
}

}  // namespace

TGuardedApplication::TGuardedApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TGuardedApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        if (OnException)
            OnException(Error.what());
    } catch (...) {
        if (OnException)
            OnException("Unknown exception");
    }
    return false;
}

std::string ClockText(int Hour, int Minute, int Second)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "%.2d%s%.2d", Hour, Second % 2 == 0 ? ":" : " ", Minute);
    return Text;
}

TAppCore::TAppCore(std::vector<std::string> Params) : Params(std::move(Params))
{
    LeakGuard(true);
    Settings = std::make_unique<TAdvancedINIFile>();
}

void TAppCore::LogBanner() const
{
    LogWrite("=== " + GetAppName() + " " + GetVersion() + " ===");
}

TAppCore::~TAppCore()
{
    Settings.reset();
    Params.clear();
    LeakGuard(false);
}

std::string TAppCore::GetVersion() const
{
    std::string Version = std::to_string(VALMORA_VERSION_MAJOR) + "." + std::to_string(VALMORA_VERSION_MINOR);
#if VALMORA_PRERELEASE
    Version += " Beta " + std::to_string(VALMORA_VERSION_PATCH) + " (build " + std::to_string(VALMORA_VERSION_TWEAK) + ")";
#endif
    return Version;
}

bool TAppCore::HasParam(std::string_view Text) const
{
    // A switch "/ADD" may also be given in its GNU form "--add".
    const std::string GnuForm = !Text.empty() && Text.front() == '/' ? "--" + std::string(Text.substr(1)) : std::string();
    for (const std::string& Param : Params)
        if (SameText(Param, Text) || (!GnuForm.empty() && SameText(Param, GnuForm)))
            return true;
    return false;
}

std::string TAppCore::UserSettingsPath() const
{
    return UserDataPath(".ini");
}

std::string TAppCore::DataFolder() const
{
    return ProgramFolder();
}

void TAppCore::LoadSettings()
{
    auto Defaults = OpenResource("Prefs");
    Settings->OverloadFromStream(Defaults.get());
    Settings->WriteString("Application.FirstRun", "Yes");
    if (auto User = TFileStream::Open(UserSettingsPath(), TFileMode::Read))
        Settings->OverloadFromStream(User.get());
    if (SameText(Settings->ReadString("Application.FirstRun"), "Yes"))
        InitDefaults();
}

void TAppCore::SaveSettings()
{
    Settings->WriteString("Application.FirstRun", "No");
    Settings->SaveToFile(UserSettingsPath());
}

void TAppCore::CreateUI()
{
    LogWrite("+TAppCore.CreateUI");
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromStdString(GetAppName()));
    MainForm = std::make_unique<QWidget>();
    MainForm->setWindowTitle(QString::fromStdString(GetAppName()));
    if (auto* Guarded = dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()))
        Guarded->OnException = [this](const std::string& Message) { AppException(Message); };

    // The skin selector: a small window in the lower left of the work area.
    SkinForm = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SkinForm->setWindowTitle(QStringLiteral("Skin Selector"));
    const QRect WorkArea = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 800, 600);
    SkinForm->setGeometry(WorkArea.left() + 5, WorkArea.bottom() + 1 - 305, 200, 300);
    SkinList = new QListWidget(SkinForm.get());  // owned by the form
    SkinList->setGeometry(10, 10, 180, 280);
    SkinList->setSortingEnabled(true);
    QObject::connect(SkinList, &QListWidget::itemClicked, SkinList, [this](QListWidgetItem* Item) {
        Guarded([this, Item] { SkinChosen(Item->data(Qt::UserRole).toString().toStdString()); });
    });
    FillSkinList();

    Entities = std::make_unique<TEntityManager>();
    UI = std::make_unique<TUIManager>(Entities.get());
    // The program's icon (task bar, tray) is the built-in skin's emblem.
    if (TImagePack* Icon = UI->DefaultSkin->Resources->ImageByRef("Chrome.AppIcon"); Icon && Icon->FrameCount() > 0)
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(Icon->FrameBitmap(0))));
    LogWrite("-TAppCore.CreateUI");
}

void TAppCore::DestroyUI()
{
    LogWrite("+TAppCore.DestroyUI");
    if (auto* Guarded = dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()))
        Guarded->OnException = nullptr;
    // Controls unsubscribe from their holders as they go: the UI first.
    UI.reset();
    Entities.reset();
    SkinList = nullptr;
    SkinForm.reset();
    MainForm.reset();
    LogWrite("-TAppCore.DestroyUI");
}

void TAppCore::RegisterEntities()
{
    Entities->SetEntity("Application.Exit", std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TAppCore::DoExit)));
    Entities->SetEntity("Application.Title", std::make_unique<TStringEntity>(GetAppName() + " " + GetVersion()));
    Entities->Subscribe("Application.Title", TEntityEvent(this, &TAppCore::DoTitleChanged));
    DoTitleChanged(Entities->GetHolder("Application.Title"));
    Entities->SetEntity("Application.Help", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoHelp)));
    Entities->SetEntity("System.Time", std::make_unique<TStringEntity>("00:00"));
    Entities->SetEntity("System.Timer", std::make_unique<TBaseEntity>(0, 0, 0));
    Entities->SetEntity("System.Execute", std::make_unique<TStringEntity>("System.Execute", TEntityEvent(this, &TAppCore::DoExecute)));
    Entities->SetEntity("Application.ReloadSkin", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoReloadSkin)));
    Entities->SetEntity("Application.SelectSkin", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoSelectSkin)));
}

void TAppCore::UnregisterEntities()
{
    Entities->DeleteEntity("Application.SelectSkin");
    Entities->DeleteEntity("Application.ReloadSkin");
    Entities->DeleteEntity("System.Execute");
    Entities->DeleteEntity("System.Timer");
    Entities->DeleteEntity("System.Time");
    Entities->DeleteEntity("Application.Help");
    Entities->Unsubscribe("Application.Title", TEntityEvent(this, &TAppCore::DoTitleChanged));
    Entities->DeleteEntity("Application.Title");
    Entities->DeleteEntity("Application.Exit");
}

void TAppCore::OnTimer()
{
    Entities->ProcessQueue();
    const QTime Now = QTime::currentTime();
    const std::string Clock = ClockText(Now.hour(), Now.minute(), Now.second());
    if (Clock != Entities->GetText("System.Time"))
        Entities->SetText("System.Time", Clock);
    Entities->SetValue("System.Timer", Entities->GetValue("System.Timer") + 1);
}

void TAppCore::Run()
{
    LogWrite("+TAppCore.Run");
    CreateUI();
    LoadResources();
    RegisterEntities();
    UI->ShowWindowById("Main");
    LogWrite("=== Application has been shown");
    RunLoop();
    UnregisterEntities();
    DestroyUI();
    LogWrite("-TAppCore.Run");
}

void TAppCore::ShowAlert(const std::string& Text)
{
    // The skin's own alert window when it has one.
    if (UI && Entities && UI->CanCreateWindow("Alert")) {
        Entities->SetEntity("Alert.Text", std::make_unique<TStringEntity>(Text));
        UI->ShowModalById("Alert");
        Entities->DeleteEntity("Alert.Text");
        return;
    }
    QMessageBox::warning(nullptr, QString::fromStdString(GetAppName()), QString::fromStdString(Text));
}

void TAppCore::AppException(const std::string& Message)
{
    LogWrite("TAppCore.AppException! " + Message);
    try {
        ShowAlert(Message);
    } catch (...) {
        LogWrite("TAppCore.AppException: the alert failed too");
    }
}

void TAppCore::Guarded(const std::function<void()>& Work)
{
    try {
        Work();
    } catch (const std::exception& Error) {
        AppException(Error.what());
    } catch (...) {
        AppException("Unknown exception");
    }
}

void TAppCore::RunLoop()
{
    Timer = std::make_unique<QTimer>();
    Timer->setInterval(100);
    QObject::connect(Timer.get(), &QTimer::timeout, [this] { Guarded([this] { OnTimer(); }); });
    Timer->start();
    // Queued commands run at the loop's next turn: a file given on the
    // command line starts without waiting for a tick.
    const auto RunQueueSoon = [this] {
        QTimer::singleShot(0, Timer.get(), [this] { Guarded([this] { Entities->ProcessQueue(); }); });
    };
    Entities->OnQueued = RunQueueSoon;
    if (Entities->QueueLength() > 0)
        RunQueueSoon();
    WatchTerminationSignals();
    QApplication::exec();
    UnwatchTerminationSignals();
    Entities->OnQueued = nullptr;
    Timer.reset();
}

void TAppCore::Quit()
{
    // Posted, so a quit asked for before the loop runs still ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TAppCore::DoExit(TEntityHolder*)
{
    if (UI)
        UI->HideAll();
    LogWrite("=== Application has been hidden");
    Quit();
}

void TAppCore::DoTitleChanged(TEntityHolder* Sender)
{
    const auto* Title = dynamic_cast<TStringEntity*>(Sender->Entity);
    if (Title)
        QApplication::setApplicationDisplayName(QString::fromStdString(Title->Text));
}

void TAppCore::DoHelp(TEntityHolder*)
{
    std::string Language = Settings->ReadString("Application.Language");
    if (Language.empty())
        Language = "English";
    std::string File = DataFolder() + "Help/" + Language + ".html";
    if (!FileExists(File))
        File = DataFolder() + "Help/English.html";
    if (!FileExists(File))
        ShowAlert("Help file is not available");
    else
        OpenWithShell(File);
}

void TAppCore::DoExecute(TEntityHolder* Sender)
{
    auto* Command = dynamic_cast<TStringEntity*>(Sender->Entity);
    if (!Command)
        return;
    const std::string Target = std::move(Command->Text);
    Command->Text.clear();
    if (!Target.empty())
        OpenWithShell(Target);
}

void TAppCore::OpenWithShell(const std::string& Target)
{
    const QString Text = QString::fromStdString(Target);
    const QUrl Url = Text.contains(QStringLiteral("://")) ? QUrl(Text) : QUrl::fromLocalFile(Text);
    if (!QDesktopServices::openUrl(Url))
        LogWrite("TAppCore.OpenWithShell: nothing opened " + Target);
}

void TAppCore::WatchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, GSignalPipe) != 0) {
        LogLastError("TAppCore.RunLoop:socketpair");
        return;
    }
    FSignalNotifier = std::make_unique<QSocketNotifier>(GSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(FSignalNotifier.get(), &QSocketNotifier::activated, [this] {
        char Byte = 0;
        while (::read(GSignalPipe[0], &Byte, 1) > 0) {
        }
        LogWrite("TAppCore.RunLoop: termination signal");
        // The same way out as the Exit command, so the normal shutdown runs.
        if (Entities && Entities->GetHolder("Application.Exit")->Entity)
            Guarded([this] { Entities->Execute("Application.Exit"); });
        else
            Quit();
    });
    struct sigaction Action {};
    Action.sa_handler = OnTerminationSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &Action, nullptr);
    ::sigaction(SIGTERM, &Action, nullptr);
}

void TAppCore::UnwatchTerminationSignals()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    FSignalNotifier.reset();
    for (int& End : GSignalPipe) {
        if (End >= 0)
            ::close(End);
        End = -1;
    }
}

void TAppCore::LoadResources()
{
    LoadSkin(Settings->ReadString("Application.Skin"));
    LoadKeyboard("Keyboard");
    LoadLanguage("LangEn");
}

void TAppCore::LoadSkin(const std::string& Name)
{
    if (auto Pack = OpenSkinPack(DataFolder() + "Skins/" + Name))
        UI->LoadSkin(Pack.get());
}

void TAppCore::LoadKeyboard(std::string_view ResourceName)
{
    auto Resource = OpenResource(ResourceName);
    UI->Keyboard->LoadFromStream(Resource.get());
}

void TAppCore::LoadLanguage(std::string_view ResourceName)
{
    auto Resource = OpenResource(ResourceName);
    if (!Resource)
        return;
    UI->Language->Clear();
    UI->Language->LoadFromStream(Resource.get());
}

std::string TAppCore::Translate(std::string_view Key) const
{
    return UI ? UI->Language->Translate(Key) : "<" + std::string(Key) + ">";
}

std::vector<std::string> TAppCore::SkinNames(const std::string& SkinsFolder)
{
    std::vector<std::string> Names;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(SkinsFolder, Error)) {
        const std::string Name = Entry.path().filename().string();
        std::string Ext = Entry.path().extension().string();
        if (Entry.is_directory(Error) || SameText(Ext, ".zip"))
            Names.push_back(Name);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

void TAppCore::FillSkinList()
{
    SkinList->clear();
    auto AddEntry = [this](const std::string& Name) {
        // The built-in skin is the empty entry; it sorts first.
        auto* Item = new QListWidgetItem(QString::fromStdString(Name));  // owned by the list
        Item->setData(Qt::UserRole, QString::fromStdString(Name));
        SkinList->addItem(Item);
        return Item;
    };
    QListWidgetItem* Selected = AddEntry("");
    const std::string Current = Settings->ReadString("Application.Skin");
    for (const std::string& Name : SkinNames(DataFolder() + "Skins/")) {
        QListWidgetItem* Item = AddEntry(Name);
        if (Name == Current)
            Selected = Item;
    }
    SkinList->setCurrentItem(Selected);
}

void TAppCore::SkinChosen(const std::string& Name)
{
    if (Name != Settings->ReadString("Application.Skin")) {
        LoadSkin(Name);
        UI->ShowWindowById("Main");
        Settings->WriteString("Application.Skin", Name);
    }
    SkinForm->raise();
    SkinForm->activateWindow();
}

void TAppCore::DoReloadSkin(TEntityHolder*)
{
    LoadSkin(Settings->ReadString("Application.Skin"));
    UI->ShowWindowById("Main");
}

void TAppCore::DoSelectSkin(TEntityHolder*)
{
    FillSkinList();
    SkinForm->show();
    SkinForm->raise();
}
