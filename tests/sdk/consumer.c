/*
 * A program as an integrator writes it, against the installed header and
 * libkanvo.so only: it makes a ctlKanvo, loads a picture, draws late bound
 * (IDispatch) and through the dual interface's table, measures text, saves
 * a GIF and a JPEG, and checks what it got. Built twice by the install
 * test, once with pkg-config and once with find_package(Kanvo).
 *
 * Usage: consumer INPUT.bmp OUTPUT_FOLDER
 */
#include <kanvo/kanvo.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

/* A BSTR from 8-bit ASCII text. */
static BSTR bstrOf(const char* text)
{
    size_t length = strlen(text);
    BSTR result = SysAllocStringLen(NULL, (UINT)length);
    for (size_t i = 0; i < length; ++i) result[i] = (OLECHAR)(unsigned char)text[i];
    return result;
}

static DISPID idOf(IDispatch* object, const char* name)
{
    BSTR wide = bstrOf(name);
    LPOLESTR names[1] = {wide};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->lpVtbl->GetIDsOfNames(object, &IID_NULL, names, 1, 0, &id);
    SysFreeString(wide);
    CHECK(hr == S_OK);
    return id;
}

/* A method call through Invoke; the arguments in their natural order. */
static HRESULT call(IDispatch* object, DISPID id, VARIANT* args, UINT count, VARIANT* result, EXCEPINFO* error)
{
    VARIANT reversed[12];
    for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
    DISPPARAMS params = {reversed, NULL, count, 0};
    UINT argErr = 0;
    if (result) VariantInit(result);
    return object->lpVtbl->Invoke(object, id, &IID_NULL, 0, DISPATCH_METHOD, &params, result, error, &argErr);
}

static VARIANT i4(int32_t value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

static VARIANT text(BSTR value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = value;
    return v;
}

static VARIANT refTo(VARIANT* target)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

/* The first bytes of a file, or 0 bytes when it cannot be read. */
static size_t head(const char* path, unsigned char* bytes, size_t count)
{
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    size_t got = fread(bytes, 1, count, file);
    fclose(file);
    return got;
}

static void save(IDispatch* object, const char* path)
{
    BSTR name = bstrOf(path);
    VARIANT args[1] = {text(name)};
    CHECK(call(object, KANVO_DISPID_kanvSaveImage, args, 1, NULL, NULL) == S_OK);
    SysFreeString(name);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s INPUT.bmp OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    IClassFactory* factory = NULL;
    IDispatch* object = NULL;
    CHECK(DllGetClassObject(&CLSID_ctlKanvo, &IID_IClassFactory, (void**)&factory) == S_OK);
    if (!factory) return 1;
    CHECK(factory->lpVtbl->CreateInstance(factory, NULL, &IID_IDispatch, (void**)&object) == S_OK);
    factory->lpVtbl->Release(factory);
    if (!object) return 1;

    /* Names resolve to the header's identifiers. */
    CHECK(idOf(object, "kanvDrawRect") == KANVO_DISPID_kanvDrawRect);
    CHECK(idOf(object, "KANVTEXTWIDTH") == KANVO_DISPID_kanvTextWidth);

    /* A missing picture fails with Kanvo's error, described. */
    BSTR missing = bstrOf("/nonexistent/kanvo-consumer.gif");
    VARIANT args[12] = {text(missing)};
    EXCEPINFO error;
    memset(&error, 0, sizeof error);
    CHECK(call(object, KANVO_DISPID_kanvLoadImage, args, 1, NULL, &error) == DISP_E_EXCEPTION);
    CHECK(error.scode == KANVO_E_FILENOTFOUND);
    CHECK(error.bstrDescription && SysStringLen(error.bstrDescription) > 0);
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    SysFreeString(missing);

    BSTR input = bstrOf(argv[1]);
    args[0] = text(input);
    CHECK(call(object, KANVO_DISPID_kanvLoadImage, args, 1, NULL, NULL) == S_OK);
    SysFreeString(input);

    /* Late bound: a filled rectangle, red outline (0x00BBGGRR) on blue. */
    int32_t rect[7] = {10, 10, 60, 40, 0x0000FF, 0xFF0000, 0};
    for (int i = 0; i < 7; ++i) args[i] = i4(rect[i]);
    CHECK(call(object, KANVO_DISPID_kanvDrawRect, args, 7, NULL, NULL) == S_OK);

    /* Text measured late bound, with outStr and outFont by reference. */
    VARIANT str = text(bstrOf("Kanvo"));
    VARIANT font = text(bstrOf("DejaVu Sans"));
    args[0] = refTo(&str);
    args[1] = refTo(&font);
    args[2] = i4(16);
    args[3] = i4(0);
    args[4] = i4(0);
    args[5] = i4(0);
    args[6] = i4(0);
    VARIANT width;
    CHECK(call(object, KANVO_DISPID_kanvTextWidth, args, 7, &width, NULL) == S_OK);
    CHECK(width.vt == VT_I4 && width.lVal > 20 && width.lVal < 100);

    /* The dual interface's table: a line and the version. */
    _ctlKanvo* dual = NULL;
    CHECK(object->lpVtbl->QueryInterface(object, &IID__ctlKanvo, (void**)&dual) == S_OK);
    if (dual) {
        int16_t x1 = 0, y1 = 119, x2 = 159, y2 = 0, thick = 3;
        int32_t green = 0x00FF00;
        CHECK(dual->lpVtbl->kanvDrawLine(dual, &x1, &y1, &x2, &y2, &thick, &green) == S_OK);
        int16_t version = 0;
        CHECK(dual->lpVtbl->kanvVersion(dual, &version) == S_OK && version == KANVO_VERSION_NUMBER);
        BSTR out = bstrOf("DejaVu Sans");
        int16_t size = 20, zero = 0;
        int32_t params = 0, measured = 0;
        CHECK(dual->lpVtbl->kanvTextWidth(dual, &str.bstrVal, &out, &size, &zero, &zero, &zero, &params,
                                          &measured) == S_OK);
        CHECK(measured > width.lVal);
        SysFreeString(out);
        dual->lpVtbl->Release(dual);
    }
    VariantClear(&str);
    VariantClear(&font);

    char gif[4096], jpg[4096];
    snprintf(gif, sizeof gif, "%s/consumer.gif", argv[2]);
    snprintf(jpg, sizeof jpg, "%s/consumer.jpg", argv[2]);
    save(object, gif);
    save(object, jpg);

    /* A GIF of the picture's size, and a JPEG. */
    unsigned char bytes[10];
    CHECK(head(gif, bytes, 10) == 10 && memcmp(bytes, "GIF89a", 6) == 0);
    CHECK((bytes[6] | bytes[7] << 8) == 160 && (bytes[8] | bytes[9] << 8) == 120);
    CHECK(head(jpg, bytes, 3) == 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF);

    /* What was saved loads again. */
    BSTR again = bstrOf(jpg);
    args[0] = text(again);
    CHECK(call(object, KANVO_DISPID_kanvLoadImage, args, 1, NULL, NULL) == S_OK);
    SysFreeString(again);
    CHECK(call(object, KANVO_DISPID_kanvClearBuffer, NULL, 0, NULL, NULL) == S_OK);

    CHECK(object->lpVtbl->Release(object) == 0);
    CHECK(DllCanUnloadNow() == S_OK);
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("consumer: drew, measured and saved %s and %s\n", gif, jpg);
    return 0;
}
