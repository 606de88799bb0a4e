// Single instance: the running player listens for hand-overs from later
// starts, which pass their command line to it and end. The endpoint is a
// local socket named after the window class the hand-over addresses
// ("ZRVCore"); which instance runs is decided by an exclusive lock. Both
// live in the user's private runtime folder, so starts with different
// temporary folders still meet and no other user can take the names.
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

// An exclusive lock on a file named Name in Folder (the user's runtime
// folder when empty), released when this object goes or the process dies.
class TInstanceLock {
public:
    explicit TInstanceLock(const std::string& Name, std::string Folder = {});
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;
    // True while this object holds the lock.
    bool Owned() const { return FHandle >= 0; }
    // True when another process holds the lock; false both when this object
    // holds it and when no lock could be made at all.
    bool HeldElsewhere() const { return FHeldElsewhere; }
    // Why no lock could be made (no private folder, file not opened);
    // empty when one was made, whoever holds it.
    const std::string& Error() const { return FError; }
    // Tries once more to take a lock another process held; true when owned.
    bool TryAgain();

private:
    std::string FPath;
    std::string FError;
    int FHandle = -1;
    bool FHeldElsewhere = false;
};

// How a hand-over went.
enum class TSendResult {
    Delivered,      // the running instance processed it
    NobodyListens,  // no endpoint answered the connection within the wait
    NoAnswer,       // connected, but the message was not taken or not answered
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

    std::string ClassName = "WindowObject";
    std::string Caption = "Window Object";
    // The folder of the endpoint; the user's runtime folder when empty.
    std::string Folder;

protected:
    // The endpoint's path (Folder + ClassName); empty when the user has no
    // private folder to put it in.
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
    // up to 50 x 100 ms for it to appear and AnswerTimeoutMs for it to
    // process the command line.
    TSendResult SendParams(double StartTime, const std::string& ProgramFolder, const std::string& CommandLine);
    void HandleParams(const std::string& Text);

    // Start time (days since 1899-12-30) of the last instance that handed over.
    double PeerStartTime;
    // A running instance may scan a large folder before it answers.
    int AnswerTimeoutMs = 30000;

private:
    TParamsHandler FOnParams;
};
