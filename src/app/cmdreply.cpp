/*
 * Builds the text and exit status for command lines that are answered without a window or a crawl,
 * and writes them out. replyWithoutWindow() maps the parsed action to a Reply, and print() sends
 * it to the chosen stream and hands back the status. The help takes its number ranges and type
 * names from the same tables the command line is checked against, so those parts follow the
 * settings by themselves. The rest of the help is fixed text that has to be kept in step with the
 * options by hand.
 */
#include "app/cmdreply.h"

#include "base/settings.h"
#include "base/state.h"
#include "base/urlkind.h"
#include "base/version.h"

#include <cstdio>

namespace qb::cli {

namespace {

// Used for the version line and as the prefix of errors. The help spells the name out in its own
// text, so a new name has to be entered there too.
const QString kProgram = QStringLiteral("quillbarrow");

// Reads the same limits that number() in the command line parser enforces, so the help cannot
// promise a range that is then refused. Limits of 0 and 9 would give "（0〜9）".
QString range(int Options::*field)
{
    const settings::OptionSpec& option = settings::specOf(field);
    return QStringLiteral(u"（%1〜%2）").arg(option.lowest).arg(option.highest);
}

// The type names after their caption, broken before the 80th column and
// carried on under the descriptions.
QString typeList(int column)
{
    QString text;
    for (const QString& name : fileTypeNames()) {
        const QString item = text.isEmpty() ? name : QStringLiteral(", ") + name;
        // The limit of 79 leaves the 80th column for the comma written when the line breaks. At
        // column 74, a five-letter name with its ", " would reach 81, so it moves to the next line
        // behind 25 spaces, and column becomes 30.
        if (column + item.size() > 79) {
            text += QStringLiteral(",\n") + QString(25, u' ') + name;
            column = 25 + static_cast<int>(name.size());
            continue;
        }
        text += item;
        column += static_cast<int>(item.size());
    }
    return text;
}

} // namespace

// The markers %1 to %5 are filled in one pass by the arguments at the end, in the order level,
// type names, transfers, retries and delay; a new marker needs its argument in the matching place.
// The type list starts at column 47: 25 for the option column, 20 for ten wide characters and 2
// for the colon and space.
QString helpText()
{
    // The option column is ASCII, so the descriptions line up in any terminal;
    // every line fits 80 columns, a kanji or kana taking two.
    return QStringLiteral(u"使い方: quillbarrow [URL | ファイル.nod]\n"
                          u"  または: quillbarrow --crawl URL [巡回のオプション]...\n"
                          u"ウェブサイトのファイルを集めて、格納フォルダにサイトと同じ形で保存します。\n"
                          u"\n"
                          u"URL（http:// か https://）を指定すると、ウィンドウでその URL を取得します。\n"
                          u"リンクファイル（.nod）を指定すると、ウィンドウを開いてそのファイルを開きます。\n"
                          u"\n"
                          u"ウィンドウを開かない巡回:\n"
                          u"      --crawl=URL        URL から自動モードで巡回し、ファイルを格納します\n"
                          u"      --level=N          たどるリンクの階層%1\n"
                          u"      --type=TYPE        集めるファイルの種類: %2\n"
                          u"      --store=DIR        格納フォルダ（なければ作ります）\n"
                          u"      --all-sites        他サイトへのリンクもたどります\n"
                          u"      --transfers=N      同時に転送するファイルの数%3\n"
                          u"      --retries=N        ファイルとページの再試行の回数%4\n"
                          u"      --delay=S          同じホストへの要求の間を S 秒あけます%5\n"
                          u"      --robots           robots.txt に従います（禁止されたページとファイルは\n"
                          u"                         取得しません。それだけでは終了ステータスは 1 に\n"
                          u"                         なりません）\n"
                          u"      --all-sizes        画像が名指す大きさをすべて格納します\n"
                          u"                         （既定は最大のものだけ）\n"
                          u"      --min-kb=N         N KB より小さい画像は格納しません（0 で制限なし）\n"
                          u"      --min-width=N      幅が N ピクセルより小さい画像は格納しません\n"
                          u"                         （0 で制限なし）\n"
                          u"      --min-height=N     高さが N ピクセルより小さい画像は格納しません\n"
                          u"                         （0 で制限なし）\n"
                          u"      --save=FILE.nod    巡回の終わりにリンク情報を FILE.nod に保存します\n"
                          u"      --user-agent=TEXT  すべての要求の User-Agent を TEXT にします\n"
                          u"      --proxy=URL        プロキシ（HOST:PORT、http:// か socks5://、\n"
                          u"                         USER:PASS@ も可）。既定は http_proxy などの\n"
                          u"                         環境変数とシステムの設定\n"
                          u"      --cookies=FILE     ブラウザが書き出した cookies.txt を読みます\n"
                          u"      --save-cookies=FILE\n"
                          u"                         巡回の終わりに Cookie を FILE に書き出します\n"
                          u"      --user=NAME        開始 URL のホストが認証を求めたときのユーザー名\n"
                          u"      --password=PASS    そのパスワード（URL の USER:PASS@ でも同じ）\n"
                          u"      --quiet            失敗したものだけを表示します\n"
                          u"指定しなかった値は設定ファイル Quillbarrow.ini から読みます（書き換えません）。\n"
                          u"経過は標準エラー出力に、「ページ」「格納」「既存」「失敗」「除外」「保存」で\n"
                          u"始まる行で表示し、「集計」の行（格納、既存、重複、除外、失敗の数）のあとの\n"
                          u"最後の行はウィンドウと同じ終わりのメッセージです。\n"
                          u"\n"
                          u"  -h, --help             この説明を表示して終了します\n"
                          u"  -v, --version          バージョンを表示して終了します\n"
                          u"\n"
                          u"終了ステータス:\n"
                          u"  0         すべて格納した（除外したものは数えません）\n"
                          u"  1         取得できないファイルがあった、またはリンクファイルか Cookie\n"
                          u"            ファイルを保存できなかった\n"
                          u"  2         始められなかった（オプションの誤り、開始ページがない、\n"
                          u"            格納フォルダやリンクファイルの保存先に書き込めない、\n"
                          u"            Cookie ファイルを読めない、またはその書き出し先に書き込めない）\n"
                          u"  130, 143  SIGINT、SIGTERM で停止した\n"
                          u"詳しくは man quillbarrow を参照してください。\n")
        .arg(range(&Options::level), typeList(47), range(&Options::multi), range(&Options::retry),
            range(&Options::delay));
}

// Ends with a line break of its own, since print() adds nothing to the text.
QString versionText()
{
    return kProgram + u' ' + QString::fromLatin1(kVersion) + u'\n';
}

// nullopt tells the caller to go on and start the window or the crawl; a Reply means there is only
// something to print before exiting.
std::optional<Reply> replyWithoutWindow(const CommandLine& cl)
{
    // There is no default case, so a compiler that checks switches over enums can point out an
    // Action added later and not handled here.
    switch (cl.action) {
    case Action::Help:
        return Reply { helpText(), true, 0 };
    case Action::Version:
        return Reply { versionText(), true, 0 };
    case Action::Error:
        // cl.error comes without the program's name or a line break, so both are added here. It
        // goes to standard error, which keeps it out of piped output.
        return Reply { kProgram + QStringLiteral(": ") + cl.error + u'\n', false, kUsageStatus };
    case Action::Window:
    case Action::Crawl:
        break;
    }
    return std::nullopt;
}

int print(const Reply& r)
{
    // The bytes are UTF-8 whatever the locale, unlike the arguments, which are decoded from the
    // locale's encoding.
    const QByteArray bytes = r.text.toUtf8();
    std::FILE* out = r.toStdout ? stdout : stderr;
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    // Flushed at once, so the text does not wait in the buffer until the program exits.
    std::fflush(out);
    return r.status;
}

} // namespace qb::cli
