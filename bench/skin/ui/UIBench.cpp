// From loading the built-in skin to the first paint of "Main": the UI
// manager is made (it loads the built-in skin), "Main" is shown and the
// event loop runs until the window's form has painted once. Offscreen by
// default; unset QT_QPA_PLATFORM under Xvfb for a real X server.
#include "Entities.h"
#include "SkinWnd.h"
#include "UIManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <memory>

namespace {

QApplication& App()
{
    static int Argc = 1;
    static char Name[] = "bench_skinui";
    static char* Argv[] = {Name, nullptr};
    static QApplication Application(Argc, Argv);
    return Application;
}

// Notes the first paint of any widget inside the watched window.
class TPaintWatch : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            Painted = true;
        return QObject::eventFilter(Watched, Event);
    }
};

void LoadSkinToFirstPaint(benchmark::State& State)
{
    App();
    for (auto _ : State) {
        TEntityManager Entities;
        TPaintWatch Watch;
        QElapsedTimer Clock;
        Clock.start();
        auto UI = std::make_unique<TUIManager>(&Entities);  // loads the built-in skin
        UI->ShowWindowById("Main");
        TSkinWindow* Main = UI->GetWindow("Main");
        if (!Main) {
            State.SkipWithError("the built-in skin has no Main window");
            break;
        }
        Main->installEventFilter(&Watch);
        Main->Form->installEventFilter(&Watch);
        while (!Watch.Painted && Clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!Watch.Painted) {
            State.SkipWithError("Main never painted");
            break;
        }
        State.PauseTiming();
        Main->removeEventFilter(&Watch);
        Main->Form->removeEventFilter(&Watch);
        UI.reset();
        QApplication::processEvents();
        State.ResumeTiming();
    }
}
BENCHMARK(LoadSkinToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
