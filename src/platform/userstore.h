#pragma once

#include <QString>

namespace qb {

// Named values per user, under application "Quillbarrow", section "Settings".
class UserStore {
public:
    virtual ~UserStore() = default;
    virtual QString value(const QString& name, const QString& fallback) const = 0;
    virtual void setValue(const QString& name, const QString& value) = 0;
};

} // namespace qb
