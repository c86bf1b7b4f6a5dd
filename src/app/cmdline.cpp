/*
 * Turns the program's arguments into one CommandLine value that says whether to open a window,
 * crawl, print the help or version, or report an error. argumentsOf() decodes argv, and parse()
 * declares the options to Qt's parser and then settles the action in a fixed order. For a crawl,
 * crawlLine() reads the values through number(), text() and takeSignIn(). These share one error
 * string that keeps the first problem found, and if it is not empty at the end, the result becomes
 * an error.
 */
#include "app/cmdline.h"

#include "app/netsetup.h"

#include "base/settings.h"
#include "base/urlkind.h"
#include "base/useragent.h"
#include "platform/proxychoice.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>

namespace qb::cli {

namespace {

// Each name is shared by the declaration, the lookup and the messages. The lists below copy these
// strings while the program starts up, so the names must stay above them in this file.
const QString kCrawl = QStringLiteral("crawl");
const QString kLevel = QStringLiteral("level");
const QString kType = QStringLiteral("type");
const QString kStore = QStringLiteral("store");
const QString kAllSites = QStringLiteral("all-sites");
const QString kTransfers = QStringLiteral("transfers");
const QString kRetries = QStringLiteral("retries");
const QString kDelay = QStringLiteral("delay");
const QString kRobots = QStringLiteral("robots");
const QString kAllSizes = QStringLiteral("all-sizes");
const QString kMinKb = QStringLiteral("min-kb");
const QString kMinWidth = QStringLiteral("min-width");
const QString kMinHeight = QStringLiteral("min-height");
const QString kSave = QStringLiteral("save");
const QString kUserAgent = QStringLiteral("user-agent");
const QString kProxy = QStringLiteral("proxy");
const QString kCookies = QStringLiteral("cookies");
const QString kSaveCookies = QStringLiteral("save-cookies");
const QString kUser = QStringLiteral("user");
const QString kPassword = QStringLiteral("password");
const QString kQuiet = QStringLiteral("quiet");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// The options only a crawl without a window takes, in the order of the help.
const QStringList kCrawlOnly
    = { kLevel, kType, kStore, kAllSites, kTransfers, kRetries, kDelay, kRobots, kAllSizes, kMinKb, kMinWidth,
          kMinHeight, kSave, kUserAgent, kProxy, kCookies, kSaveCookies, kUser, kPassword, kQuiet };

// The toolkit's own options: the window's QApplication takes them out of argv.
const QStringList kToolkitValued = { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("session"),
    QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("style"),
    QStringLiteral("stylesheet"), QStringLiteral("qmljsdebugger") };
// These take no value, so they stay out of takesValue(), and the argument after one of them is
// read on its own.
const QStringList kToolkitFlags = { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
    QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync") };

// Must agree with the name lists in allOptions(). The answer decides how the toolkit's options are
// declared and whether parseError() skips the next argument as a value. A crawl option declared
// with a value but missing here would get the wrong message.
bool takesValue(const QString& name)
{
    static const QStringList valued
        = QStringList { kCrawl, kLevel, kType, kStore, kTransfers, kRetries, kDelay, kMinKb, kMinWidth,
              kMinHeight, kSave, kUserAgent, kProxy, kCookies, kSaveCookies, kUser, kPassword }
        + kToolkitValued;
    return valued.contains(name);
}

QList<QCommandLineOption> allOptions()
{
    QList<QCommandLineOption> out;
    // The third argument, the value's name, is what makes Qt expect a value, so it must not be
    // empty; the option's own name serves. The description stays empty because helpText() writes
    // the help itself.
    for (const QString& name : { kCrawl, kLevel, kType, kStore, kTransfers, kRetries, kDelay, kMinKb,
             kMinWidth, kMinHeight, kSave, kUserAgent, kProxy, kCookies, kSaveCookies, kUser, kPassword })
        out.append(QCommandLineOption(name, QString(), name));
    for (const QString& name : { kAllSites, kRobots, kAllSizes, kQuiet })
        out.append(QCommandLineOption(name));
    out.append(QCommandLineOption(QStringList { QStringLiteral("h"), kHelp }));
    out.append(QCommandLineOption(QStringList { QStringLiteral("v"), kVersion }));
    // Declared so that the parser does not refuse them as unknown, and so that the value of
    // "-style NAME" is not taken for a URL or link file.
    for (const QString& name : kToolkitValued + kToolkitFlags) {
        QCommandLineOption o
            = takesValue(name) ? QCommandLineOption(name, QString(), name) : QCommandLineOption(name);
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        out.append(o);
    }
    return out;
}

CommandLine only(Action action)
{
    CommandLine cl;
    cl.action = action;
    return cl;
}

// Starts from a fresh CommandLine, so nothing read before the error reaches the caller.
CommandLine failed(const QString& error)
{
    CommandLine cl = only(Action::Error);
    cl.error = error;
    return cl;
}

// The option as the user wrote it ("-level" or "--level"), without its value.
QString spelled(const QStringList& args, const QString& name)
{
    // The program's name is skipped. The first match wins, so an option given twice is named as it
    // was first written.
    for (const QString& a : args.mid(1)) {
        // Without a "=", indexOf() gives -1 and left(-1) keeps the whole word: "-level=3" becomes
        // "-level", while "--quiet" is unchanged.
        const QString word = a.left(a.indexOf(u'='));
        if (word == u'-' + name || word == QStringLiteral("--") + name)
            return word;
    }
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// What the parser refused, named: the parser's own text names the option only
// in English words of its own.
QString parseError(const QCommandLineParser& p, const QStringList& args)
{
    const QStringList unknown = p.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral(u"不明なオプションです: ") + spelled(args, unknown.front());
    // Follows the arguments as the parser does to find the first option with a missing or unwanted
    // value. "--level" as the last argument lacks its value; "--quiet=1" has one it does not take.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--"))
            break;
        // A lone "-" is a positional argument, not an option.
        if (!a.startsWith(u'-') || a == QStringLiteral("-"))
            continue;
        const qsizetype eq = a.indexOf(u'=');
        const QString word = a.left(eq);
        // For "--level=9", eq is 7, word is "--level" and name is "level". With a single dash only
        // one character is dropped.
        const QString name = word.mid(word.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (takesValue(name) && eq < 0) {
            if (i + 1 == args.size())
                return word + QStringLiteral(u" には値が必要です");
            ++i; // the next argument is its value, whatever it looks like
        } else if (!takesValue(name) && eq >= 0) {
            return word + QStringLiteral(u" は値をとりません: ") + a;
        }
    }
    return p.errorText();
}

// A number option in its range; the error names it and the range.
std::optional<int> number(const QCommandLineParser& p, const QStringList& args, const QString& name,
    int Options::*field, QString* error)
{
    // nullopt stands for both "not given" and "refused"; only the error string tells them apart,
    // so the caller must check it before using the result.
    if (!p.isSet(name))
        return std::nullopt;
    const settings::OptionSpec& option = settings::specOf(field);
    bool ok = false;
    // ok turns false for text that is no number, for an empty value and for one too large for an
    // int, so these end in the same message as a number out of range.
    const int v = p.value(name).toInt(&ok);
    if (ok && v >= option.lowest && v <= option.highest)
        return v;
    // An earlier error is kept, so the user sees the first problem in the order crawlLine() reads
    // the options.
    if (error->isEmpty())
        *error = spelled(args, name) + QStringLiteral(u" の値が正しくありません: ") + p.value(name)
            + QStringLiteral(u"（%1〜%2）").arg(option.lowest).arg(option.highest);
    return std::nullopt;
}

// An option given with an empty value, as in "--store=", is an error, unlike one not given. The
// empty string is still returned, but the error makes crawlLine() discard it.
std::optional<QString> text(
    const QCommandLineParser& p, const QStringList& args, const QString& name, QString* error)
{
    if (!p.isSet(name))
        return std::nullopt;
    if (p.value(name).isEmpty() && error->isEmpty())
        *error = spelled(args, name) + QStringLiteral(u" には値が必要です");
    return p.value(name);
}

// True for codes 0 to 31 and 127: a tab or line break counts, a space (32) does not. Empty text
// gives false.
bool hasControl(QStringView text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// --user and --password, else the start URL's "user:pass@", which leaves the
// URL: it would be shown, saved in the link file and sent as the Referer.
void takeSignIn(const QCommandLineParser& p, const QStringList& args, CrawlOptions& c, QString* error)
{
    // The call stands in the initializer, so the sign-in is taken out of the URL even when --user
    // is given and the URL's own is then dropped.
    if (const std::optional<Credentials> inUrl = net::takeUserInfo(c.url); inUrl && !p.isSet(kUser)) {
        c.user = inUrl->user;
        c.password = inUrl->password;
    }
    // The two sources are not mixed: --user without --password means an empty password, even if
    // the URL carried one.
    if (p.isSet(kUser)) {
        c.user = p.value(kUser);
        c.password = p.value(kPassword);
    } else if (p.isSet(kPassword) && error->isEmpty()) {
        *error = spelled(args, kPassword) + QStringLiteral(u" は --user と一緒に使うオプションです");
    }
    // In "user:pass" the colon ends the name, so a name may not hold one, while a password may.
    // The message blames --user or --crawl, whichever gave the name, and does not repeat the
    // value.
    if (c.user
        && (c.user->isEmpty() || hasControl(*c.user) || c.user->contains(u':') || hasControl(c.password))
        && error->isEmpty())
        *error = spelled(args, p.isSet(kUser) ? kUser : kCrawl)
            + QStringLiteral(u" のユーザー名かパスワードが正しくありません（空か「:」か制御文字を含む）");
}

// A bad URL or a stray positional argument returns at once. After that the options are read
// through to the end, and the first error decides the result.
CommandLine crawlLine(const QCommandLineParser& p, const QStringList& args)
{
    CommandLine cl = only(Action::Crawl);
    CrawlOptions& c = cl.crawl;
    c.url = p.value(kCrawl);
    if (!isWebUrl(c.url))
        return failed(spelled(args, kCrawl)
            + QStringLiteral(u" の値が URL（http:// か https://）ではありません: ") + c.url);
    if (!p.positionalArguments().isEmpty())
        return failed(spelled(args, kCrawl) + QStringLiteral(u" とは別に URL やファイルは指定できません: ")
            + p.positionalArguments().front());

    QString error;
    c.level = number(p, args, kLevel, &Options::level, &error);
    if (p.isSet(kType)) {
        // Compared and kept in lower case, so the type may be typed in any case; the message shows
        // it as typed.
        const QString t = p.value(kType).toLower();
        if (!fileTypeNames().contains(t) && error.isEmpty())
            error = spelled(args, kType) + QStringLiteral(u" の値が正しくありません: ") + p.value(kType)
                + QStringLiteral(u"（") + fileTypeNames().join(QStringLiteral(", ")) + QStringLiteral(u"）");
        c.type = t;
    }
    c.storeFolder = text(p, args, kStore, &error);
    c.allSites = p.isSet(kAllSites);
    // The option's name and the settings field differ here: --transfers is checked against the
    // range of multi, and --retries below against that of retry.
    c.transfers = number(p, args, kTransfers, &Options::multi, &error);
    c.retries = number(p, args, kRetries, &Options::retry, &error);
    c.delay = number(p, args, kDelay, &Options::delay, &error);
    c.robots = p.isSet(kRobots);
    c.allSizes = p.isSet(kAllSizes);
    c.minKb = number(p, args, kMinKb, &Options::minKb, &error);
    c.minWidth = number(p, args, kMinWidth, &Options::minWidth, &error);
    c.minHeight = number(p, args, kMinHeight, &Options::minHeight, &error);
    c.saveFile = text(p, args, kSave, &error);
    if (p.isSet(kUserAgent)) {
        c.userAgent = p.value(kUserAgent).trimmed();
        // The check runs on the trimmed text, so a value of spaces alone counts as empty. The
        // message uses simplified(), which turns line breaks and tabs into spaces and keeps the
        // error on one line.
        if (!usableUserAgent(*c.userAgent) && error.isEmpty())
            error = spelled(args, kUserAgent)
                + QStringLiteral(u" の値が正しくありません（空か制御文字を含む）: ")
                + p.value(kUserAgent).simplified();
    }
    if (p.isSet(kProxy)) {
        QString why;
        c.proxy = p.value(kProxy).trimmed();
        if (!proxy::parse(*c.proxy, &why) && error.isEmpty())
            // Not echoed: it may hold a password.
            error = spelled(args, kProxy) + QStringLiteral(u" の値が正しくありません: ") + why;
    }
    c.cookies = text(p, args, kCookies, &error);
    c.saveCookies = text(p, args, kSaveCookies, &error);
    takeSignIn(p, args, c, &error);
    c.quiet = p.isSet(kQuiet);
    return error.isEmpty() ? cl : failed(error);
}

} // namespace

// Decodes in the locale's encoding. It does without QCoreApplication::arguments(), which needs an
// application object that does not exist this early.
QStringList argumentsOf(int argc, const char* const* argv)
{
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out.append(QString::fromLocal8Bit(argv[i]));
    return out;
}

// The order of the checks is the precedence: a parse error beats --help, --help beats --version,
// and both beat --crawl. So "--help --crawl=x" prints the help and never looks at the URL.
CommandLine parse(const QStringList& args)
{
    QCommandLineParser p;
    // Qt's style: -level 3 is --level 3, and -h, -v are the short forms.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOptions(allOptions());
    // parse() only reports failure; process() would print a message and end the program itself.
    if (!p.parse(args))
        return failed(parseError(p, args));
    if (p.isSet(kHelp))
        return only(Action::Help);
    if (p.isSet(kVersion))
        return only(Action::Version);
    if (p.isSet(kCrawl))
        return crawlLine(p, args);

    // Searches in the order of kCrawlOnly, not of typing: "--quiet --level=3" without --crawl
    // names --level.
    const auto crawlOnly = std::find_if(
        kCrawlOnly.cbegin(), kCrawlOnly.cend(), [&p](const QString& name) { return p.isSet(name); });
    if (crawlOnly != kCrawlOnly.cend())
        return failed(spelled(args, *crawlOnly) + QStringLiteral(u" は --crawl と一緒に使うオプションです"));

    const QStringList rest = p.positionalArguments();
    if (rest.size() > 1)
        return failed(QStringLiteral(u"引数が多すぎます: ") + rest[1]);
    CommandLine cl;
    if (rest.isEmpty())
        return cl;
    const QString& a = rest.front();
    // The URL test comes first. A name ending in ".nod" is taken even if no such file exists,
    // while another name must be an existing file. The path is made absolute, so a later change of
    // working directory does not matter.
    if (isWebUrl(a))
        cl.url = a;
    else if (a.endsWith(QStringLiteral(".nod"), Qt::CaseInsensitive) || QFileInfo(a).isFile())
        cl.linkFile = QFileInfo(a).absoluteFilePath();
    else
        return failed(
            QStringLiteral(u"URL（http:// か https://）でもリンクファイル（.nod）でもありません: ") + a);
    return cl;
}

} // namespace qb::cli
