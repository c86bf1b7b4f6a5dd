#pragma once

// A main window over files of its own, for the tests that drive the real
// widgets offscreen.

#include "app/ui/mainwindow.h"
#include "base/settings.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qtstatusbar.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace qb::test {

// A main window over files of its own: the settings file beside a stand-in
// program folder, the per-user store in an INI file.
struct Fixture {
    explicit Fixture(const QStringList& iniLines = {})
    {
        QFile ini(dir.filePath(settings::kFileName));
        if (!iniLines.isEmpty() && ini.open(QIODevice::WriteOnly))
            ini.write((iniLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        ini.close();
        MainWindowSetup setup;
        setup.appFolder = dir.path();
        setup.userConfigFolder = dir.filePath(QStringLiteral("config"));
        setup.userStorePath = storePath();
        w = std::make_unique<MainWindow>(setup);
        w->start();
    }
    QString storePath() const { return dir.filePath(QStringLiteral("store.ini")); }
    QVariant stored(const QString& name) const
    {
        QSettings s(storePath(), QSettings::IniFormat);
        return s.value(QStringLiteral("Settings/") + name);
    }
    template <class T> T* child(const char* name) const
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    QString panel(int n) const { return w->statusPort().text(n); }
    // A row of the file list, as the views add one.
    RowId addRow(const QString& label, const QString& url)
    {
        return qb::addRow(w->state().rows, w->listPort(), label, url);
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> w;
};

inline QStringList defaultIni(const QStringList& history = {})
{
    return QStringList { "optLevel=1", "optRetry=3", "optMulti=4", "optIgnore=False", "savFile=/tmp/store",
        "savTree=" }
    + history;
}

} // namespace qb::test
