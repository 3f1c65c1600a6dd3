/*
 * The floor for the Python binding's benchmark: the same members called
 * from C through IDispatch::Invoke, with argument frames built once (each
 * argument a reference of its parameter's own type, as the binding passes
 * them). Prints one line per member: its name and the best time per call
 * in nanoseconds over seven runs.
 *
 * Usage: binding_bench PICTURE [CALLS]
 */
#include <kanvo/kanvo.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kMaxArgs = 11 };

typedef struct Frame {
    VARIANT variants[kMaxArgs];
    int32_t cells[kMaxArgs];
    BSTR strings[2];
    DISPPARAMS params;
    DISPID id;
} Frame;

static BSTR bstrOf(const char* text)
{
    size_t length = strlen(text);
    BSTR result = SysAllocStringLen(NULL, (UINT)length);
    for (size_t i = 0; i < length; ++i) result[i] = (OLECHAR)(unsigned char)text[i];
    return result;
}

/* kinds: 's' text, 'h' 16-bit, 'i' 32-bit, in call order; values for the numbers. */
static void build(Frame* frame, DISPID id, const char* kinds, const int32_t* values, const char* const* texts)
{
    memset(frame, 0, sizeof *frame);
    frame->id = id;
    UINT count = (UINT)strlen(kinds);
    int text = 0;
    for (UINT position = 0; position < count; ++position) {
        VARIANT* v = &frame->variants[count - 1 - position];
        if (kinds[position] == 's') {
            frame->strings[text] = bstrOf(texts[text]);
            v->vt = VT_BYREF | VT_BSTR;
            v->pbstrVal = &frame->strings[text++];
        } else if (kinds[position] == 'h') {
            int16_t* cell = (int16_t*)&frame->cells[position];
            *cell = (int16_t)values[position];
            v->vt = VT_BYREF | VT_I2;
            v->piVal = cell;
        } else {
            frame->cells[position] = values[position];
            v->vt = VT_BYREF | VT_I4;
            v->plVal = &frame->cells[position];
        }
    }
    frame->params.rgvarg = frame->variants;
    frame->params.cArgs = count;
}

static double seconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static double bestNanoseconds(IDispatch* object, Frame* frame, long calls)
{
    double best = 1e30;
    VARIANT result;
    for (int run = 0; run < 7; ++run) {
        double start = seconds();
        for (long i = 0; i < calls; ++i) {
            HRESULT hr = object->lpVtbl->Invoke(object, frame->id, &IID_NULL, 0, DISPATCH_METHOD, &frame->params,
                                                &result, NULL, NULL);
            if (FAILED(hr)) {
                fprintf(stderr, "Invoke failed: 0x%08X\n", (unsigned)hr);
                exit(1);
            }
        }
        double each = (seconds() - start) / (double)calls * 1e9;
        if (each < best) best = each;
    }
    return best;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PICTURE [CALLS]\n", argv[0]);
        return 2;
    }
    long calls = argc > 2 ? atol(argv[2]) : 200000;
    IClassFactory* factory = NULL;
    IDispatch* object = NULL;
    if (DllGetClassObject(&CLSID_ctlKanvo, &IID_IClassFactory, (void**)&factory) != S_OK ||
        factory->lpVtbl->CreateInstance(factory, NULL, &IID_IDispatch, (void**)&object) != S_OK) {
        fprintf(stderr, "cannot make a ctlKanvo\n");
        return 1;
    }
    factory->lpVtbl->Release(factory);

    Frame frame;
    const char* picture[] = {argv[1]};
    build(&frame, KANVO_DISPID_kanvLoadImage, "s", NULL, picture);
    if (FAILED(object->lpVtbl->Invoke(object, frame.id, &IID_NULL, 0, DISPATCH_METHOD, &frame.params, NULL, NULL,
                                      NULL))) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    SysFreeString(frame.strings[0]);

    static const int32_t line[] = {1, 1, 5, 5, 1, 255};
    static const int32_t rect[] = {1, 1, 5, 5, 255, 0, 0};
    static const int32_t measure[] = {0, 0, 12, 0, 0, 0, 0};
    const char* hello[] = {"Hello", "Arial"};
    struct {
        const char* name;
        DISPID id;
        const char* kinds;
        const int32_t* values;
        const char* const* texts;
    } cases[] = {
        {"kanvDrawLine", KANVO_DISPID_kanvDrawLine, "hhhhhi", line, NULL},
        {"kanvDrawRect", KANVO_DISPID_kanvDrawRect, "hhhhiih", rect, NULL},
        {"kanvTextWidth", KANVO_DISPID_kanvTextWidth, "sshhhhi", measure, hello},
        {"kanvVersion", KANVO_DISPID_kanvVersion, "", NULL, NULL},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        build(&frame, cases[i].id, cases[i].kinds, cases[i].values, cases[i].texts);
        printf("%s %.1f\n", cases[i].name, bestNanoseconds(object, &frame, calls));
        SysFreeString(frame.strings[0]);
        SysFreeString(frame.strings[1]);
    }
    object->lpVtbl->Release(object);
    return 0;
}
