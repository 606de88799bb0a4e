// SIGINT and SIGTERM end the player the way its Exit command does, so the
// settings and the playlist are saved. A session manager or "timeout"
// signals the whole process group, so a second signal often arrives while
// the player is still saving: from the first signal until the player is
// done, further signals only count. A third SIGINT forces the end at once
// (exit code 130), but never while a temporary file stands beside the file
// it replaces: the forced end waits until that file is renamed or removed.
#pragma once

class TTerminationSignals {
public:
    // Catches SIGINT and SIGTERM from now on; each one writes a byte that
    // ReadHandle becomes readable with. One object at a time. For the
    // program's whole run (UntilExit) the signals stay ignored after this
    // object: the process is ending, and a late signal must not turn a
    // clean end into a killed one.
    explicit TTerminationSignals(bool UntilExit = false);
    // The default dispositions come back (or the signals stay ignored).
    ~TTerminationSignals();
    // The object catching signals now, none when signals are not caught.
    static TTerminationSignals* Active();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    bool Catching() const;
    // Readable when a signal came; -1 when signals could not be caught.
    int ReadHandle() const;
    // The signals that came since the last call.
    int Drain();

private:
    bool FUntilExit;
};

// Held while a temporary file exists beside its target: a forced end asked
// for meanwhile happens when the last section is left. Any thread.
class TSignalSafeSection {
public:
    TSignalSafeSection();
    ~TSignalSafeSection();
    TSignalSafeSection(const TSignalSafeSection&) = delete;
    TSignalSafeSection& operator=(const TSignalSafeSection&) = delete;
};
