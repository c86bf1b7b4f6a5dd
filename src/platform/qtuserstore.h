#pragma once

#include "platform/userstore.h"

#include <QSettings>

namespace qb {

// The per-user store on QSettings: organisation and application
// "Quillbarrow", every value in the group "Settings".
class QtUserStore : public UserStore {
public:
    QtUserStore();
    // An INI file of its own, for tests.
    explicit QtUserStore(const QString& iniPath);

    QString value(const QString& name, const QString& fallback) const override;
    void setValue(const QString& name, const QString& value) override;

private:
    mutable QSettings settings_;
};

} // namespace qb
