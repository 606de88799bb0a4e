/*
 * Keeps one running instance and lets later starts hand their command line to it. TInstanceLock
 * decides which process runs by holding an exclusive flock on a file. TWindowObject serves a
 * user-only local socket at Folder + ClassName and reads frames made of a 4-byte tag, a 4-byte
 * length and the data. It passes each frame to WndProc and answers with the 8-byte Result.
 * TCoreWindow::SendParams is the sending side: it builds the same frame and waits for that answer,
 * while WndProc and HandleParams decode the hand-over on the receiving side.
 */
#include "CoreWindow.h"

#include "CommandLine.h"
#include "MultiLog.h"
#include "Paths.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double MillisecondsPerDay = 86400000.0;
// Half a second expressed in days (0.5 / 86400), because start times are kept in days.
constexpr double HalfSecondInDays = 5.787037e-6;
// Other processes are not trusted with the receiver's memory.
constexpr uint32_t MaxMessageBytes = 1 << 20;
constexpr int AnswerTimeoutMs = 30000;

// Appends Value as four little-endian bytes: HandOverTag 2504 (0x9C8) becomes C8 09 00 00.
void PutU32(QByteArray& Bytes, uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Bytes.append(static_cast<char>(Value >> (8 * I) & 0xff));
}

// Reverses PutU32; the caller must make sure Bytes holds at least Offset + 4 bytes.
uint32_t GetU32(const QByteArray& Bytes, int Offset)
{
    uint32_t Value = 0;
    for (int I = 0; I < 4; ++I)
        Value |= static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + I])) << (8 * I);
    return Value;
}

}  // namespace

// Folder is taken by value so a missing '/' can be appended before Name; FPath stays empty when no
// folder exists, which makes every later TryAgain return false.
TInstanceLock::TInstanceLock(const std::string& Name, std::string Folder)
{
    if (Folder.empty()) {
        const TRuntimeFolder Runtime = UserRuntimeFolder();
        if (Runtime.Path.empty()) {
            FError = Runtime.Error;
            LogWrite("TInstanceLock: no private folder: " + FError);
            return;
        }
        Folder = Runtime.Path;
    }
    if (Folder.back() != '/')
        Folder += '/';
    FPath = Folder + Name;
    TryAgain();
}

// This can be called repeatedly: once the lock is owned it returns true at once. A failed flock
// closes the handle, so every retry opens the file afresh and never piles up descriptors.
bool TInstanceLock::TryAgain()
{
    if (FHandle >= 0)
        return true;
    if (FPath.empty())
        return false;
    // Not followed: the folder is ours, a link in it is not.
    const int Handle = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Handle < 0) {
        FError = FPath + ": " + std::strerror(errno);
        LogLastError("TInstanceLock:open " + FPath);
        return false;
    }
    // LOCK_NB makes the call fail at once instead of blocking while another process holds the
    // lock.
    if (::flock(Handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(Handle);
        FHeldElsewhere = true;
        return false;
    }
    FHandle = Handle;
    FHeldElsewhere = false;
    FError.clear();
    return true;
}

// Closing the descriptor releases the flock; the file itself stays in the folder.
TInstanceLock::~TInstanceLock()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

TWindowObject::TWindowObject() = default;

TWindowObject::~TWindowObject()
{
    DestroyWnd();
}

// Both ends compute this path the same way, so sender and receiver meet only when their Folder and
// ClassName agree.
std::string TWindowObject::EndpointName() const
{
    std::string Place = Folder.empty() ? UserRuntimeFolder().Path : Folder;
    if (Place.empty())
        return {};
    if (Place.back() != '/')
        Place += '/';
    return Place + ClassName;
}

bool TWindowObject::CreateWnd()
{
    const std::string Path = EndpointName();
    if (Path.empty()) {
        LogWrite("TWindowObject.CreateWnd: no private folder for " + ClassName);
        return false;
    }
    const QString Name = QString::fromStdString(Path);
    auto Server = std::make_unique<QLocalServer>();
    // UserAccessOption restricts the socket file to the current user.
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whoever calls this holds the instance lock, so a socket left by a
    // crashed run is stale and may go.
    QLocalServer::removeServer(Name);
    if (!Server->listen(Name)) {
        LogWrite("TWindowObject.CreateWnd:listen failed " + Server->errorString().toStdString());
        return false;
    }
    QObject::connect(Server.get(), &QLocalServer::newConnection, Server.get(), [this, Raw = Server.get()] {
        while (QLocalSocket* Peer = Raw->nextPendingConnection()) {
            QObject::connect(Peer, &QLocalSocket::disconnected, Peer, &QObject::deleteLater);
            QObject::connect(Peer, &QLocalSocket::readyRead, Peer, [this, Peer] {
                // peek leaves the bytes buffered until a whole frame is present: a 100-byte
                // payload is read only when all 108 bytes have arrived.
                const QByteArray Pending = Peer->peek(Peer->bytesAvailable());
                if (Pending.size() < 8)
                    return;
                const uint32_t Length = GetU32(Pending, 4);
                // The length is checked before waiting for the data, so a bogus length is refused
                // instead of being buffered up to that size.
                if (Length > MaxMessageBytes) {
                    LogWrite("TWindowObject: oversized message refused");
                    Peer->abort();
                    return;
                }
                if (static_cast<uint32_t>(Pending.size()) < 8 + Length)
                    return;
                const QByteArray Bytes = Peer->read(8 + Length);
                TWindowMessage Message;
                Message.Tag = GetU32(Bytes, 0);
                Message.Data.assign(Bytes.constData() + 8, Length);
                // The sender waits for the answer, so it goes out even when
                // processing fails; the failure itself goes on to the loop's handler.
                auto Reply = [Peer](int64_t Result) {
                    QByteArray Answer;
                    // Result is sent as its low 32 bits followed by its high 32 bits; -1 becomes
                    // eight 0xFF bytes.
                    PutU32(Answer, static_cast<uint32_t>(Result));
                    PutU32(Answer, static_cast<uint32_t>(static_cast<uint64_t>(Result) >> 32));
                    Peer->write(Answer);
                    Peer->flush();
                };
                try {
                    WndProc(Message);
                } catch (...) {
                    Reply(0);
                    throw;
                }
                Reply(Message.Result);
            });
        }
    });
    FServer = std::move(Server);
    return true;
}

void TWindowObject::DestroyWnd()
{
    if (FServer) {
        FServer->close();
        FServer.reset();
    }
}

TCoreWindow::TCoreWindow(std::string AppName, double StartTime, TParamsHandler OnParams)
    : PeerStartTime(StartTime), FOnParams(std::move(OnParams))
{
    // The fixed class name is what makes a later start find the running one.
    ClassName = "ZRVCore";
    Caption = std::move(AppName);
}

void TCoreWindow::WndProc(TWindowMessage& Message)
{
    Message.Result = 0;
    if (Message.Tag != HandOverTag)
        return;
    // Only the text before the first NUL is used; SendParams appends that NUL.
    const std::string Text = Message.Data.substr(0, Message.Data.find('\0'));
    LogWrite("=WM_COPYDATA: " + Text);
    HandleParams(Text);
}

void TCoreWindow::HandleParams(const std::string& Text)
{
    THandOver Fields = SplitHandOver(Text);
    double Peer = 0;
    try {
        size_t Used = 0;
        // The stamp is milliseconds and becomes days. Text that is not fully a number, or that is
        // not finite, counts as 0.
        Peer = std::stod(Fields.Stamp, &Used) / MillisecondsPerDay;
        if (Used != Fields.Stamp.size() || !std::isfinite(Peer))
            Peer = 0;
    } catch (...) {
        Peer = 0;
    }
    // Start times within half a second count as the same start, so " /ADD" is appended. Because
    // PeerStartTime is overwritten on each call, the comparison is always against the previous
    // hand-over, or against the constructor's StartTime for the first one.
    const bool Same = std::fabs(PeerStartTime - Peer) <= HalfSecondInDays;
    PeerStartTime = Peer;
    if (Same)
        Fields.CommandLine += " /ADD";
    if (FOnParams)
        FOnParams(SplitCommandLine(Fields.CommandLine));
}

TSendResult TCoreWindow::SendParams(double StartTime, const std::string& ProgramFolder, const std::string& CommandLine)
{
    const std::string Path = EndpointName();
    if (Path.empty())
        return TSendResult::NobodyListens;
    const QString Name = QString::fromStdString(Path);
    QLocalSocket Socket;
    bool Connected = false;
    // This makes at most 50 attempts, each a 100 ms connect wait plus a 100 ms sleep on failure.
    // abort resets the socket before the next connectToServer.
    for (int Countdown = 50; Countdown > 0 && !Connected; --Countdown) {
        LogWrite("CoreWindow.SendParams.Countdown=" + std::to_string(Countdown));
        Socket.connectToServer(Name);
        Connected = Socket.waitForConnected(100);
        if (!Connected) {
            Socket.abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!Connected)
        return TSendResult::NobodyListens;
    // Days are rounded to whole milliseconds, the unit HandleParams divides back.
    const auto Millis = static_cast<long long>(std::llround(StartTime * MillisecondsPerDay));
    std::string Text = HandOverText(Millis, ProgramFolder, CommandLine);
    Text.push_back('\0');
    QByteArray Bytes;
    PutU32(Bytes, HandOverTag);
    PutU32(Bytes, static_cast<uint32_t>(Text.size()));
    Bytes.append(Text.data(), static_cast<qsizetype>(Text.size()));
    // Synchronous like the message it replaces: done once the running
    // instance has processed the command line and answered.
    QElapsedTimer Clock;
    Clock.start();
    // Inside this member function, AnswerTimeoutMs names the member, which hides the file's
    // constant. The floor of 1 keeps the wait from reaching 0 or going negative; a negative
    // timeout would make Qt's waitFor calls wait without limit.
    const auto Left = [&] { return std::max<int>(1, AnswerTimeoutMs - static_cast<int>(Clock.elapsed())); };
    Socket.write(Bytes);
    while (Socket.bytesToWrite() > 0)
        if (Clock.elapsed() >= AnswerTimeoutMs || !Socket.waitForBytesWritten(Left())) {
            LogWrite("CoreWindow.SendParams: not taken: " + Socket.errorString().toStdString());
            return TSendResult::NoAnswer;
        }
    // Only the arrival of the 8-byte answer matters here; its value is never read.
    while (Socket.bytesAvailable() < 8)
        if (Clock.elapsed() >= AnswerTimeoutMs || !Socket.waitForReadyRead(Left())) {
            LogWrite("CoreWindow.SendParams: no answer: " + Socket.errorString().toStdString());
            return TSendResult::NoAnswer;
        }
    Socket.disconnectFromServer();
    return TSendResult::Delivered;
}
