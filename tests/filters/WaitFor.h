// Tests of the engines and the graph helper wait for what the main thread's
// events bring about (bus messages, frames, clicks); every wait is bounded.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Runs the event loop until Done holds or Milliseconds pass; false on time-out.
inline bool WaitFor(const std::function<bool()>& Done, int Milliseconds = 5000)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Done()) {
        if (Timer.elapsed() > Milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Runs the event loop for Milliseconds.
inline void Settle(int Milliseconds)
{
    WaitFor([] { return false; }, Milliseconds);
}
