#include "CoreWindow.h"

#include "CommandLine.h"
#include "MultiLog.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double MillisecondsPerDay = 86400000.0;
constexpr double HalfSecondInDays = 5.787037e-6;
// Other processes are not trusted with the receiver's memory.
constexpr uint32_t MaxMessageBytes = 1 << 20;
constexpr int AnswerTimeoutMs = 30000;

void PutU32(QByteArray& Bytes, uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Bytes.append(static_cast<char>(Value >> (8 * I) & 0xff));
}

uint32_t GetU32(const QByteArray& Bytes, int Offset)
{
    uint32_t Value = 0;
    for (int I = 0; I < 4; ++I)
        Value |= static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + I])) << (8 * I);
    return Value;
}

}  // namespace

TInstanceLock::TInstanceLock(const std::string& Name)
{
    QString Folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (Folder.isEmpty())
        Folder = QDir::tempPath();
    const std::string Path = Folder.toStdString() + "/" + Name;
    const int Handle = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (Handle < 0) {
        LogLastError("TInstanceLock:open " + Path);
        return;
    }
    if (::flock(Handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(Handle);
        return;
    }
    FHandle = Handle;
}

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

std::string TWindowObject::EndpointName() const
{
    return ClassName + std::to_string(::getuid());
}

bool TWindowObject::CreateWnd()
{
    const QString Name = QString::fromStdString(EndpointName());
    auto Server = std::make_unique<QLocalServer>();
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
                const QByteArray Pending = Peer->peek(Peer->bytesAvailable());
                if (Pending.size() < 8)
                    return;
                const uint32_t Length = GetU32(Pending, 4);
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
    ClassName = "ZRVCore";
    Caption = std::move(AppName);
}

void TCoreWindow::WndProc(TWindowMessage& Message)
{
    Message.Result = 0;
    if (Message.Tag != HandOverTag)
        return;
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
        Peer = std::stod(Fields.Stamp, &Used) / MillisecondsPerDay;
        if (Used != Fields.Stamp.size() || !std::isfinite(Peer))
            Peer = 0;
    } catch (...) {
        Peer = 0;
    }
    const bool Same = std::fabs(PeerStartTime - Peer) <= HalfSecondInDays;
    PeerStartTime = Peer;
    if (Same)
        Fields.CommandLine += " /ADD";
    if (FOnParams)
        FOnParams(SplitCommandLine(Fields.CommandLine));
}

bool TCoreWindow::SendParams(double StartTime, const std::string& ProgramFolder, const std::string& CommandLine)
{
    const QString Name = QString::fromStdString(EndpointName());
    QLocalSocket Socket;
    bool Connected = false;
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
        return false;
    const auto Millis = static_cast<long long>(std::llround(StartTime * MillisecondsPerDay));
    std::string Text = HandOverText(Millis, ProgramFolder, CommandLine);
    Text.push_back('\0');
    QByteArray Bytes;
    PutU32(Bytes, HandOverTag);
    PutU32(Bytes, static_cast<uint32_t>(Text.size()));
    Bytes.append(Text.data(), static_cast<qsizetype>(Text.size()));
    Socket.write(Bytes);
    if (!Socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    // Synchronous like the message it replaces: return once the running
    // instance has processed the command line.
    while (Socket.bytesAvailable() < 8)
        if (!Socket.waitForReadyRead(AnswerTimeoutMs))
            return false;
    Socket.disconnectFromServer();
    return true;
}
