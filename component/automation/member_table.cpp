/*
 * The member tables of _ctlKanvo and _ctlKanvo2 and the rest of the type
 * library. Dispatch identifiers of the methods run from 0x60030000 in the
 * order of the class's procedures; 0x6003000F belonged to the private
 * initialiser and is no member. The property scratchPath has a get and a put
 * under one identifier. _ctlKanvo2's members carry on from 0x60030013, after
 * the last of _ctlKanvo's; a property with get and put shares one identifier
 * as scratchPath does.
 *
 * Both interfaces' members sit in one array, _ctlKanvo's first, so that
 * _ctlKanvo2's dispatch set (the base's and its own) is one span of it.
 */
#include "component/automation/member_table.h"

#include "component/automation/kanvo_ids.h"

namespace kanvo {

namespace {

constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;
constexpr USHORT kResult = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

constexpr ParamSpec kScratchPathGet[] = {{u"result", VT_BSTR, kResult}};
constexpr ParamSpec kScratchPathPut[] = {{u"scratchPath", VT_BSTR, PARAMFLAG_FIN}};
constexpr ParamSpec kReturnPath[] = {{u"fullName", VT_BSTR, kInOut}, {u"result", VT_BSTR, kResult}};
constexpr ParamSpec kImageName[] = {{u"imageName", VT_BSTR, kInOut}};
constexpr ParamSpec kDrawLine[] = {
    {u"tx1", VT_I2, kInOut}, {u"ty1", VT_I2, kInOut}, {u"tx2", VT_I2, kInOut},
    {u"ty2", VT_I2, kInOut}, {u"thick", VT_I2, kInOut}, {u"penColor", VT_I4, kInOut}};
constexpr ParamSpec kPieOrArc[] = {
    {u"X1", VT_I2, kInOut}, {u"Y1", VT_I2, kInOut}, {u"X2", VT_I2, kInOut}, {u"Y2", VT_I2, kInOut},
    {u"X3", VT_I2, kInOut}, {u"Y3", VT_I2, kInOut}, {u"X4", VT_I2, kInOut}, {u"Y4", VT_I2, kInOut},
    {u"penColor", VT_I4, kInOut}, {u"fillColor", VT_I4, kInOut}, {u"hollow", VT_I2, kInOut}};
constexpr ParamSpec kBox[] = {
    {u"X1", VT_I2, kInOut}, {u"Y1", VT_I2, kInOut}, {u"X2", VT_I2, kInOut}, {u"Y2", VT_I2, kInOut},
    {u"penColor", VT_I4, kInOut}, {u"fillColor", VT_I4, kInOut}, {u"hollow", VT_I2, kInOut}};
constexpr ParamSpec kRRect[] = {
    {u"X1", VT_I2, kInOut}, {u"Y1", VT_I2, kInOut}, {u"X2", VT_I2, kInOut}, {u"Y2", VT_I2, kInOut},
    {u"rWidth", VT_I2, kInOut}, {u"rHeight", VT_I2, kInOut},
    {u"penColor", VT_I4, kInOut}, {u"fillColor", VT_I4, kInOut}, {u"hollow", VT_I2, kInOut}};
constexpr ParamSpec kFloodFill[] = {
    {u"X1", VT_I2, kInOut}, {u"Y1", VT_I2, kInOut}, {u"fillColor", VT_I4, kInOut},
    {u"replaceColor", VT_I4, kInOut}};
constexpr ParamSpec kMeasure[] = {
    {u"outStr", VT_BSTR, kInOut}, {u"outFont", VT_BSTR, kInOut}, {u"outSize", VT_I2, kInOut},
    {u"italic", VT_I2, kInOut}, {u"underline", VT_I2, kInOut}, {u"strikeout", VT_I2, kInOut},
    {u"params", VT_I4, kInOut}, {u"result", VT_I4, kResult}};
constexpr ParamSpec kDrawText[] = {
    {u"outStr", VT_BSTR, kInOut}, {u"outFont", VT_BSTR, kInOut}, {u"outSize", VT_I2, kInOut},
    {u"italic", VT_I2, kInOut}, {u"underline", VT_I2, kInOut}, {u"strikeout", VT_I2, kInOut},
    {u"tx", VT_I2, kInOut}, {u"ty", VT_I2, kInOut}, {u"params", VT_I4, kInOut}};
constexpr ParamSpec kCopyBmp[] = {{u"inName", VT_BSTR, kInOut}, {u"outName", VT_BSTR, kInOut}};
constexpr ParamSpec kTextMode[] = {{u"textmode", VT_I2, kInOut}};
constexpr ParamSpec kTextColor[] = {{u"textColor", VT_I4, kInOut}};
constexpr ParamSpec kVersion[] = {{u"result", VT_I2, kResult}};
constexpr ParamSpec kNewImage[] = {
    {u"width", VT_I4, kInOut}, {u"height", VT_I4, kInOut}, {u"color", VT_I4, kInOut}};
constexpr ParamSpec kLongGet[] = {{u"result", VT_I4, kResult}};
constexpr ParamSpec kFontWeightPut[] = {{u"kanvFontWeight", VT_I4, PARAMFLAG_FIN}};
constexpr ParamSpec kTextBackColorPut[] = {{u"kanvTextBackColor", VT_I4, PARAMFLAG_FIN}};
constexpr ParamSpec kJpegQualityPut[] = {{u"kanvJpegQuality", VT_I4, PARAMFLAG_FIN}};

_ctlKanvo2& second(_ctlKanvo& k) { return static_cast<_ctlKanvo2&>(k); }

const MemberSpec kMembers[] = {
    {0x40030009, u"scratchPath", INVOKE_PROPERTYGET, kScratchPathGet,
     [](_ctlKanvo& k, ArgSlot* a) { return k.get_scratchPath(a[0].bstr); }},
    {0x40030009, u"scratchPath", INVOKE_PROPERTYPUT, kScratchPathPut,
     [](_ctlKanvo& k, ArgSlot* a) { return k.put_scratchPath(*a[0].bstr); }},
    {0x60030000, u"ReturnPath", INVOKE_FUNC, kReturnPath,
     [](_ctlKanvo& k, ArgSlot* a) { return k.ReturnPath(a[0].bstr, a[1].bstr); }},
    {0x60030001, u"kanvLoadImage", INVOKE_FUNC, kImageName,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvLoadImage(a[0].bstr); }},
    {0x60030002, u"kanvDrawLine", INVOKE_FUNC, kDrawLine,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvDrawLine(a[0].i2, a[1].i2, a[2].i2, a[3].i2, a[4].i2, a[5].i4); }},
    {0x60030003, u"kanvDrawPie", INVOKE_FUNC, kPieOrArc,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvDrawPie(a[0].i2, a[1].i2, a[2].i2, a[3].i2, a[4].i2, a[5].i2, a[6].i2, a[7].i2, a[8].i4,
                              a[9].i4, a[10].i2);
     }},
    {0x60030004, u"kanvDrawArc", INVOKE_FUNC, kPieOrArc,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvDrawArc(a[0].i2, a[1].i2, a[2].i2, a[3].i2, a[4].i2, a[5].i2, a[6].i2, a[7].i2, a[8].i4,
                              a[9].i4, a[10].i2);
     }},
    {0x60030005, u"kanvDrawEllipse", INVOKE_FUNC, kBox,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvDrawEllipse(a[0].i2, a[1].i2, a[2].i2, a[3].i2, a[4].i4, a[5].i4, a[6].i2);
     }},
    {0x60030006, u"kanvDrawRRect", INVOKE_FUNC, kRRect,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvDrawRRect(a[0].i2, a[1].i2, a[2].i2, a[3].i2, a[4].i2, a[5].i2, a[6].i4, a[7].i4, a[8].i2);
     }},
    {0x60030007, u"kanvFloodFill", INVOKE_FUNC, kFloodFill,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvFloodFill(a[0].i2, a[1].i2, a[2].i4, a[3].i4); }},
    {0x60030008, u"kanvDrawRect", INVOKE_FUNC, kBox,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvDrawRect(a[0].i2, a[1].i2, a[2].i2, a[3].i2, a[4].i4, a[5].i4, a[6].i2);
     }},
    {0x60030009, u"kanvTextHeight", INVOKE_FUNC, kMeasure,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvTextHeight(a[0].bstr, a[1].bstr, a[2].i2, a[3].i2, a[4].i2, a[5].i2, a[6].i4, a[7].i4);
     }},
    {0x6003000A, u"kanvTextWidth", INVOKE_FUNC, kMeasure,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvTextWidth(a[0].bstr, a[1].bstr, a[2].i2, a[3].i2, a[4].i2, a[5].i2, a[6].i4, a[7].i4);
     }},
    {0x6003000B, u"kanvDrawText", INVOKE_FUNC, kDrawText,
     [](_ctlKanvo& k, ArgSlot* a) {
         return k.kanvDrawText(a[0].bstr, a[1].bstr, a[2].i2, a[3].i2, a[4].i2, a[5].i2, a[6].i2, a[7].i2,
                               a[8].i4);
     }},
    {0x6003000C, u"kanvSaveImage", INVOKE_FUNC, kImageName,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvSaveImage(a[0].bstr); }},
    {0x6003000D, u"kanvCopyBMP", INVOKE_FUNC, kCopyBmp,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvCopyBMP(a[0].bstr, a[1].bstr); }},
    {0x6003000E, u"kanvClearBuffer", INVOKE_FUNC, {},
     [](_ctlKanvo& k, ArgSlot*) { return k.kanvClearBuffer(); }},
    {0x60030010, u"kanvSetTextMode", INVOKE_FUNC, kTextMode,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvSetTextMode(a[0].i2); }},
    {0x60030011, u"kanvSetTextColor", INVOKE_FUNC, kTextColor,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvSetTextColor(a[0].i4); }},
    {0x60030012, u"kanvVersion", INVOKE_FUNC, kVersion,
     [](_ctlKanvo& k, ArgSlot* a) { return k.kanvVersion(a[0].i2); }},

    // _ctlKanvo2
    {0x60030013, u"kanvNewImage", INVOKE_FUNC, kNewImage,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).kanvNewImage(a[0].i4, a[1].i4, a[2].i4); }},
    {0x60030014, u"kanvWidth", INVOKE_PROPERTYGET, kLongGet,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).get_kanvWidth(a[0].i4); }},
    {0x60030015, u"kanvHeight", INVOKE_PROPERTYGET, kLongGet,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).get_kanvHeight(a[0].i4); }},
    {0x60030016, u"kanvFontWeight", INVOKE_PROPERTYGET, kLongGet,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).get_kanvFontWeight(a[0].i4); }},
    {0x60030016, u"kanvFontWeight", INVOKE_PROPERTYPUT, kFontWeightPut,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).put_kanvFontWeight(*a[0].i4); }},
    {0x60030017, u"kanvTextBackColor", INVOKE_PROPERTYGET, kLongGet,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).get_kanvTextBackColor(a[0].i4); }},
    {0x60030017, u"kanvTextBackColor", INVOKE_PROPERTYPUT, kTextBackColorPut,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).put_kanvTextBackColor(*a[0].i4); }},
    {0x60030018, u"kanvJpegQuality", INVOKE_PROPERTYGET, kLongGet,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).get_kanvJpegQuality(a[0].i4); }},
    {0x60030018, u"kanvJpegQuality", INVOKE_PROPERTYPUT, kJpegQualityPut,
     [](_ctlKanvo& k, ArgSlot* a) { return second(k).put_kanvJpegQuality(*a[0].i4); }},
};

// scratchPath's get and put and the nineteen methods.
constexpr size_t kFirstInterfaceMembers = 20;
const std::span<const MemberSpec> kAllMembers(kMembers);

constexpr WORD kDualFlags =
    TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

const InterfaceSpec kDualInterface = {u"_ctlKanvo", &IID__ctlKanvo, 1, 0, kDualFlags, nullptr,
                                      kAllMembers.first(kFirstInterfaceMembers),
                                      kAllMembers.first(kFirstInterfaceMembers)};

const InterfaceSpec kDualInterface2 = {u"_ctlKanvo2", &IID__ctlKanvo2, 1, 0, kDualFlags, &kDualInterface,
                                       kAllMembers.subspan(kFirstInterfaceMembers), kAllMembers};

const InterfaceSpec* const kInterfaces[] = {&kDualInterface, &kDualInterface2};

const ClassSpec kClass = {u"ctlKanvo", &CLSID_ctlKanvo, 1, 0, TYPEFLAG_FCANCREATE, IMPLTYPEFLAG_FDEFAULT};

const GUID kStdOle = {0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

} // namespace

const TypeLibrarySpec kTypeLibrary = {
    u"Kanvo", &LIBID_Kanvo, kTypeLibMajor, kTypeLibMinor, kTypeLibLocale, &kStdOle, 2, 0, kInterfaces,
    &kDualInterface2, &kClass};

std::span<const MemberSpec> membersWithId(std::span<const MemberSpec> all, DISPID id)
{
    size_t first = 0;
    while (first < all.size() && all[first].id != id) ++first;
    size_t last = first;
    while (last < all.size() && all[last].id == id) ++last;
    return all.subspan(first, last - first);
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

} // namespace kanvo
