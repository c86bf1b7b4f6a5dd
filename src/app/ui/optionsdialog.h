#pragma once

#include "app/house.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace qb {

// frmOption "設定": the three numeric options on spin boxes whose text cannot
// be typed into, the other-site choice, and the courtesy to the sites (the
// delay between requests to one host, robots.txt), and the minimum size of a
// stored picture (KB, width, height; typed or stepped), the proxy and the
// cookie file. Non-modal, fixed size, without
// minimise and maximise boxes; a child of the main window, so not in the task
// bar. It lives from start-up to shutdown, hidden while closed.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(House& h, QWidget* parent);

    // Shows the options in effect and brings the dialog up (or to the front).
    void showCurrent();
    // Sets the controls from the options in effect.
    void load();

    QSpinBox* spin(int i) const { return spins_[static_cast<std::size_t>(i)]; } // 0 level, 1 retry, 2 multi
    QRadioButton* ignoreButton(int i) const { return ignore_[static_cast<std::size_t>(i)]; }
    QSpinBox* delaySpin() const { return delay_; }
    QCheckBox* robotsBox() const { return robots_; }
    QCheckBox* allSizesBox() const { return allSizes_; }
    QSpinBox* minimumSpin(int i) const
    {
        return minSpins_[static_cast<std::size_t>(i)];
    } // 0 KB, 1 width, 2 height
    QLineEdit* proxyEdit() const { return proxy_; }
    QLineEdit* cookieFileEdit() const { return cookieFile_; }
    // "参照...": a cookies.txt chosen in the file dialog goes into the box.
    void browseCookieFile();

public Q_SLOTS:
    void accept() override;

private:
    House& h_;
    std::array<QSpinBox*, 3> spins_ {};
    std::array<QRadioButton*, 2> ignore_ {};
    QSpinBox* delay_ = nullptr;
    QCheckBox* robots_ = nullptr;
    QCheckBox* allSizes_ = nullptr;
    std::array<QSpinBox*, 3> minSpins_ {};
    QLineEdit* proxy_ = nullptr;
    QLineEdit* cookieFile_ = nullptr;

    QWidget* courtesyFrame();
    QWidget* picturesFrame();
    QWidget* minimumFrame();
    QWidget* networkFrame();
};

} // namespace qb
