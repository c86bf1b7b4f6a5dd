#pragma once

#include <QString>

#include <functional>

namespace qb {

// A page node's image: where its page stands.
enum class NodeIcon {
    OpenFetching, // "OpenR": open, its page being fetched
    OpenScanned, // "OpenG": open, its page fetched and scanned
    Fetching, // "CloseR": closed while its page was being fetched
    Scanned, // "CloseG": fetched and scanned
    Found, // "CloseY": linked, not yet fetched
    Failed, // "CloseP": not found, failed or stopped
};

// The page tree. Nodes are numbered from 1 in the order they were added; an
// index with no node is ignored by every setter.
class TreeView {
public:
    virtual ~TreeView() = default;
    virtual void clear() = 0;
    // parent 0 adds a top-level node. Returns the new node's index.
    virtual int addNode(int parent, const QString& text, NodeIcon image) = 0;
    virtual int nodeCount() const = 0;
    virtual void setNodeText(int node, const QString& text) = 0;
    virtual void setImage(int node, NodeIcon image) = 0;
    // A node that is not there reads as Found.
    virtual NodeIcon image(int node) const = 0;
    virtual void setExpanded(int node, bool expanded) = 0;
    virtual void setCheckBoxes(bool shown) = 0;
    virtual void setEnabled(bool enabled) = 0;

    std::function<void(int node)> onNodeClick;
    std::function<void(int node)> onNodeCheck;
    std::function<void(int button)> onMouseDown; // a code of platform/mouse.h
    std::function<void()> onMenuKey; // the context-menu key or Shift+F10
};

} // namespace qb
