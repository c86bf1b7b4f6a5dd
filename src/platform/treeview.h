#pragma once

#include <QString>

#include <functional>

namespace qb {

// The page tree. Nodes are numbered from 1 in the order they were added; an
// index with no node is ignored by every setter.
class TreeView {
public:
    virtual ~TreeView() = default;
    virtual void clear() = 0;
    // parent 0 adds a top-level node. Returns the new node's index.
    virtual int addNode(int parent, const QString& text, const QString& imageKey) = 0;
    virtual int nodeCount() const = 0;
    virtual void setNodeText(int node, const QString& text) = 0;
    virtual void setImage(int node, const QString& imageKey) = 0;
    virtual QString image(int node) const = 0;
    virtual void setExpanded(int node, bool expanded) = 0;
    virtual void setCheckBoxes(bool shown) = 0;
    virtual void setEnabled(bool enabled) = 0;

    std::function<void(int node)> onNodeClick;
    std::function<void(int node)> onNodeCheck;
    std::function<void(int button)> onMouseDown; // a code of platform/mouse.h
    std::function<void()> onMenuKey; // the context-menu key or Shift+F10
};

} // namespace qb
