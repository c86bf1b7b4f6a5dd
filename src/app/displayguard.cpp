/*
 * Catches the toolkit's messages while a guard lives and turns the fatal one about a platform
 * plugin into a plain reply and an exit. A Qt message handler is a bare function pointer that can
 * carry no object, so guard and handler meet in file-level state: the handler to fall back on, the
 * holding switch and the held messages. That state exists once, so guards must not overlap.
 */
#include "app/displayguard.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qb::cli {

namespace {

constexpr int kNoDisplayStatus = 2;

struct Held {
    QtMsgType type;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
bool holding = false;
std::vector<Held>& heldMessages()
{
    static std::vector<Held> held;
    return held;
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The toolkit says so when no platform plugin could reach a display.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        print(noDisplayReply());
        // Qt aborts once the handler returns from a fatal message, so the process ends here,
        // without running destructors or atexit handlers.
        std::_Exit(kNoDisplayStatus);
    }
    // Other fatal messages go out at once, since the abort that follows would lose a held text.
    if (type == QtFatalMsg || !holding) {
        if (previousHandler)
            previousHandler(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        return;
    }
    heldMessages().push_back({ type, text });
}

} // namespace

Reply noDisplayReply()
{
    return Reply { QStringLiteral(u"quillbarrow: ディスプレイが見つかりません"
                                  u"（ウィンドウを開かずに巡回するには --crawl URL を使ってください）\n"),
        false, kNoDisplayStatus };
}

bool displayMissing(const QStringList& args)
{
    // A variable that is set but empty counts as unset.
    for (const char* name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        if (!qEnvironmentVariableIsEmpty(name))
            return false;
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("-platform")) || a.startsWith(QLatin1String("--platform")))
            return false;
    return true;
}

DisplayGuard::DisplayGuard()
{
    holding = true;
    previous_ = qInstallMessageHandler(holdMessage);
    previousHandler = previous_;
}

DisplayGuard::~DisplayGuard()
{
    // The old handler goes back first, so the replay below reaches it instead of being sent into
    // holdMessage again.
    qInstallMessageHandler(previous_);
    holding = false;
    for (const Held& m : std::exchange(heldMessages(), {}))
        qt_message_output(m.type, QMessageLogContext(), m.text);
}

} // namespace qb::cli
