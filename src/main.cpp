#include "app/ui/mainwindow.h"
#include "app/ui/splash.h"
#include "platform/ui/icons.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbarrow"));
    // The desktop entry's name, so that the desktop matches windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbarrow"));
    QApplication::setWindowIcon(qb::icons::image(QStringLiteral("quillbarrow")));

    qb::MainWindow mainWindow;
    qb::Splash splash(mainWindow.state(), [&mainWindow] { mainWindow.start(); });
    splash.show();
    return app.exec();
}
