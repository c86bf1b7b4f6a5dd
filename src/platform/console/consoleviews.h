#pragma once

#include "platform/commands.h"
#include "platform/filelist.h"
#include "platform/statusbar.h"
#include "platform/treeview.h"

#include <array>
#include <set>
#include <vector>

// The window's views for a run without a window: they keep what the program
// reads back (node images, panel texts, enabled commands) and show nothing.
// What a run prints it learns from the program's hooks, not from these.
namespace qb {

class ConsoleTree : public TreeView {
public:
    void clear() override { nodes_.clear(); }
    int addNode(int parent, const QString& text, NodeIcon image) override;
    int nodeCount() const override { return static_cast<int>(nodes_.size()); }
    void setNodeText(int node, const QString& text) override;
    void setImage(int node, NodeIcon image) override;
    NodeIcon image(int node) const override;
    void setExpanded(int, bool) override { }
    void setCheckBoxes(bool) override { }
    void setEnabled(bool) override { }

private:
    struct Node {
        QString text;
        NodeIcon image;
    };
    bool has(int node) const { return node >= 1 && node <= nodeCount(); }
    std::vector<Node> nodes_;
};

// The rows are the program's own data (base/listrows.h); nothing to keep.
class ConsoleList : public FileList {
public:
    void clear() override { }
    void addRow(RowId, const QString&, RowIcon, const QString&) override { }
    void setRowIcon(RowId, RowIcon) override { }
    void setCheckBoxes(bool) override { }
    void sortBy(int, bool) override { }
    void setSorted(bool) override { }
};

class ConsoleStatus : public StatusBar {
public:
    void setText(int panel, const QString& text) override;
    QString text(int panel) const override;
    void setPanelVisible(int, bool) override { }

private:
    std::array<QString, 5> texts_;
};

class ConsoleCommands : public Commands {
public:
    void setEnabled(Command c, bool on) override;
    bool isEnabled(Command c) const override { return disabled_.count(c) == 0; }

private:
    std::set<Command> disabled_;
};

} // namespace qb
