#pragma once

namespace qb {

// Commands come as a menu item and (for some) a toolbar button with the same
// effect; enabling treats both.
enum class Command {
    FileOpen, // mnuFileOpen + btnOpen
    FileSave, // mnuFileSave + btnSave
    FileAdd, // mnuFileAdd (save as)
    FileFolder, // mnuFileFolder
    FileBegin, // mnuFileBegin + btnFileBegin
    FileClose, // mnuFileClose
    ViewNew, // mnuViewNew + btnRenew
    ViewStop, // mnuViewStop + btnStop
    ViewAdd, // mnuViewAdd + btnInsert
    ViewDelete, // mnuViewDelete
    ToolOption, // mnuToolOption
    ToolRenban, // mnuToolRenban
    HelpIndex, // mnuHelpIndex + btnHelp
    HelpVersion // mnuHelpVersion
};

class Commands {
public:
    virtual ~Commands() = default;
    virtual void setEnabled(Command c, bool on) = 0;
    virtual bool isEnabled(Command c) const = 0;
};

} // namespace qb
