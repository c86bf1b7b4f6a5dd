/*
 * Makes small PNG pictures of image files without blocking the caller: find answers from the cache
 * or starts a decode on the pool, and the worker hands its result back as a queued call to
 * arrived, which fills the entry and emits ready. The cache has no lock, so find must run on the
 * object's own thread, as arrived does; the mutex guards only the workers' way back.
 */
#include "platform/ui/thumbnails.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

namespace qb {

struct Thumbnails::Post {
    QMutex lock;
    Thumbnails* to = nullptr;
};

namespace {

Thumbnails::Thumb decode(const QString& path)
{
    Thumbnails::Thumb t;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        t.size = full;
        // Larger images are scaled while being read: 4000 x 3000 comes out as 160 x 120.
        if (full.width() > Thumbnails::kEdge || full.height() > Thumbnails::kEdge)
            reader.setScaledSize(full.scaled(Thumbnails::kEdge, Thumbnails::kEdge, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read(); // fails on a broken file or one past the allocation limit
    if (image.isNull())
        return t;
    if (!t.size.isValid())
        t.size = image.size();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    t.html = QStringLiteral("<img src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64())
        + QStringLiteral("\">");
    return t;
}

} // namespace

Thumbnails::Thumbnails(QObject* parent)
    : QObject(parent)
    , post_(std::make_shared<Post>())
{
    post_->to = this;
    pool_.setMaxThreadCount(2);
}

Thumbnails::~Thumbnails()
{
    {
        // Waits for a worker that is just posting; later ones find a null pointer and drop their
        // picture.
        QMutexLocker hold(&post_->lock);
        post_->to = nullptr;
    }
    pool_.clear();
    pool_.waitForDone();
}

const Thumbnails::Thumb* Thumbnails::find(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 bytes = info.size();
    auto it = cache_.find(path);
    if (it != cache_.end() && it->modified == modified && it->bytes == bytes)
        return it->done ? &it->thumb : nullptr; // known, or on its way
    // A full cache is emptied whole, which also invalidates pointers find returned earlier;
    // arrived drops pictures still being decoded unless they were asked for again.
    if (cache_.size() >= kKeep)
        cache_.clear();
    Entry& e = cache_[path];
    e = Entry {};
    e.modified = modified;
    e.bytes = bytes;
    std::shared_ptr<Post> post = post_;
    pool_.start([post, path, modified, bytes] {
        const Thumb t = decode(path);
        QMutexLocker hold(&post->lock);
        if (Thumbnails* to = post->to)
            QMetaObject::invokeMethod(
                to, [to, path, modified, bytes, t] { to->arrived(path, modified, bytes, t); },
                Qt::QueuedConnection);
    });
    return nullptr;
}

void Thumbnails::arrived(const QString& path, const QDateTime& modified, qint64 bytes, const Thumb& t)
{
    auto it = cache_.find(path);
    if (it == cache_.end() || it->modified != modified || it->bytes != bytes)
        return; // the file changed meanwhile; a newer request is on its way
    it->thumb = t;
    // Set after a failed decode too, so a broken file is not decoded again on each find.
    it->done = true;
    emit ready(path);
}

} // namespace qb
