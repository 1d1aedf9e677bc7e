// The least a Qt Widgets program does to show a window: the application
// object, a main window of the editor's first size shown, and the event
// loop. The start-up benchmark starts it with the same probe as the editor,
// so that the part of the editor's start that is the process's and Qt's own
// shows beside the rest.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    return application.exec();
}
