#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <memory>

namespace qb {

// Small pictures of stored images, decoded on worker threads at a reduced
// size, so that a large image never holds the window up. ready(path) comes on
// this object's thread once a picture (or the failure to make one) is known.
class Thumbnails : public QObject {
    Q_OBJECT
public:
    struct Thumb {
        QString html; // an <img> of the picture as a data URL; empty when it could not be read
        QSize size; // the image's own size in pixels
    };

    explicit Thumbnails(QObject* parent = nullptr);
    ~Thumbnails() override;

    // The picture of the file as it is now, or nullptr; a missing or outdated
    // one is started (once) and announced by ready.
    const Thumb* find(const QString& path);

    static constexpr int kEdge = 160; // the longer side of a picture, in pixels

signals:
    void ready(const QString& path);

private:
    struct Entry {
        Thumb thumb;
        QDateTime modified;
        qint64 bytes = -1;
        bool done = false;
    };
    struct Post; // the worker's way back, cut off when this object goes
    void arrived(const QString& path, const QDateTime& modified, qint64 bytes, const Thumb& t);

    QThreadPool pool_;
    std::shared_ptr<Post> post_;
    QHash<QString, Entry> cache_;
    static constexpr int kKeep = 64;
};

} // namespace qb
