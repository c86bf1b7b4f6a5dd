// The settings reader on any file: every option ends in its range, the history
// holds only "http://" lines, and a file of readable lines reads back the same
// after the writer has written it.

#include "base/settings.h"
#include "fuzzcheck.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(settings::kFileName);
    {
        QFile f(path);
        QB_FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QB_FUZZ_CHECK(f.write(fuzz::bytes(data, size)) == qint64(size));
    }
    Shared s;
    s.opt = { 2, 5, 3 };
    QB_FUZZ_CHECK(settings::readSettings(s, path));
    QB_FUZZ_CHECK(s.opt.level >= 1 && s.opt.level <= 5);
    QB_FUZZ_CHECK(s.opt.retry >= 1 && s.opt.retry <= 10);
    QB_FUZZ_CHECK(s.opt.multi >= 1 && s.opt.multi <= 4);

    const std::optional<QStringList> lines = settings::readLines(path);
    QB_FUZZ_CHECK(lines.has_value());
    for (const QString& l : *lines)
        QB_FUZZ_CHECK(!l.contains(u'\r') && !l.contains(u'\n'));
    for (const QString& h : settings::historyOf(*lines))
        QB_FUZZ_CHECK(h.startsWith(QLatin1String("http://")));

    bool readable = true;
    for (const QString& l : *lines)
        readable = readable && !l.contains(QChar(QChar::ReplacementCharacter));
    if (readable) {
        QB_FUZZ_CHECK(settings::writeLines(path, *lines));
        QB_FUZZ_CHECK(settings::readLines(path) == lines);
        // The rewriter touches only its key's lines.
        QStringList expect = *lines;
        const int n = settings::replaceKey(expect, settings::kSavFile, QStringLiteral("/new/"));
        QB_FUZZ_CHECK(settings::rewriteKeys(path, { { settings::kSavFile, QStringLiteral("/new/") } }));
        QB_FUZZ_CHECK(settings::readLines(path) == std::optional<QStringList>(expect));
        QB_FUZZ_CHECK(n >= 0);
    }
    return 0;
}
