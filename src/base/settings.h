#pragma once

#include "base/state.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The settings file "Quillbarrow.ini": code page 932 text, CR LF lines. Every
// writer reads all lines, replaces the lines it owns and writes the file back
// whole, atomically, so a failed write keeps the old file.
namespace qb::settings {

inline const QString kFileName = QStringLiteral("Quillbarrow.ini");

// The keys beside the numeric options (those are in kOptionSpecs below).
inline const QString kIgnore = QStringLiteral("optIgnore=");
inline const QString kSavFile = QStringLiteral("savFile=");
inline const QString kSavTree = QStringLiteral("savTree=");
// The User-Agent; empty, missing or unusable: the default.
inline const QString kAgent = QStringLiteral("optAgent=");
// The proxy (host:port; empty or unusable: the system's) and the cookie file
// (a cookies.txt path; empty: none). OK adds their lines once set.
inline const QString kProxy = QStringLiteral("optProxy=");
inline const QString kCookies = QStringLiteral("optCookies=");

// One numeric option: its key, its range and what it holds when the file
// gives no usable value. The reader, the clamping and the options dialog all
// take their ranges from here. A key newer than the files written before it
// (addedByOk) gets its line from OK when the file lacks one and the value is
// not the fallback; the older keys are only ever replaced.
struct OptionSpec {
    QStringView key;
    int Options::*field;
    int lowest;
    int highest;
    int fallback;
    bool addedByOk = false;
    // A new file holds its line; the minimum sizes' come only from OK, once set.
    bool inNewFile = true;
};

inline constexpr OptionSpec kOptionSpecs[] = {
    { u"optLevel=", &Options::level, 1, 5, 1 },
    { u"optRetry=", &Options::retry, 1, 10, 3 },
    { u"optMulti=", &Options::multi, 1, 4, 4 },
    { u"optDelay=", &Options::delay, 0, 10, 0, true },
    { u"optMinKB=", &Options::minKb, 0, 99999, 0, true, false },
    { u"optMinWidth=", &Options::minWidth, 0, 99999, 0, true, false },
    { u"optMinHeight=", &Options::minHeight, 0, 99999, 0, true, false },
};

// One True/False option of Options, read in any letter case, written "True"
// or "False". (The other-site choice, optIgnore, is a bit of the state word.)
struct SwitchSpec {
    QStringView key;
    bool Options::*field;
    bool fallback;
    bool addedByOk = false;
};

inline constexpr SwitchSpec kSwitchSpecs[] = {
    { u"optRobots=", &Options::robots, false, true },
    { u"optAllSizes=", &Options::allSizes, false, true },
};

// The key, range and default of one option field; every field of Options has one.
constexpr const OptionSpec& specOf(int Options::*field)
{
    for (const OptionSpec& o : kOptionSpecs)
        if (o.field == field)
            return o;
    return kOptionSpecs[0];
}

// What the options hold when the file does not give a usable value.
inline constexpr Options kDefaultOptions { specOf(&Options::level).fallback, specOf(&Options::retry).fallback,
    specOf(&Options::multi).fallback, specOf(&Options::delay).fallback, kSwitchSpecs[0].fallback,
    kSwitchSpecs[1].fallback, specOf(&Options::minKb).fallback, specOf(&Options::minWidth).fallback,
    specOf(&Options::minHeight).fallback };

// "True" or "False", as the settings file spells a switch.
QString switchText(bool on);

// value brought into the option's range.
int clampOption(const OptionSpec& option, int value);
// Every option brought into its range.
Options clampOptions(const Options& o);

// The lines a missing settings file is created with.
QStringList defaultLines();

// The key of a line: its text through the first "="; empty without one.
QString keyOf(QStringView line);

// The file's lines (CR LF, lone CR or lone LF end a line; a final line end
// adds no empty line); nullopt when it cannot be read.
std::optional<QStringList> readLines(const QString& path);
// Lines joined with CR LF, ending with a single CR LF; written to a new file
// that then replaces the old one. False when anything failed (the old file stays).
bool writeLines(const QString& path, const QStringList& lines);
// The same as bytes, for writers that must keep the lines they do not touch
// byte for byte; and the one atomic writer every rewrite goes through.
std::optional<QList<QByteArray>> readRawLines(const QString& path);
bool writeRawLines(const QString& path, const QList<QByteArray>& lines);
// Replaces every line whose key is exactly key by key + value; returns how many.
// key may be given with or without its "="; line breaks in value are dropped.
int replaceKey(QStringList& lines, QStringView key, const QString& value);
// Rewrites the lines of these keys in the file; keys that are absent stay
// absent, except those of added: each of them, when the file has no line of
// its key, gets one after the file's last option line (at the top without
// one). False when the file cannot be read or written.
bool rewriteKeys(const QString& path, const QList<std::pair<QString, QString>>& keyValues,
    const QList<std::pair<QString, QString>>& added = {});

// Applies every key line to the options, the folders and the other-site bit,
// in file order (the last occurrence wins); out-of-range numbers are clamped,
// values that are no number leave the option as it was. Afterwards every
// option lies in its range (an option still outside gets its default).
void applyLines(Shared& s, const QStringList& lines);
// Reads the file and applies it; an unreadable file leaves the defaults.
// False when the file could not be read.
bool readSettings(Shared& s, const QString& path);
// A URL-history entry: a line that begins with "http://" or "https://" (case counts).
bool isHistoryEntry(QStringView line);
// The URL history: the entry lines in file order.
QStringList historyOf(const QStringList& lines);

// The desktop entry an installed program comes with, in PREFIX/share/applications.
inline const QString kDesktopEntry = QStringLiteral("quillbarrow.desktop");

// True for a program in PREFIX/bin installed with its desktop entry.
bool isInstalledProgram(const QString& appFolder);

// Where the settings file lives: beside the program when it is there or that
// folder is writable, otherwise in the per-user configuration folder; always
// the per-user folder for an installed program. A missing
// file is created with the key lines of defaultLines(). The path is returned even when the
// file could not be created.
QString locate(const QString& appFolder, const QString& userConfigFolder);
// The file locate would return, found without creating anything: nullopt
// where locate would create it (a program run without a window then reads
// defaultLines(), as the window would from the file it creates). Whether the
// program's folder is writable is judged by its permissions, not by a write.
std::optional<QString> find(const QString& appFolder, const QString& userConfigFolder);

} // namespace qb::settings
