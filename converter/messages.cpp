// The converter's message table and its error exit.
#include "converter/messages.h"

#include <array>
#include <cerrno>

namespace {

using MessageTable = std::array<const char*, CVT_LAST_CODE - CVT_FIRST_CODE + 1>;

constexpr MessageTable buildMessageTable()
{
    MessageTable table{};
#define CVT_TEXT_(code, number, text) table[number - CVT_FIRST_CODE] = text;
    CONVERTER_MESSAGES(CVT_TEXT_)
#undef CVT_TEXT_
    return table;
}

constexpr MessageTable kMessageTable = buildMessageTable();

} // namespace

const char* const* const converterMessageTable = kMessageTable.data();

void installConverterMessages(jpeg_error_mgr& errorManager)
{
    errorManager.addon_message_table = converterMessageTable;
    errorManager.first_addon_message = CVT_FIRST_CODE;
    errorManager.last_addon_message = CVT_LAST_CODE;
}

void converterErrorExit(j_common_ptr cinfo)
{
    // The manager outlives the object: it lives in runConversion's frame.
    ConverterErrorManager* manager = reinterpret_cast<ConverterErrorManager*>(cinfo->err);
    manager->systemError = errno;
    (*cinfo->err->output_message)(cinfo);
    jpeg_destroy(cinfo);
    std::longjmp(manager->returnPoint, 1);
}
