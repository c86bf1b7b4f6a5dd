#pragma once

#include <QComboBox>

namespace qb {

// The editable URL box. entryChosen comes only when the user picks an entry
// from the drop-down list (the entry already shown included), never from
// Return in the edit field, the mouse wheel, the arrow keys or a loss of focus,
// which QComboBox reports as activations too.
class UrlBox : public QComboBox {
    Q_OBJECT
public:
    explicit UrlBox(QWidget* parent = nullptr);

    void hidePopup() override;

signals:
    void entryChosen(const QString& text);

private:
    bool closing_ = false; // the list is closing; an activation now is a choice from it
};

} // namespace qb
