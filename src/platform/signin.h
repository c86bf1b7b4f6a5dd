#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

// Sign-in to a server (HTTP authentication: Basic, Digest) or to a proxy.
namespace qb {

struct Credentials {
    QString user;
    QString password;
    bool operator==(const Credentials&) const = default;
};

// Who asks: a server's host and port (or a proxy's) and the realm it names.
struct SignInQuestion {
    bool proxy = false;
    QString host;
    int port = 0;
    QString realm;
};

// Asks the user for a user name and a password. done gets the answer, or
// nullopt when the user declined; it may be called before ask returns.
class CredentialsPrompt {
public:
    virtual ~CredentialsPrompt() = default;
    virtual void ask(const SignInQuestion& q, std::function<void(std::optional<Credentials>)> done) = 0;
};

// What is known of each host and realm within a run: the answer given, or
// that none is to be had. A question is put to the user once per host, port
// and realm; an answer the server refuses is not given again, so the request
// fails with the server's own refusal instead of asking in a loop.
class SignInBook {
public:
    enum class Step {
        Answer, // fill in credentials
        Refuse, // leave the request to fail
        Ask, // put the question (then answered())
        Wait, // the question is open: wait for answered()
    };
    struct Decision {
        Step step = Step::Refuse;
        Credentials credentials;
    };

    // Credentials for every realm of host (any port), given before the run.
    void give(const QString& host, const Credentials& c);
    // Forgets everything, what was given too.
    void clear();
    // Forgets the answers refused or declined, so that the next crawl asks
    // again; the answers that worked are kept.
    void forgetRefusals();

    // request: a number of the request asking (0: unknown; a proxy's question
    // names none), given the answer once; held: what a proxy's question says
    // was sent last, which the proxy refused when it is the answer.
    Decision decide(const SignInQuestion& q, quint64 request, const Credentials& held = {});
    // The user's answer to a question decide said to ask (nullopt: declined).
    void answered(const SignInQuestion& q, const std::optional<Credentials>& c);
    bool isOpen(const SignInQuestion& q) const;

private:
    using Key = std::tuple<bool, QString, int, QString>;
    struct Entry {
        std::optional<Credentials> answer;
        bool declined = false;
        bool failed = false;
        bool open = false;
        std::set<quint64> requests; // those that were given the answer
    };
    static Key keyOf(const SignInQuestion& q);

    std::map<QString, Credentials> given_;
    std::map<Key, Entry> entries_;
};

} // namespace qb
