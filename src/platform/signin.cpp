/*
 * Decides, for each sign-in question, whether to answer from memory, put it to the user, wait or
 * give up. decide finds the entry for the question; Step::Ask leaves it open until answered stores
 * credentials or marks it declined, and the next decide for the same question acts on that.
 */
#include "platform/signin.h"

namespace qb {

SignInBook::Key SignInBook::keyOf(const SignInQuestion& q)
{
    return { q.proxy, q.host.toLower(), q.port, q.realm };
}

void SignInBook::give(const QString& host, const Credentials& c)
{
    given_[host.toLower()] = c;
}

void SignInBook::clear()
{
    given_.clear();
    entries_.clear();
}

void SignInBook::forgetRefusals()
{
    std::erase_if(
        entries_, [](const auto& kv) { return !kv.second.open && (kv.second.failed || kv.second.declined); });
}

SignInBook::Decision SignInBook::decide(const SignInQuestion& q, quint64 request, const Credentials& held)
{
    Entry& e = entries_[keyOf(q)];
    if (e.failed || e.declined)
        return {};
    // A server's question fails the entry when the same request already got the answer: request 7
    // is answered once, and its second question is refused. Request 0 cannot be told apart, so it
    // never counts here.
    if (e.answer
        && ((request != 0 && e.requests.count(request) != 0)
            || (q.proxy && !held.user.isEmpty() && held == *e.answer))) {
        // Asked again for what was just sent: the answer is wrong.
        e.failed = true;
        return {};
    }
    if (!e.answer && !q.proxy)
        if (const auto it = given_.find(q.host.toLower()); it != given_.end())
            e.answer = it->second;
    if (e.answer) {
        if (request != 0)
            e.requests.insert(request);
        return { Step::Answer, *e.answer };
    }
    if (e.open)
        return { Step::Wait, {} };
    e.open = true;
    return { Step::Ask, {} };
}

void SignInBook::answered(const SignInQuestion& q, const std::optional<Credentials>& c)
{
    Entry& e = entries_[keyOf(q)];
    e.open = false;
    if (c)
        e.answer = c;
    else
        e.declined = true;
}

bool SignInBook::isOpen(const SignInQuestion& q) const
{
    const auto it = entries_.find(keyOf(q));
    return it != entries_.end() && it->second.open;
}

} // namespace qb
