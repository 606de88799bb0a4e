// The floor of the start-up comparison: the least a Qt Widgets program does
// to put one frameless window on the screen, built like the player.
#include <QApplication>
#include <QWidget>

int main(int Argc, char** Argv)
{
    QApplication App(Argc, Argv);
    QWidget Window(nullptr, Qt::FramelessWindowHint);
    Window.setWindowTitle(QStringLiteral("bare window"));
    Window.resize(320, 200);
    Window.show();
    return App.exec();
}
