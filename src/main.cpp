#include "app/ui/mainwindow.h"
#include "app/ui/splash.h"
#include "platform/ui/icons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbarrow"));
    // The desktop entry's name, so that the desktop matches windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbarrow"));
    QApplication::setWindowIcon(qb::icons::image(QStringLiteral("quillbarrow")));
    // The toolkit's own dialogs (the file dialogs and their overwrite question)
    // speak the program's language.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);

    qb::MainWindow mainWindow;
    qb::Splash splash(mainWindow.state(), [&mainWindow] { mainWindow.start(); });
    splash.show();
    return app.exec();
}
