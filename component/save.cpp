/*
 * kanvSaveImage: the kind of file follows from the end of the name: "jpg"
 * or "jpeg" (any case) a JPEG, "png" a PNG, anything else a GIF. For JPEG
 * and GIF the surface goes to a temporary 24-bit BMP file beside the
 * output file, the converter (at the object's kanvJpegQuality; at the
 * default 75 through convertJPEG exactly as always, otherwise through
 * convertJPEGQuality) or the GIF writer turns it into the output file, and
 * the temporary file is deleted. A PNG is written from the surface straight
 * into its file, published whole or not at all (save_png.h).
 *
 * File names cross to the converter and the GIF writer as 8-bit text in the
 * system's file-name encoding (bstr_text.h), the form kanvLoadImage opens too.
 *
 * Others may be able to write the output's folder (a shared upload folder),
 * so nothing is opened there by a name they could swap:
 * - a name that exists and is not a regular file (a folder, a FIFO, a
 *   device) is refused before anything is made; a link there is replaced by
 *   the converter, never followed (platform/files/atomic_output.h);
 * - the temporary BMP file, digits + ".bmp", lives in a private folder made
 *   for the save beside the output (0700, so on its file system), created
 *   exclusively and readable by its owner only; the converters get a name
 *   that reaches it through the folder's descriptor, and the folder goes
 *   with everything in it on every path (platform/files/private_folder.h);
 * - the converters publish the output whole or not at all.
 *
 * A failure from the name's extension to the deletion is not the caller's:
 * it goes to a two-line error log (the error's number, then the last
 * library error) in KANVO_ERROR_DIR (else the temporary folder: TMPDIR,
 * else /tmp; on Windows the system's), read at each save. The log is a new
 * file, created exclusively (never an existing file, a link or a FIFO; a
 * taken name makes us draw again), readable by its owner only. Only a log
 * that cannot be written fails the method. The platform has no beep, so a
 * failure makes no sound.
 */
#include <cerrno>
#include <cstdlib>
#include <string>

#include "component/bstr_text.h"
#include "component/kanvo_state.h"
#include "component/method_guard.h"
#include "component/return_path.h"
#include "component/save_errors.h"
#include "component/save_png.h"
#include "platform/files/atomic_output.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_names.h"
#include "platform/files/private_folder.h"
#include "platform/picture/picture_file.h"

using namespace binding;

namespace kanvo {

int32_t saveErrorOf(int error)
{
    if (files::meansDiskFull(error)) return kSaveDiskFull;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kSavePathNotFound;
    case ENOMEM:
        return kSaveOutOfMemory;
    case ENAMETOOLONG:
        return kSaveBadFileName;
    default:
        return kSavePathFileAccess;
    }
}

} // namespace kanvo

namespace {

using namespace kanvo;

constexpr int kNameDraws = 64;
// What convertJPEG and BMPTOGIF return when the output is written.
constexpr int32_t kJpegWritten = 243;
constexpr int32_t kGifWritten = 1;

using files::Descriptor;

// The BSTRs handed to the GIF writer, freed whatever it left in them.
class ByteBstr {
public:
    explicit ByteBstr(const std::string& bytes)
        : text_(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size())))
    {
        if (!text_) throw std::bad_alloc();
    }
    ByteBstr(const ByteBstr&) = delete;
    ByteBstr& operator=(const ByteBstr&) = delete;
    ~ByteBstr() { SysFreeString(text_); }
    BSTR* address() { return &text_; }
    // The 8-bit text it holds now, up to its first NUL.
    std::string bytes() const
    {
        if (!text_) return {};
        std::string held(reinterpret_cast<const char*>(text_), SysStringByteLen(text_));
        return held.substr(0, held.find('\0'));
    }

private:
    BSTR text_;
};

enum class SaveFormat { jpeg, png, gif };

// Whether name ends in suffix (upper-case ASCII), in any case.
bool endsWithUpper(std::u16string_view name, std::u16string_view suffix)
{
    if (name.size() < suffix.size()) return false;
    std::u16string_view end = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char16_t c = end[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Only the end of the name counts, as it always has for "jpg": no dot is
// needed.
SaveFormat formatOf(std::u16string_view name)
{
    if (endsWithUpper(name, u"JPG") || endsWithUpper(name, u"JPEG")) return SaveFormat::jpeg;
    if (endsWithUpper(name, u"PNG")) return SaveFormat::png;
    return SaveFormat::gif;
}

// Writes the picture into the temporary file, which the private folder
// takes away whatever happens.
bool writeTemporary(int fdNumber, const Picture& picture, int32_t* error)
{
    Descriptor fd(fdNumber);
    SurfacePixels surface{};
    if (!picture.pixels(&surface)) {
        *error = kSaveInvalidPicture;
        return false;
    }
    errno = 0;
    bool written = picture::writeBmp24(fd.get(), surface.width, surface.height, surface.pixels, surface.strideBytes);
    if (written) written = fd.close();
    if (!written) *error = saveErrorOf(errno);
    return written;
}

// The save error for a conversion that reported failure, from the errno the
// converter left: a converter that gives no reason, or says its input
// cannot be converted (a JPEG is at most 65,500 pixels a side), could not
// take the picture.
int32_t conversionError()
{
    int reason = loader::lastLibraryErrno();
    return reason == 0 || reason == EINVAL ? kSaveInvalidPicture : saveErrorOf(reason);
}

// The call into the converter or the GIF writer: 0, or the number of the
// error it reported. The output name may come back changed; the temporary's
// name may too, but only the file we made is ever deleted. A page that never
// set the quality gets convertJPEG, as always.
int32_t convert(SaveFormat format, int32_t quality, const std::string& temporary, std::string* output)
{
    bool converted;
    if (format == SaveFormat::jpeg) {
        std::string temporaryText = temporary;
        std::string outputText = *output;
        int32_t result = quality == ctlKanvo::State::kDefaultJpegQuality
                             ? callEntry(kanvjpeg::convertJPEG, temporaryText.data(), outputText.data())
                             : callEntry(kanvjpeg::convertJPEGQuality, temporaryText.data(), outputText.data(),
                                         quality);
        converted = result == kJpegWritten;
        *output = outputText.c_str();
    } else {
        ByteBstr temporaryText(temporary);
        ByteBstr outputText(*output);
        converted = callEntry(gifwrite::BMPTOGIF, temporaryText.address(), outputText.address()) == kGifWritten;
        *output = outputText.bytes();
    }
    return converted ? 0 : conversionError();
}

// Steps from the extension to the deletion. Returns 0, or the number of the
// error that stopped the save.
int32_t saveSteps(ctlKanvo::State& s, BSTR* imageName)
{
    try {
        std::u16string_view name = viewOf(*imageName);
        SaveFormat format = formatOf(name);
        s.names.reseedFromClock();
        PictureRef picture = s.loadedPicture;
        if (!picture) return kSaveNoPicture;
        // A NUL would cut the names short and make, convert and delete
        // other files than the ones named.
        if (name.find(u'\0') != std::u16string_view::npos) return kSaveBadFileName;
        // The converters take file names as the system spells them,
        // the same form kanvLoadImage opens.
        std::string output = toFileName(name);
        if (format == SaveFormat::png) return savePng(*picture, output);
        if (int refused = files::checkReplaceable(output.c_str())) return saveErrorOf(refused);
        files::PrivateFolder folder;
        if (int failed = folder.create(output)) return failed == EEXIST ? kSaveFileExists : saveErrorOf(failed);
        std::string temporary = std::to_string(s.names.nextFileNumber()) + ".bmp";
        int fd = -1;
        int32_t error = 0;
        if (int failed = folder.createFile(temporary, &fd)) return saveErrorOf(failed);
        if (!writeTemporary(fd, *picture, &error)) return error;
        error = convert(format, s.jpegQuality, folder.pathOf(temporary), &output);
        replaceBstr(imageName, fromFileName(output));
        if (error) return error;
        if (int failed = folder.removeFile(temporary)) return failed == ENOENT ? kSaveFileNotFound : kSavePathFileAccess;
        return 0;
    } catch (const BindingFailure& failure) {
        // The save takes this error itself: its error information must not
        // outlive it and pass for a later failure's.
        SetErrorInfo(0, nullptr);
        return static_cast<int32_t>(static_cast<uint32_t>(failure.code) & 0xFFFF);
    } catch (const std::bad_alloc&) {
        return kSaveOutOfMemory;
    }
}

// With its final separator.
std::string errorLogDirectory()
{
    const char* value = std::getenv("KANVO_ERROR_DIR");
    return value && *value ? files::asFolder(value) : files::temporaryFolder();
}

HRESULT raiseFileError(int error)
{
    int32_t number = saveErrorOf(error);
    const char16_t* text = number == kSavePathNotFound ? u"Path not found"
                           : number == kSaveDiskFull   ? u"Disk full"
                           : number == kSaveOutOfMemory ? u"Out of memory"
                                                        : u"Path/File access error";
    return raiseError(runtimeCode(number), text);
}

// Writes a new "a" + digits + ".err": the error's number, then the last
// library error, one per line. A log that cannot be written fails the
// method.
HRESULT writeErrorLog(ctlKanvo::State& s, int32_t number)
{
    uint32_t libraryError = loader::lastLibraryError();
    const std::string directory = errorLogDirectory();
    int opened = -1;
    for (int draw = 0; draw < kNameDraws && opened < 0; ++draw) {
        std::string path = directory + "a" + std::to_string(s.names.nextFileNumber()) + ".err";
        int failed = files::createNewFile(path.c_str(), &opened);
        if (failed && failed != EEXIST) return raiseFileError(failed);
    }
    if (opened < 0) return raiseError(runtimeCode(kSaveFileExists), u"File already exists");
    Descriptor fd(opened);
    std::string text = std::to_string(number) + "\n" + std::to_string(libraryError) + "\n";
    if (int failed = files::writeAll(fd.get(), text.data(), text.size())) return raiseFileError(failed);
    if (!fd.close()) return raiseFileError(errno);
    return S_OK;
}

} // namespace

HRESULT ctlKanvo::kanvSaveImage(BSTR* imageName)
{
    if (!imageName) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        std::u16string_view name = kanvo::viewOf(*imageName);
        std::optional<size_t> directory = kanvo::directoryLength(name);
        if (!directory) return raiseError(KANVO_E_OVERFLOW, u"Overflow");
        s.scratchPath = name.substr(0, *directory);
        int32_t failure = saveSteps(s, imageName);
        return failure == 0 ? S_OK : writeErrorLog(s, failure);
    });
}
