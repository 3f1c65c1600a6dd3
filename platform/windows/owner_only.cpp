/*
 * OwnerOnlySecurity (owner_only.h).
 */
#include "platform/windows/owner_only.h"

#include <aclapi.h>

namespace files {

namespace {

// The calling thread's token: the impersonated client's, else the process's.
HANDLE callerToken()
{
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return token;
    return nullptr;
}

} // namespace

OwnerOnlySecurity::OwnerOnlySecurity()
{
    HANDLE token = callerToken();
    if (!token) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    token_.resize(size);
    bool known = size > 0 && GetTokenInformation(token, TokenUser, token_.data(), size, &size);
    CloseHandle(token);
    if (!known) return;
    user_ = reinterpret_cast<TOKEN_USER*>(token_.data())->User.Sid;
    if (!IsValidSid(user_)) return;

    list_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(user_));
    auto* list = reinterpret_cast<ACL*>(list_.data());
    // Inherited by what is made inside, files and folders alike.
    if (!InitializeAcl(list, DWORD(list_.size()), ACL_REVISION) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                               user_))
        return;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, user_, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    ready_ = true;
}

bool ownedBy(HANDLE handle, PSID user)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR held = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &held) != ERROR_SUCCESS)
        return false;
    bool same = owner && user && EqualSid(owner, user);
    LocalFree(held);
    return same;
}

} // namespace files
