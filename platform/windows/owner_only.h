/*
 * Security attributes for files and folders that no one but their owner may
 * open, the Windows form of mode 0600 and 0700: the owner is the calling
 * thread's user (the client it impersonates, as a server's request thread
 * does, else the process's), and the access list grants that user
 * everything and no one else anything, protected from what the folder
 * around would pass on. Files made inside such a folder inherit the same
 * list.
 */
#pragma once

#include <windows.h>

#include <vector>

namespace files {

class OwnerOnlySecurity {
public:
    OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // For CreateFile and CreateDirectory; null when the user or the list
    // could not be had (the caller then makes nothing).
    SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }
    // The user's identifier; null when attributes() is.
    PSID user() const { return ready_ ? user_ : nullptr; }

private:
    std::vector<unsigned char> token_; // TOKEN_USER and the identifier it points into
    std::vector<unsigned char> list_;  // the ACL
    PSID user_ = nullptr;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

// Whether the object behind handle is owned by user.
bool ownedBy(HANDLE handle, PSID user);

} // namespace files
