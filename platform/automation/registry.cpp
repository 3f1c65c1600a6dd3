/*
 * The registry directory's files (registry.h).
 *
 * A record names a library that creation loads into the process, so a
 * record is only as safe as whoever can write it. As ssh does for its keys,
 * the registry folder, its CLSID and ProgID folders and every record must
 * belong to us (or to the superuser) and be writable by no one else, and a
 * record must be a regular file (opened without following a link, and
 * without waiting: a FIFO there would hang creation). Anything else is
 * refused with a message that says why.
 */
#include "platform/automation/registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/automation/guid_text.h"
#include "platform/files/atomic_output.h"
#include "platform/files/descriptor.h"

namespace automation {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxRecordBytes = 64 * 1024;
constexpr size_t kMaxProgIdLength = 39;

using Fields = std::map<std::string, std::string>;

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

fs::path classFile(const fs::path& directory, const CLSID& clsid) { return directory / "CLSID" / guidText(clsid); }
fs::path progIdFile(const fs::path& directory, std::string_view progId) { return directory / "ProgID" / lowerCase(progId); }

using files::Descriptor;

// Empty when info may be trusted: ours or the superuser's, and writable by
// neither group nor others. Else why not.
std::string distrust(const struct stat& info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return "owned by another user";
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return "writable by group or others";
    return {};
}

// Opens name (relative to the folder at) as a trusted folder; a link is
// followed only for the registry folder itself, which the setting names.
// -1 with errno ENOENT when it is not there; -1 with a reason in why when
// it is refused.
int openTrustedFolder(int at, const std::string& name, bool followLink, std::string& why)
{
    int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    int fd = ::openat(at, name.c_str(), flags);
    if (fd < 0) {
        if (errno != ENOENT) why = errno == ENOTDIR || errno == ELOOP ? "not a folder" : std::strerror(errno);
        return -1;
    }
    struct stat info;
    why = ::fstat(fd, &info) == 0 ? distrust(info) : std::strerror(errno);
    if (why.empty()) return fd;
    ::close(fd);
    return -1;
}

enum class Record { read, absent, refused };


// Makes folder (mode 0755, whatever the umask gives group and others) if it
// is not there, and checks that it may be trusted, as readers will.
bool trustedFolder(const fs::path& folder, bool followLink, std::string& error)
{
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    Descriptor fd(openTrustedFolder(AT_FDCWD, folder.string(), followLink, why));
    if (fd.get() >= 0) return true;
    error = folder.string() + " refused: " + (why.empty() ? std::string(std::strerror(ENOENT)) : why);
    return false;
}

// Writes file (registry / folder / name) whole: a temporary beside it,
// synced, renamed over (platform/files/atomic_output.h), and the rename
// itself made durable.
bool writeAtomically(const fs::path& file, const std::string& text, std::string& error)
{
    fs::path folder = file.parent_path();
    fs::path registry = folder.parent_path();
    std::error_code ec;
    fs::create_directories(registry.parent_path(), ec);
    if (!trustedFolder(registry, true, error) || !trustedFolder(folder, false, error)) return false;
    files::AtomicOutput output;
    int err = output.open(file.string());
    if (!err) err = files::writeAll(output.descriptor(), text.data(), text.size());
    if (!err) err = output.publish(0644);
    if (err) {
        error = "cannot write " + file.string() + ": " + std::strerror(err);
        return false;
    }
    Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0) ::fsync(folderFd.get());
    return true;
}

// Reads directory/folder/leaf if every part of it may be trusted; why says
// what was refused.
Record readFields(const fs::path& directory, const char* folder, const std::string& leaf, Fields& fields,
                  std::string& why)
{
    auto refused = [&](const fs::path& what, const std::string& reason) {
        why = what.string() + " refused: " + reason;
        return Record::refused;
    };
    std::string reason;
    Descriptor top(openTrustedFolder(AT_FDCWD, directory.string(), true, reason));
    if (top.get() < 0) return reason.empty() ? Record::absent : refused(directory, reason);
    Descriptor inner(openTrustedFolder(top.get(), folder, false, reason));
    if (inner.get() < 0) return reason.empty() ? Record::absent : refused(directory / folder, reason);
    fs::path file = directory / folder / leaf;
    Descriptor fd(::openat(inner.get(), leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Record::absent;
        return refused(file, errno == ELOOP ? "a symbolic link" : std::strerror(errno));
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) return refused(file, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return refused(file, "not a regular file");
    reason = distrust(info);
    if (!reason.empty()) return refused(file, reason);

    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxRecordBytes) return refused(file, "larger than a record can be");
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        fields[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return Record::read;
}

bool isSafeValue(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

} // namespace

bool registryDirectory(fs::path& directory, std::string& error)
{
    const char* setting = std::getenv("KANVO_REGISTRY");
    if (setting && *setting) {
        directory = setting;
        return true;
    }
    // As the XDG base directories have it, a relative XDG_DATA_HOME is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') {
        directory = fs::path(dataHome) / "kanvo" / "registry";
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        directory = fs::path(home) / ".local" / "share" / "kanvo" / "registry";
        return true;
    }
    error = "no registry directory: set KANVO_REGISTRY, XDG_DATA_HOME or HOME";
    return false;
}

bool isValidProgId(std::string_view progId)
{
    if (progId.empty() || progId.size() > kMaxProgIdLength) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(progId.front())) return false;
    for (char c : progId)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
    return true;
}

HRESULT registerClass(const ClassRecord& record, std::string& error)
{
    if (!isValidProgId(record.progId)) {
        error = "invalid programmatic name '" + record.progId + "'";
        return E_INVALIDARG;
    }
    if (!isSafeValue(record.libraryPath.string()) || !isSafeValue(record.threadingModel) ||
        !isSafeValue(record.typeLibVersion)) {
        error = "registration values must not contain line breaks";
        return E_INVALIDARG;
    }
    fs::path directory;
    if (!registryDirectory(directory, error)) return SELFREG_E_CLASS;
    std::string clsidText = guidText(record.clsid);
    std::string classText = "# In-process class registration\n"
                            "CLSID=" + clsidText + "\n"
                            "ProgID=" + record.progId + "\n"
                            "InprocServer32=" + record.libraryPath.string() + "\n"
                            "ThreadingModel=" + record.threadingModel + "\n"
                            "TypeLib=" + guidText(record.typeLib) + "\n"
                            "TypeLibVersion=" + record.typeLibVersion + "\n"
                            "Interface=" + guidText(record.interfaceId) + "\n";
    std::string progIdText = "# Programmatic name of an in-process class\n"
                             "ProgID=" + record.progId + "\n"
                             "CLSID=" + clsidText + "\n";
    // The class first: a name never points at a class that is not there.
    if (!writeAtomically(classFile(directory, record.clsid), classText, error)) return SELFREG_E_CLASS;
    if (!writeAtomically(progIdFile(directory, record.progId), progIdText, error)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT unregisterClass(const ClassRecord& record, std::string& error)
{
    const CLSID& clsid = record.clsid;
    std::string_view progId = record.progId;
    fs::path directory;
    if (!registryDirectory(directory, error)) return SELFREG_E_CLASS;
    std::error_code ec;
    if (isValidProgId(progId)) {
        fs::path nameFile = progIdFile(directory, progId);
        Fields fields;
        std::string why;
        if (readFields(directory, "ProgID", lowerCase(progId), fields, why) == Record::read) {
            auto named = parseGuid(fields["CLSID"]);
            if (named && *named == clsid && !fs::remove(nameFile, ec) && ec) {
                error = "cannot remove " + nameFile.string() + ": " + ec.message();
                return SELFREG_E_CLASS;
            }
        }
    }
    fs::path file = classFile(directory, clsid);
    if (!fs::remove(file, ec) && ec) {
        error = "cannot remove " + file.string() + ": " + ec.message();
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT findClass(const CLSID& clsid, ClassRecord& record, std::string& error)
{
    fs::path directory;
    if (!registryDirectory(directory, error)) return REGDB_E_CLASSNOTREG;
    fs::path file = classFile(directory, clsid);
    Fields fields;
    std::string why;
    Record found = readFields(directory, "CLSID", guidText(clsid), fields, why);
    if (found != Record::read) {
        error = found == Record::refused ? why : "class " + guidText(clsid) + " is not registered in " + directory.string();
        return REGDB_E_CLASSNOTREG;
    }
    record = ClassRecord{};
    record.clsid = clsid;
    record.progId = fields["ProgID"];
    record.libraryPath = fields["InprocServer32"];
    record.threadingModel = fields["ThreadingModel"];
    record.typeLibVersion = fields["TypeLibVersion"];
    if (auto g = parseGuid(fields["TypeLib"])) record.typeLib = *g;
    if (auto g = parseGuid(fields["Interface"])) record.interfaceId = *g;
    if (record.libraryPath.empty()) {
        error = "registration of " + guidText(clsid) + " names no library (" + file.string() + ")";
        return REGDB_E_CLASSNOTREG;
    }
    return S_OK;
}

HRESULT findProgId(std::string_view progId, CLSID& clsid, std::string& error)
{
    if (!isValidProgId(progId)) {
        error = "invalid programmatic name '" + std::string(progId) + "'";
        return CO_E_CLASSSTRING;
    }
    fs::path directory;
    if (!registryDirectory(directory, error)) return CO_E_CLASSSTRING;
    Fields fields;
    std::string why;
    Record found = readFields(directory, "ProgID", lowerCase(progId), fields, why);
    auto named = found == Record::read ? parseGuid(fields["CLSID"]) : std::nullopt;
    if (!named) {
        error = found == Record::refused ? why : "'" + std::string(progId) + "' is not registered in " + directory.string();
        return CO_E_CLASSSTRING;
    }
    clsid = *named;
    return S_OK;
}

} // namespace automation
