/*
 * Desktop services over D-Bus and Qt: power-off through logind on the system bus, screen-saver
 * inhibition through a replaceable TScreenSaverInhibitor (the session-bus one by default), a blank
 * override cursor, and the folder dialog. TSysHelper holds the inhibit cookie and the cursor
 * counter as state. TScreenSaverFollower subscribes to two registry holders, and on every change
 * or timer tick it pushes the registry's suppress value into TSysHelper. SuppressScreenSaver
 * returns early on a repeated value, so the calls made each tick reach D-Bus only on a change. The
 * follower keeps a reference to the helper and calls it in its destructor, so it must not outlive
 * it.
 */
#include "SysHelper.h"

#include "Entities.h"
#include "MultiLog.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QStandardPaths>
#include <QGuiApplication>

namespace {

// Calls that stay unanswered must not freeze the player for D-Bus's default
// 25 seconds.
constexpr int CallTimeoutMs = 3000;

// Talks to org.freedesktop.ScreenSaver on the session bus; a missing service or a refusal comes
// back as an error reply, which is logged.
class TDBusScreenSaverInhibitor : public TScreenSaverInhibitor {
public:
    std::optional<uint32_t> Inhibit() override
    {
        QDBusMessage Call = QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit");
        Call << QString("Valmora") << QString("Playing media");
        const QDBusMessage Reply = QDBusConnection::sessionBus().call(Call, QDBus::Block, CallTimeoutMs);
        if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty()) {
            LogWrite("TSysHelper.SuppressScreenSaver:Inhibit failed " + Reply.errorName().toStdString() + " " +
                     Reply.errorMessage().toStdString());
            return std::nullopt;
        }
        // The first reply argument is the cookie that UnInhibit later needs.
        return Reply.arguments().first().toUInt();
    }

    void UnInhibit(uint32_t Cookie) override
    {
        QDBusMessage Call = QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "UnInhibit");
        Call << Cookie;
        const QDBusMessage Reply = QDBusConnection::sessionBus().call(Call, QDBus::Block, CallTimeoutMs);
        if (Reply.type() != QDBusMessage::ReplyMessage)
            LogWrite("TSysHelper.SuppressScreenSaver:UnInhibit failed " + Reply.errorName().toStdString());
    }
};

}  // namespace

std::unique_ptr<TScreenSaverInhibitor> CreateDBusScreenSaverInhibitor()
{
    return std::make_unique<TDBusScreenSaverInhibitor>();
}

// A null inhibitor is replaced by the D-Bus one, so FScreenSaver is never null, which
// SuppressScreenSaver relies on.
TSysHelper::TSysHelper(std::unique_ptr<TScreenSaverInhibitor> ScreenSaver)
    : FScreenSaver(ScreenSaver ? std::move(ScreenSaver) : CreateDBusScreenSaverInhibitor())
{
}

TSysHelper::~TSysHelper() = default;

std::optional<std::string> TSysHelper::PowerOff()
{
    LogWrite("+TSysHelper.PowerOff");
    QDBusMessage Call = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff");
    Call << false;  // not interactive: no authentication prompt
    // Power-off goes to logind on the system bus, unlike the screen saver's session bus.
    const QDBusMessage Reply = QDBusConnection::systemBus().call(Call, QDBus::Block, CallTimeoutMs);
    if (Reply.type() != QDBusMessage::ReplyMessage) {
        LogWrite("TSysHelper.PowerOff:refused " + Reply.errorName().toStdString() + " " +
                 Reply.errorMessage().toStdString());
        LogWrite("-TSysHelper.PowerOff");
        const std::string Words = Reply.errorMessage().toStdString();
        // The caller gets the error message, or the error name when the message is empty.
        return Words.empty() ? Reply.errorName().toStdString() : Words;
    }
    LogWrite("-TSysHelper.PowerOff");
    return std::nullopt;
}

void TSysHelper::SuppressScreenSaver(bool Suppress)
{
    // A repeated value returns before any D-Bus call.
    if (Suppress == ScreenSaverSuppressed)
        return;
    ScreenSaverSuppressed = Suppress;
    if (Suppress) {
        // A failed Inhibit leaves no cookie while the flag still reads true, so the later
        // un-suppress sends nothing.
        FInhibitCookie = FScreenSaver->Inhibit();
    } else if (FInhibitCookie) {
        FScreenSaver->UnInhibit(*FInhibitCookie);
        FInhibitCookie.reset();
    }
}

void TSysHelper::ShowCursor(bool Visible)
{
    const bool WasShown = FCursorCounter >= 0;
    if (Visible) {
        // Showing from -3 steps up to 0, and from 2 up to 3. Hiding from 3 steps down to -1, and
        // from -1 down to -2.
        do
            ++FCursorCounter;
        while (FCursorCounter < 0);
    } else {
        do
            --FCursorCounter;
        while (FCursorCounter >= 0);
    }
    const bool Shown = FCursorCounter >= 0;
    // The override cursor changes only when the shown state flips, so each set is matched by one
    // restore. Without a GUI application nothing is touched.
    if (Shown == WasShown || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (Shown)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

std::string TSysHelper::BrowseStart(const std::string& Initial)
{
    // The size check keeps "/" itself; "/home/x/" becomes "/home/x".
    if (Initial.size() > 1 && Initial.back() == '/')
        return Initial.substr(0, Initial.size() - 1);
    return Initial;
}

std::string TSysHelper::DialogStartFolder(const std::string& Remembered, const std::vector<std::string>& Fallbacks)
{
    // When nothing exists, the result is empty and Qt picks the dialog's folder.
    if (!Remembered.empty() && DirectoryExists(Remembered))
        return Remembered;
    for (const std::string& Folder : Fallbacks)
        if (!Folder.empty() && DirectoryExists(Folder))
            return Folder;
    return {};
}

std::vector<std::string> TSysHelper::MediaFolders()
{
    std::vector<std::string> Folders;
    // The order matters: DialogStartFolder takes the first existing folder, and empty locations
    // are skipped there.
    for (const auto Location : {QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::HomeLocation})
        Folders.push_back(QStandardPaths::writableLocation(Location).toStdString());
    return Folders;
}

std::string TSysHelper::BrowseForFolder(const std::string& Initial)
{
    // Without a widget application the result is empty, the same as a cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    // Never the program's own folder: the one last used, else the user's media.
    const std::string Start = DialogStartFolder(Initial, MediaFolders());
    const QString Folder = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), "Choose folder", QString::fromStdString(BrowseStart(Start)),
        QFileDialog::ShowDirsOnly);
    return Folder.toStdString();
}

TScreenSaverFollower::TScreenSaverFollower(TEntityManager& Entities, TSysHelper& SysHelper)
    : FEntities(Entities), FSysHelper(SysHelper),
      FSuppressHolder(Entities.GetHolder("System.SupressScreenSaver")), FTimerHolder(Entities.GetHolder("System.Timer"))
{
    // The destructor builds an identical observer to unsubscribe with.
    const TEntityEvent Observer(this, &TScreenSaverFollower::Changed);
    FSuppressHolder->Subscribe(Observer);
    FTimerHolder->Subscribe(Observer);
    // This applies the current value at once, without waiting for a change or a tick.
    Changed(FSuppressHolder);
}

TScreenSaverFollower::~TScreenSaverFollower()
{
    const TEntityEvent Observer(this, &TScreenSaverFollower::Changed);
    FSuppressHolder->Unsubscribe(Observer);
    FTimerHolder->Unsubscribe(Observer);
    // Ends the suppression so the screen saver does not stay inhibited once the follower is gone.
    FSysHelper.SuppressScreenSaver(false);
}

void TScreenSaverFollower::Changed(TEntityHolder*)
{
    // Sender is ignored: both holders lead to the same fresh read of the registry value.
    FSysHelper.SuppressScreenSaver(FEntities.GetValue("System.SupressScreenSaver") > 0);
}
