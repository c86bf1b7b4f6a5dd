#include "app/ui/urlbox.h"

#include <QTimer>

namespace qb {

UrlBox::UrlBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: a typed URL stays as typed.
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (closing_ && index >= 0)
            emit entryChosen(itemText(index));
    });
}

void UrlBox::hidePopup()
{
    // The list reports its choice right after it closes, within the same event.
    closing_ = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { closing_ = false; });
}

} // namespace qb
