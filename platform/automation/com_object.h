/*
 * One IUnknown for Kanvo's COM objects: an atomic reference count and a
 * table of the interfaces that an object answers to.
 *
 *   class ErrorRecord final : public ComObject<ErrorRecord, IErrorInfo, ICreateErrorInfo> {
 *   public:
 *       static std::span<const InterfaceEntry<ErrorRecord>> interfaces()
 *       {
 *           static constexpr InterfaceEntry<ErrorRecord> table[] = {
 *               answers<ErrorRecord, IErrorInfo>(IID_IUnknown),
 *               answers<ErrorRecord, IErrorInfo>(IID_IErrorInfo),
 *               answers<ErrorRecord, ICreateErrorInfo>(IID_ICreateErrorInfo)};
 *           return table;
 *       }
 *       ...
 *   };
 *
 * QueryInterface hands out the object as the base its entry names, with a
 * reference added; IID_IUnknown must be in the table, always as the same
 * base, so that every query for it gives one pointer. By default an object
 * is deleted at its last Release; one with another lifetime (a class object
 * that lives with the library) declares its own referenceAdded() and
 * referenceDropped(left). The operations of a derived object's interfaces
 * carry KANVO_STDCALL, the platform's convention for them.
 */
#pragma once

#include <atomic>
#include <span>

#include "platform/automation/automation.h"

template <class Object>
struct InterfaceEntry {
    const IID* iid;
    void* (*reach)(Object* object);
};

// The entry that answers iid with the object as its base Interface.
template <class Object, class Interface>
constexpr InterfaceEntry<Object> answers(const IID& iid)
{
    return {&iid, [](Object* object) -> void* { return static_cast<Interface*>(object); }};
}

template <class Object, class... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT KANVO_STDCALL QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        for (const InterfaceEntry<Object>& entry : Object::interfaces()) {
            if (riid == *entry.iid) {
                *object = entry.reach(self());
                AddRef();
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG KANVO_STDCALL AddRef() override
    {
        self()->referenceAdded();
        return ++references_;
    }
    ULONG KANVO_STDCALL Release() override
    {
        ULONG left = --references_;
        self()->referenceDropped(left);
        return left;
    }

    // The default lifetime: made with one reference, deleted at the last.
    void referenceAdded() {}
    void referenceDropped(ULONG left)
    {
        if (left == 0) delete self();
    }

protected:
    explicit ComObject(ULONG references = 1) : references_(references) {}
    ~ComObject() = default;

private:
    Object* self() { return static_cast<Object*>(this); }

    std::atomic<ULONG> references_;
};
