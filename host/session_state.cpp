// Application and Session values, and the store of sessions.
#include "host/session_state.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace host {

bool ValueStore::get(const std::u16string& name, Value& out) const
{
    std::u16string key = foldCase(name);
    std::lock_guard lock(mutex_);
    for (const auto& [stored, value] : entries_) {
        if (foldCase(stored) == key) {
            out = value;
            return true;
        }
    }
    return false;
}

void ValueStore::set(const std::u16string& name, Value value)
{
    std::u16string key = foldCase(name);
    std::lock_guard lock(mutex_);
    for (auto& [stored, old] : entries_) {
        if (foldCase(stored) == key) {
            std::swap(old, value); // the old value is released outside the loop, under the lock still
            return;
        }
    }
    entries_.emplace_back(name, std::move(value));
}

void ValueStore::remove(const std::u16string& name)
{
    std::u16string key = foldCase(name);
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (foldCase(it->first) == key) {
            entries_.erase(it);
            return;
        }
    }
}

void ValueStore::removeAll()
{
    std::vector<std::pair<std::u16string, Value>> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(entries_);
    }
}

size_t ValueStore::count() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool ValueStore::entry(size_t index, std::u16string& name, Value& value) const
{
    std::lock_guard lock(mutex_);
    if (index >= entries_.size()) return false;
    name = entries_[index].first;
    value = entries_[index].second;
    return true;
}

std::vector<std::u16string> ValueStore::names() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> out;
    for (const auto& entry : entries_) out.push_back(entry.first);
    return out;
}

void ApplicationState::lock(const void* page)
{
    std::unique_lock guard(lockMutex);
    if (lockHolder == page) return;
    lockFree.wait(guard, [&] { return lockHolder == nullptr; });
    lockHolder = page;
}

void ApplicationState::unlock(const void* page)
{
    std::lock_guard guard(lockMutex);
    if (lockHolder != page) return;
    lockHolder = nullptr;
    lockFree.notify_one();
}

std::string randomBytes(size_t count)
{
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        ssize_t got = getrandom(out.data() + done, count - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("the kernel gives no random bytes");
        done += size_t(got);
    }
    return out;
}

SessionStore::~SessionStore() = default;

std::shared_ptr<SessionState> SessionStore::find(const std::string& id)
{
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second->abandoned) return nullptr;
    auto idle = std::chrono::steady_clock::now() - it->second->lastUse;
    if (idle > std::chrono::minutes(it->second->timeoutMinutes.load())) return nullptr;
    return it->second;
}

std::shared_ptr<SessionState> SessionStore::create()
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string bytes = randomBytes(16);
    auto session = std::make_shared<SessionState>();
    for (unsigned char c : bytes) {
        session->id += kHex[c >> 4];
        session->id += kHex[c & 15];
    }
    session->lastUse = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    session->number = ++nextNumber_;
    sessions_[session->id] = session;
    return session;
}

void SessionStore::touch(const std::shared_ptr<SessionState>& session)
{
    std::lock_guard lock(mutex_);
    session->lastUse = std::chrono::steady_clock::now();
}

size_t SessionStore::sweep()
{
    std::vector<std::shared_ptr<SessionState>> ended;
    {
        std::lock_guard lock(mutex_);
        auto now = std::chrono::steady_clock::now();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            const SessionState& s = *it->second;
            if (s.abandoned || now - s.lastUse > std::chrono::minutes(s.timeoutMinutes.load())) {
                ended.push_back(it->second);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& session : ended) {
        // A page still using it (an abandoned session ends after its page) is waited for.
        std::lock_guard turn(session->turn);
        if (onEnd_) onEnd_(session);
        session->contents.removeAll();
    }
    return ended.size();
}

void SessionStore::endAll()
{
    std::vector<std::shared_ptr<SessionState>> ended;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, session] : sessions_) ended.push_back(session);
        sessions_.clear();
    }
    for (const auto& session : ended) {
        std::lock_guard turn(session->turn);
        if (onEnd_) onEnd_(session);
        session->contents.removeAll();
    }
}

size_t SessionStore::size() const
{
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

} // namespace host
