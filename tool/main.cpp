#include "widget.h"

#include <QApplication>
#include <QSharedMemory>

int main(int argc, char *argv[])
{
    // One instance per desktop. A segment left by a crashed instance has no
    // process attached: attaching and detaching removes it, so only a failed
    // create means that another instance is running.
    QSharedMemory guard(QStringLiteral("Tool"));
    if (guard.attach(QSharedMemory::ReadWrite))
        guard.detach();
    if (!guard.create(1, QSharedMemory::ReadWrite)) {
        qDebug("App is running");
        return 0;
    }

    QApplication app(argc, argv);
    Widget *window = new Widget;
    window->show();
    const int result = app.exec();
    delete window;
    return result;
}
