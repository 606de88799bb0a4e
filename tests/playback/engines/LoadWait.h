// Loads a file into an engine and waits, bounded, for the load's outcome,
// serving the event loop meanwhile: engines load on a thread of their own
// and tell the outcome on the main thread.
#pragma once

#include "Player.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>
#include <string>

inline TLoadOutcome LoadAndWait(TPlayer& Player, const std::string& File, int TimeoutMs = 30000)
{
    std::optional<TLoadOutcome> Got;
    auto Listener = Player.OnOutcome;
    Player.OnOutcome = [&Got, Listener](const TLoadOutcome& Outcome) {
        if (Outcome.Kind == TOutcomeKind::Loaded || Outcome.Kind == TOutcomeKind::Failed)
            Got = Outcome;
        if (Listener)
            Listener(Outcome);
    };
    Player.LoadFile(File);
    QElapsedTimer Clock;
    Clock.start();
    while (!Got && Clock.elapsed() < TimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Player.OnOutcome = Listener;
    if (!Got) {
        Got = TLoadOutcome();
        Got->Reason = "(no outcome in time)";
    }
    return *Got;
}

// True when the file loaded.
inline bool Loads(TPlayer& Player, const std::string& File)
{
    return LoadAndWait(Player, File).Kind == TOutcomeKind::Loaded;
}
