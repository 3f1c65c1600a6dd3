/*
 * The registry directory's files (registry.h).
 */
#include "platform/automation/registry.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "platform/automation/guid_text.h"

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

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Write to a temporary file in the same directory, flush, rename over.
bool writeAtomically(const fs::path& file, const std::string& text, std::string& error)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Unique enough for O_EXCL to settle the rest: the process, a counter
    // and the clock.
    static std::atomic<unsigned> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path temporary = file;
    temporary += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." + std::to_string(now);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        if (written) savedErrno = errno;
        error = "cannot write " + file.string() + ": " + std::strerror(savedErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dirFd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool readFields(const fs::path& file, Fields& fields)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxRecordBytes) break;
    }
    ::close(fd);
    if (text.size() > kMaxRecordBytes) return false;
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
    return true;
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
    if (!isSafeValue(record.libraryPath) || !isSafeValue(record.threadingModel) ||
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
                            "InprocServer32=" + record.libraryPath + "\n"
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

HRESULT unregisterClass(const CLSID& clsid, std::string_view progId, std::string& error)
{
    fs::path directory;
    if (!registryDirectory(directory, error)) return SELFREG_E_CLASS;
    std::error_code ec;
    if (isValidProgId(progId)) {
        fs::path nameFile = progIdFile(directory, progId);
        Fields fields;
        if (readFields(nameFile, fields)) {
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
    if (!readFields(file, fields)) {
        error = "class " + guidText(clsid) + " is not registered in " + directory.string();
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
    auto named = readFields(progIdFile(directory, progId), fields) ? parseGuid(fields["CLSID"]) : std::nullopt;
    if (!named) {
        error = "'" + std::string(progId) + "' is not registered in " + directory.string();
        return CO_E_CLASSSTRING;
    }
    clsid = *named;
    return S_OK;
}

} // namespace automation
