/*
 * A host written in plain C against libkanvo.so's exported symbols only,
 * with its own declarations of the published ABI and none of the
 * project's headers: if this host can create Kanvo and call it both late
 * bound and through the table of operations, so can anyone's.
 *
 * Usage: host_abi_test <path of libkanvo.so>
 */
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <uchar.h>

/* The ABI, as published. */
typedef int32_t HRESULT;
typedef char16_t* BSTR;
typedef struct { uint32_t d1; uint16_t d2, d3; uint8_t d4[8]; } Guid;
typedef struct {
    uint16_t vt, r1, r2, r3;
    union { int16_t i2; int32_t i4; BSTR bstr; void* ref; int64_t bits; void* pair[2]; } u;
} Variant;
typedef struct { Variant* args; int32_t* named; uint32_t count, namedCount; } DispParams;
typedef struct {
    uint16_t code, reserved;
    BSTR source, description, helpFile;
    uint32_t helpContext;
    void* reserved2;
    void* deferred;
    int32_t scode;
} ExcepInfo;

typedef struct { uint32_t count; int32_t lowest; } ArrayBound;
typedef struct {
    uint16_t dims, features;
    uint32_t elementSize, locks;
    void* data;
    ArrayBound bounds[1]; /* right-most dimension first */
} SafeArray;

_Static_assert(sizeof(Variant) == 24, "VARIANT is 24 bytes");
_Static_assert(offsetof(SafeArray, data) == 16 && offsetof(SafeArray, bounds) == 24, "SAFEARRAY layout");
_Static_assert(offsetof(Variant, u) == 8, "VARIANT value at 8");
_Static_assert(sizeof(DispParams) == 24, "DISPPARAMS is 24 bytes");
_Static_assert(offsetof(ExcepInfo, scode) == 56, "EXCEPINFO scode at 56");

enum { VT_EMPTY = 0, VT_I2 = 2, VT_I4 = 3, VT_BSTR = 8, VT_VARIANT = 12, VT_BYREF = 0x4000 };
#define DISPATCH_METHOD 1
#define DISPATCH_PROPERTYGET 2
#define DISPATCH_PROPERTYPUT 4
#define DISPID_PROPERTYPUT (-3)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define FILE_NOT_FOUND ((HRESULT)0x800A0035)
#define INVALID_CALL ((HRESULT)0x800A0005)

typedef struct Object Object;
typedef HRESULT (*Operation)(Object*, ...);
struct Object { void** vtbl; };

/* Slots of the tables of operations, in published order. */
enum { QueryInterface = 0, AddRef = 1, Release = 2 };
enum { CreateInstance = 3 };
enum { GetIDsOfNames = 5, Invoke = 6 };
enum { GetDescription = 5 };
/* _ctlKanvo: after IDispatch's seven, the members in table order. */
enum { getScratchPath = 7, putScratchPath = 8, kanvLoadImage = 10, kanvVersion = 26 };
/* _ctlKanvo2: _ctlKanvo's 27, then its own. */
enum { kanvNewImage = 27, getKanvWidth = 28, getKanvHeight = 29, getKanvJpegQuality = 34, putKanvJpegQuality = 35 };

typedef HRESULT (*QueryInterfaceFn)(Object*, const Guid*, void**);
typedef uint32_t (*ReleaseFn)(Object*);
typedef HRESULT (*CreateInstanceFn)(Object*, Object*, const Guid*, void**);
typedef HRESULT (*GetIDsOfNamesFn)(Object*, const Guid*, char16_t**, uint32_t, uint32_t, int32_t*);
typedef HRESULT (*InvokeFn)(Object*, int32_t, const Guid*, uint32_t, uint16_t, DispParams*, Variant*, ExcepInfo*,
                            uint32_t*);
typedef HRESULT (*BstrOutFn)(Object*, BSTR*);
typedef HRESULT (*BstrInFn)(Object*, BSTR);
typedef HRESULT (*ShortOutFn)(Object*, int16_t*);
typedef HRESULT (*LongOutFn)(Object*, int32_t*);
typedef HRESULT (*LongInFn)(Object*, int32_t);
typedef HRESULT (*NewImageFn)(Object*, int32_t*, int32_t*, int32_t*);

static const Guid kClsid = {0xE4646FBF, 0xBC39, 0x11D1, {0xA1, 0xD7, 0x02, 0, 0, 0, 0, 0}};
static const Guid kDualIid = {0xE4646FBE, 0xBC39, 0x11D1, {0xA1, 0xD7, 0x02, 0, 0, 0, 0, 0}};
static const Guid kDual2Iid = {0x02D37CBF, 0xE320, 0x4C2C, {0xB1, 0x92, 0xBC, 0x94, 0x38, 0x36, 0x0C, 0xB9}};
static const Guid kNull = {0, 0, 0, {0}};
static const Guid kClassFactory = {1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const Guid kDispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

static void* library;
static int failures;

#define CHECK(condition)                                                      \
    do {                                                                      \
        if (!(condition)) {                                                   \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                       \
        }                                                                     \
    } while (0)

static void* entry(const char* name)
{
    void* address = dlsym(library, name);
    if (!address) {
        fprintf(stderr, "libkanvo.so does not export %s\n", name);
        ++failures;
    }
    return address;
}

static int sameText(BSTR text, const char16_t* expected)
{
    if (!text) return expected[0] == 0;
    size_t i = 0;
    for (; expected[i]; ++i)
        if (text[i] != expected[i]) return 0;
    return text[i] == 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <libkanvo.so>\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    BSTR (*sysAllocString)(const char16_t*) = (BSTR (*)(const char16_t*))entry("SysAllocString");
    void (*sysFreeString)(BSTR) = (void (*)(BSTR))entry("SysFreeString");
    uint32_t (*sysStringLen)(BSTR) = (uint32_t (*)(BSTR))entry("SysStringLen");
    HRESULT (*variantClear)(Variant*) = (HRESULT (*)(Variant*))entry("VariantClear");
    HRESULT (*getClassObject)(const Guid*, const Guid*, void**) =
        (HRESULT (*)(const Guid*, const Guid*, void**))entry("DllGetClassObject");
    HRESULT (*canUnloadNow)(void) = (HRESULT (*)(void))entry("DllCanUnloadNow");
    HRESULT (*getErrorInfo)(uint32_t, Object**) = (HRESULT (*)(uint32_t, Object**))entry("GetErrorInfo");
    const char* (*versionString)(const char*) = (const char* (*)(const char*))entry("KanvoVersionString");
    const Guid* exportedIid = (const Guid*)entry("IID__ctlKanvo");
    const Guid* exportedIid2 = (const Guid*)entry("IID__ctlKanvo2");
    if (failures) return 1;

    /* A BSTR: 32-bit byte count, then the text, then NUL. */
    BSTR hello = sysAllocString(u"hello");
    uint32_t byteCount;
    memcpy(&byteCount, (char*)hello - 4, 4);
    CHECK(byteCount == 10 && sysStringLen(hello) == 5 && hello[5] == 0);
    sysFreeString(hello);
    CHECK(memcmp(exportedIid, &kDualIid, sizeof kDualIid) == 0);
    CHECK(memcmp(exportedIid2, &kDual2Iid, sizeof kDual2Iid) == 0);
    CHECK(strcmp(versionString("FileVersion"), "1.01.0038") == 0);

    Object* factory = NULL;
    Object* dispatch = NULL;
    CHECK(getClassObject(&kClsid, &kClassFactory, (void**)&factory) == 0);
    if (!factory) return 1;
    CHECK(((CreateInstanceFn)factory->vtbl[CreateInstance])(factory, NULL, &kDispatch, (void**)&dispatch) == 0);
    ((ReleaseFn)factory->vtbl[Release])(factory);
    if (!dispatch) return 1;

    /* Late bound: name to identifier, then a call. */
    char16_t* names[] = {u"KANVVERSION"};
    int32_t id = 0;
    CHECK(((GetIDsOfNamesFn)dispatch->vtbl[GetIDsOfNames])(dispatch, &kNull, names, 1, 0, &id) == 0);
    CHECK(id == 0x60030012);
    DispParams none = {NULL, NULL, 0, 0};
    Variant result;
    memset(&result, 0, sizeof result);
    CHECK(((InvokeFn)dispatch->vtbl[Invoke])(dispatch, id, &kNull, 0, DISPATCH_METHOD, &none, &result, NULL, NULL) == 0);
    CHECK(result.vt == VT_I2 && result.u.i2 == 110);

    /* Property put by value with the named DISPID_PROPERTYPUT, then get. */
    Variant path;
    memset(&path, 0, sizeof path);
    path.vt = VT_BSTR;
    path.u.bstr = sysAllocString(u"/srv/www/img/");
    int32_t putId = DISPID_PROPERTYPUT;
    DispParams put = {&path, &putId, 1, 1};
    CHECK(((InvokeFn)dispatch->vtbl[Invoke])(dispatch, 0x40030009, &kNull, 0, DISPATCH_PROPERTYPUT, &put, NULL, NULL,
                                             NULL) == 0);
    variantClear(&path);
    CHECK(((InvokeFn)dispatch->vtbl[Invoke])(dispatch, 0x40030009, &kNull, 0, DISPATCH_PROPERTYGET, &none, &result,
                                             NULL, NULL) == 0);
    CHECK(result.vt == VT_BSTR && sameText(result.u.bstr, u"/srv/www/img/"));
    variantClear(&result);

    /* A failing member through IDispatch: an exception with its code. */
    Variant name, byRef;
    memset(&name, 0, sizeof name);
    memset(&byRef, 0, sizeof byRef);
    name.vt = VT_BSTR;
    name.u.bstr = sysAllocString(u"/nonexistent/kanvo-host-test.gif");
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.u.ref = &name;
    DispParams load = {&byRef, NULL, 1, 0};
    ExcepInfo exception;
    memset(&exception, 0, sizeof exception);
    uint32_t argErr = 0;
    CHECK(((InvokeFn)dispatch->vtbl[Invoke])(dispatch, 0x60030001, &kNull, 0, DISPATCH_METHOD, &load, &result,
                                             &exception, &argErr) == DISP_E_EXCEPTION);
    CHECK(exception.scode == FILE_NOT_FOUND);
    CHECK(sameText(exception.source, u"Kanvo"));
    CHECK(exception.description && exception.description[0] != 0);
    sysFreeString(exception.source);
    sysFreeString(exception.description);
    sysFreeString(exception.helpFile);
    CHECK(((InvokeFn)dispatch->vtbl[Invoke])(dispatch, 0x6003000F, &kNull, 0, DISPATCH_METHOD, &none, &result, NULL,
                                             NULL) == DISP_E_MEMBERNOTFOUND);

    /* The table of operations: the same members by slot. */
    Object* dual = NULL;
    CHECK(((QueryInterfaceFn)dispatch->vtbl[QueryInterface])(dispatch, &kDualIid, (void**)&dual) == 0);
    if (dual) {
        int16_t version = 0;
        CHECK(((ShortOutFn)dual->vtbl[kanvVersion])(dual, &version) == 0 && version == 110);
        BSTR scratch = NULL;
        BSTR value = sysAllocString(u"/var/tmp/");
        CHECK(((BstrInFn)dual->vtbl[putScratchPath])(dual, value) == 0);
        sysFreeString(value);
        CHECK(((BstrOutFn)dual->vtbl[getScratchPath])(dual, &scratch) == 0 && sameText(scratch, u"/var/tmp/"));
        sysFreeString(scratch);

        CHECK(((BstrOutFn)dual->vtbl[kanvLoadImage])(dual, &name.u.bstr) == FILE_NOT_FOUND);
        Object* info = NULL;
        CHECK(getErrorInfo(0, &info) == 0 && info != NULL);
        if (info) {
            BSTR description = NULL;
            CHECK(((BstrOutFn)info->vtbl[GetDescription])(info, &description) == 0 && description && description[0]);
            sysFreeString(description);
            ((ReleaseFn)info->vtbl[Release])(info);
        }

        /* _ctlKanvo2 is the same table, longer: the same object answers it. */
        Object* dual2 = NULL;
        CHECK(((QueryInterfaceFn)dual->vtbl[QueryInterface])(dual, &kDual2Iid, (void**)&dual2) == 0);
        CHECK(dual2 == dual);
        if (dual2) {
            int32_t width = 40, height = 30, color = 0x0000FF, side = -1;
            CHECK(((LongOutFn)dual2->vtbl[getKanvWidth])(dual2, &side) == 0 && side == 0);
            CHECK(((NewImageFn)dual2->vtbl[kanvNewImage])(dual2, &width, &height, &color) == 0);
            CHECK(((LongOutFn)dual2->vtbl[getKanvWidth])(dual2, &side) == 0 && side == 40);
            CHECK(((LongOutFn)dual2->vtbl[getKanvHeight])(dual2, &side) == 0 && side == 30);
            int32_t quality = 0;
            CHECK(((LongOutFn)dual2->vtbl[getKanvJpegQuality])(dual2, &quality) == 0 && quality == 75);
            CHECK(((LongInFn)dual2->vtbl[putKanvJpegQuality])(dual2, 101) == INVALID_CALL);
            CHECK(((LongInFn)dual2->vtbl[putKanvJpegQuality])(dual2, 90) == 0);
            CHECK(((LongOutFn)dual2->vtbl[getKanvJpegQuality])(dual2, &quality) == 0 && quality == 90);
            /* The original slots still answer through the longer table. */
            int16_t version = 0;
            CHECK(((ShortOutFn)dual2->vtbl[kanvVersion])(dual2, &version) == 0 && version == 110);
            ((ReleaseFn)dual2->vtbl[Release])(dual2);
        }
        ((ReleaseFn)dual->vtbl[Release])(dual);
    }
    variantClear(&name);

    /* An array made and read through the exported SAFEARRAY calls, its
     * descriptor read as the published layout has it. */
    {
        SafeArray* (*create)(uint16_t, uint32_t, const ArrayBound*) =
            (SafeArray * (*)(uint16_t, uint32_t, const ArrayBound*)) entry("SafeArrayCreate");
        HRESULT (*put)(SafeArray*, const int32_t*, void*) = (HRESULT (*)(SafeArray*, const int32_t*, void*))entry("SafeArrayPutElement");
        HRESULT (*get)(SafeArray*, const int32_t*, void*) = (HRESULT (*)(SafeArray*, const int32_t*, void*))entry("SafeArrayGetElement");
        HRESULT (*ubound)(SafeArray*, uint32_t, int32_t*) = (HRESULT (*)(SafeArray*, uint32_t, int32_t*))entry("SafeArrayGetUBound");
        HRESULT (*destroy)(SafeArray*) = (HRESULT (*)(SafeArray*))entry("SafeArrayDestroy");
        ArrayBound bounds[2] = {{2, 1}, {3, 0}}; /* (1 To 2, 0 To 2) */
        SafeArray* array = create && put && get && ubound && destroy ? create(VT_BSTR, 2, bounds) : NULL;
        CHECK(array != NULL);
        if (array) {
            CHECK(array->dims == 2 && array->elementSize == sizeof(BSTR));
            CHECK(array->bounds[0].count == 3 && array->bounds[1].count == 2 && array->bounds[1].lowest == 1);
            int32_t at[2] = {2, 1}, upper = 0;
            BSTR text = sysAllocString(u"cell"), back = NULL;
            CHECK(put(array, at, text) == 0);
            sysFreeString(text); /* the array holds its own copy */
            CHECK(get(array, at, &back) == 0 && sameText(back, u"cell"));
            sysFreeString(back);
            at[1] = 3;
            CHECK(put(array, at, NULL) == (HRESULT)0x8002000B); /* DISP_E_BADINDEX */
            CHECK(ubound(array, 2, &upper) == 0 && upper == 2);
            CHECK(destroy(array) == 0);
        }
    }

    CHECK(((ReleaseFn)dispatch->vtbl[Release])(dispatch) == 0);
    CHECK(canUnloadNow() == 0);
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("host ABI test passed\n");
    return 0;
}
