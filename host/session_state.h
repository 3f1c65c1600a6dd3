/*
 * What outlives one page run: the Application's values and each visitor's
 * Session. Pages on many threads read and write them at once, so every
 * value goes in and out as a copy under the store's mutex. A session is
 * also held by one page at a time (the page takes its turn lock when it
 * first touches Session, and keeps it to its end), so that two requests of
 * one visitor run one after the other, as the classic server runs them, and
 * an object kept in a session is never used by two threads at once. The
 * Application takes no object at all: it has no such turn, and the
 * component's objects are not made to be called from two threads at once.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/value.h"

namespace host {

// Values by name (compared without case, kept in the order first stored).
class ValueStore {
public:
    bool get(const std::u16string& name, Value& out) const;
    void set(const std::u16string& name, Value value);
    void remove(const std::u16string& name);
    void removeAll();
    size_t count() const;
    // The n-th entry (0-based); false past the end.
    bool entry(size_t index, std::u16string& name, Value& value) const;
    std::vector<std::u16string> names() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::u16string, Value>> entries_;
};

struct ApplicationState {
    ValueStore contents;
    // Application.Lock: one page at a time between Lock and Unlock.
    std::mutex lockMutex;
    std::condition_variable lockFree;
    const void* lockHolder = nullptr; // the page that holds it, or null
    void lock(const void* page);
    void unlock(const void* page);
};

struct SessionState {
    std::string id;             // the cookie's value: 32 hex digits from 128 random bits
    int32_t number = 0;         // Session.SessionID
    ValueStore contents;
    std::atomic<int> timeoutMinutes{20};
    std::atomic<bool> abandoned{false};
    std::mutex turn;            // held by the page that uses the session
    std::chrono::steady_clock::time_point lastUse;
};

// The sessions of one server, in memory. Sessions idle longer than their
// timeout, and abandoned ones, end at the next sweep, with onEnd called
// for each (outside the store's lock).
class SessionStore {
public:
    using EndHandler = std::function<void(const std::shared_ptr<SessionState>&)>;
    explicit SessionStore(EndHandler onEnd = {}) : onEnd_(std::move(onEnd)) {}
    ~SessionStore();

    // The live session of a cookie value, or null.
    std::shared_ptr<SessionState> find(const std::string& id);
    // A new session with a fresh identifier.
    std::shared_ptr<SessionState> create();
    // Marks a page's use of the session finished (its idle time starts now).
    void touch(const std::shared_ptr<SessionState>& session);
    // Ends expired and abandoned sessions; returns how many ended.
    size_t sweep();
    // Ends every session (at shutdown).
    void endAll();
    size_t size() const;

private:
    EndHandler onEnd_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SessionState>> sessions_;
    int32_t nextNumber_ = 0;
};

// count random bytes from the kernel (getrandom); throws std::runtime_error
// when it has none to give.
std::string randomBytes(size_t count);

} // namespace host
