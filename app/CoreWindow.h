// Single instance: the running player listens for hand-overs from later
// starts, which pass their command line to it and end. The endpoint is a
// local socket named after the window class the hand-over addresses
// ("ZRVCore"); which instance runs is decided by an exclusive lock.
#pragma once

#include "CommandLine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLocalServer;

// The tag of a command-line hand-over.
constexpr uint32_t HandOverTag = 2504;

// An exclusive lock on a file named Name in the user's runtime folder,
// released when this object goes or the process dies.
class TInstanceLock {
public:
    explicit TInstanceLock(const std::string& Name);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;
    // False when another process holds the lock.
    bool Owned() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};

// One message delivered to an endpoint, with its answer.
struct TWindowMessage {
    uint32_t Tag = 0;
    std::string Data;
    int64_t Result = 0;
};

// A named endpoint in the message loop: messages sent to ClassName reach
// WndProc on the main thread; the sender waits for the answer.
class TWindowObject {
public:
    TWindowObject();
    virtual ~TWindowObject();
    TWindowObject(const TWindowObject&) = delete;
    TWindowObject& operator=(const TWindowObject&) = delete;

    virtual void WndProc(TWindowMessage& Message) { Message.Result = 0; }
    // Starts accepting messages; false when the name cannot be taken.
    virtual bool CreateWnd();
    virtual void DestroyWnd();
    bool HasWindow() const { return FServer != nullptr; }

    // The endpoint's name; the user id is added so users never meet.
    std::string ClassName = "WindowObject";
    std::string Caption = "Window Object";

protected:
    std::string EndpointName() const;

private:
    std::unique_ptr<QLocalServer> FServer;
};

class TCoreWindow : public TWindowObject {
public:
    using TParamsHandler = std::function<void(std::vector<std::string> Params)>;
    TCoreWindow(std::string AppName, double StartTime, TParamsHandler OnParams);

    void WndProc(TWindowMessage& Message) override;
    // Second instance: hands the command line to the running one, waiting
    // up to 50 x 100 ms for it to appear. False when nobody took it.
    bool SendParams(double StartTime, const std::string& ProgramFolder, const std::string& CommandLine);
    void HandleParams(const std::string& Text);

    // Start time (days since 1899-12-30) of the last instance that handed over.
    double PeerStartTime;

private:
    TParamsHandler FOnParams;
};
