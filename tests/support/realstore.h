#pragma once

// The fakes of the views with real timers and real sockets, for storing runs
// against a loopback server.

#include "app/wiring.h"
#include "fakes.h"
#include "platform/qtclock.h"
#include "platform/qtsocket.h"
#include "platform/qttimer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>

#include <array>

namespace qb::test {

struct RealStore {
    QtTimer urlTimer, fileTimer, watchdog, stallTimer, drainTimer;
    QtClock clock;
    std::array<QtSocket, collector::kSocketCount> socks;
    World w { RealPorts { &urlTimer, &fileTimer, &watchdog, &stallTimer, &clock, nullptr,
        { &socks[0], &socks[1], &socks[2], &socks[3] }, nullptr, nullptr, &drainTimer } };
};

// n reproducible pseudo-random bytes.
inline QByteArray bytesOf(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(g.bounded(256));
    return b;
}

inline QByteArray sha(const QByteArray& b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

// Every file below root, hidden ones included, by path relative to root.
inline QMap<QString, QByteArray> filesBelow(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        out[p.mid(root.size() + 1)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

inline bool folderWritable(const QString& folder)
{
    QFile probe(folder + "/.probe");
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace qb::test
