#pragma once

#include "platform/commands.h"

#include <QStringView>

#include <optional>

// The toolbar, in one table: each button's key, image, tip, the command it
// runs (the same as its menu item's) and whether a separator follows it.
namespace qb::toolbar {

struct Button {
    QStringView key;
    QStringView image;
    QStringView tip;
    Command command;
    bool separatorAfter;
};

// In their order; separators group link file, history, crawl, store, help.
inline constexpr Button kButtons[] = {
    { u"btnOpen", u"imgOpen", u"開く", Command::FileOpen, false },
    { u"btnSave", u"imgSave", u"上書き保存", Command::FileSave, true },
    { u"btnInsert", u"imgInsert", u"URL追加", Command::ViewAdd, true },
    { u"btnRenew", u"imgRenew", u"更新", Command::ViewNew, false },
    { u"btnStop", u"imgStop", u"停止", Command::ViewStop, true },
    { u"btnFileBegin", u"imgFileBegin", u"格納開始", Command::FileBegin, true },
    { u"btnHelp", u"imgHelp", u"ﾄﾋﾟｯｸの検索", Command::HelpIndex, true },
};

// The toolbar's dispatch: the command of a button key, compared exactly;
// any other key is nothing.
std::optional<Command> commandForButton(QStringView key);

} // namespace qb::toolbar
