/*
 * Puts together the lines of the version text, with the program's version in the first, and shows
 * them in a message box whose answer is dropped, so no button leads to further action.
 */
#include "tools/help.h"

#include "base/version.h"

#include <QStringList>

namespace qb::tools {

QString versionText()
{
    const QString indent(7, u' ');
    const QStringList lines {
        indent + QStringLiteral("Quillbarrow Version ") + QString::fromLatin1(kVersion) + indent,
        QString(),
        indent + QStringLiteral(u"ウェブサイトのファイルを集めて保存するツールです。"),
        indent + QStringLiteral(u"本ソフトウェアは無保証で提供されます。"),
        indent + QStringLiteral(u"収集の際は各サイトの利用条件をお守りください。"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

void showVersion(Ctx& ctx)
{
    ctx.p.prompt.message(MsgIcon::None, MsgButtons::CancelRetryContinue, kVersionTitle, versionText());
}

} // namespace qb::tools
