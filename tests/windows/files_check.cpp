// files_check OUTDIR: the Windows adapters of the save's file helpers. The
// private folder is made with an access list of its owner alone, held so
// that no one renames or removes it meanwhile, holds files made exclusively,
// and goes with everything in it; a new file (the error log) is made
// exclusively with the same list; the code page and the file-name encoding
// are the system's. One line per failed check; the exit status is the
// number of failures.
#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_names.h"
#include "platform/files/private_folder.h"
#include "platform/windows/owner_only.h"
#include "tests/windows/check.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Owned by the caller, and no entry of its access list lets anyone in but
// the caller and the system itself. (The list is made protected with the
// caller's entry alone; Wine keeps no list of its own on a Unix file system
// and shows one made from the file's mode, the system's entry included.)
bool ownerOnly(const std::string& path)
{
    files::OwnerOnlySecurity security;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR held = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &list, nullptr, &held) != ERROR_SUCCESS)
        return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    bool holds = owner && security.user() && EqualSid(owner, security.user()) && list && list->AceCount >= 1;
    for (DWORD i = 0; holds && i < list->AceCount; ++i) {
        void* entry = nullptr;
        holds = GetAce(list, i, &entry);
        if (!holds || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto sid = reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart);
        holds = EqualSid(sid, security.user()) || (system && EqualSid(sid, system));
    }
    FreeSid(system);
    LocalFree(held);
    return holds;
}

void privateFolder(const std::string& folder)
{
    files::PrivateFolder made;
    check(made.create(folder + "picture.jpg") == 0, "a private folder beside the target");
    const std::string path = made.path();
    check(path.rfind(folder + ".kanvo-", 0) == 0 && path.size() == folder.size() + 13,
          "named .kanvo- and six letters, in the target's folder");
    check(ownerOnly(path), "the folder's access list: its owner alone");

    int fd = -1;
    check(made.createFile("1234.bmp", &fd) == 0 && fd >= 0, "a file made inside");
    {
        files::Descriptor file(fd);
        check(files::writeAll(file.get(), "BM\n\r\n", 5) == 0 && file.close(), "written through its descriptor");
    }
    std::FILE* back = std::fopen(made.pathOf("1234.bmp").c_str(), "rb");
    char bytes[8] = {};
    size_t read = back ? std::fread(bytes, 1, sizeof bytes, back) : 0;
    if (back) std::fclose(back);
    check(read == 5 && std::string(bytes, 5) == "BM\n\r\n", "binary: the bytes come back as written, by pathOf");
    check(ownerOnly(made.pathOf("1234.bmp")), "the file's access list: its owner alone");
    int again = -1;
    check(made.createFile("1234.bmp", &again) == EEXIST, "a taken name is refused, not opened");

    // Held without sharing deletion: neither renamed nor removed meanwhile.
    check(!MoveFileA(path.c_str(), (folder + "moved").c_str()) && exists(path), "the folder cannot be renamed");
    check(!RemoveDirectoryA(path.c_str()) && exists(path), "the folder cannot be removed");

    check(made.removeFile("1234.bmp") == 0 && !exists(made.pathOf("1234.bmp")), "removeFile");
    check(made.removeFile("1234.bmp") == ENOENT, "removing it again: ENOENT");
    made.createFile("5678.bmp", &fd);
    files::Descriptor left(fd);
    left.close();
    made.remove();
    check(!exists(path) && made.path().empty(), "the folder goes with what is left in it");

    files::PrivateFolder nowhere;
    check(nowhere.create(folder + "no such folder/picture.jpg") == ENOENT, "a missing folder: ENOENT");
}

void newFile(const std::string& folder)
{
    const std::string path = folder + "a1.err";
    int fd = -1;
    check(files::createNewFile(path.c_str(), &fd) == 0 && fd >= 0, "a new file");
    files::Descriptor(fd).close();
    check(ownerOnly(path), "a new file's access list: its owner alone");
    check(files::createNewFile(path.c_str(), &fd) == EEXIST && fd < 0, "an existing name is refused");
    DeleteFileA(path.c_str());
    check(files::createNewFile((folder + "no such folder/a2.err").c_str(), &fd) == ENOENT, "a missing folder");
}

void names()
{
    check(files::asFolder("C:\\logs") == "C:\\logs\\" && files::asFolder("C:/logs/") == "C:/logs/" &&
              files::asFolder("C:\\logs\\") == "C:\\logs\\" && files::asFolder("").empty(),
          "asFolder: a separator added unless one ends the name");
    const std::string temporary = files::temporaryFolder();
    check(!temporary.empty() && temporary.back() == '\\' && exists(temporary), "the system's temporary folder");
    check(files::processId() == GetCurrentProcessId(), "the process id");
    // Wine's and an English Windows's code page: 1252.
    if (GetACP() == 1252) {
        check(codepage::toAnsi(u"caf\u00e9 \u20ac\u4e2d") == "caf\xe9 \x80?",
              "text in the code page, '?' for the rest");
        check(codepage::fromAnsi("caf\xe9 \x80\x81") == u"caf\u00e9 \u20ac\u0081", "and back");
        check(codepage::toFileName(u"caf\u00e9.png") == "caf\xe9.png", "file names in the code page");
    }
    check(codepage::toAnsi(u"").empty() && codepage::fromAnsi("").empty(), "the empty text");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = files::asFolder(argc > 1 ? argv[1] : ".");
    privateFolder(folder);
    newFile(folder);
    names();
    return reportChecks("files_check");
}
