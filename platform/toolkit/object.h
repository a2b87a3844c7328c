// The root of every toolkit object, and the classes objects are made from.
#pragma once

#include "platform/toolkit/intuition.h"

struct Window;

struct Object {
    Class* objectClass = nullptr;

    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Applies one attribute; window is the open window to redraw in, or null to only store.
    virtual void setAttribute(const TagItem& tag, Window* window) {
        (void)tag;
        (void)window;
    }
    // Reads one attribute; false when the class does not know it.
    virtual bool getAttribute(Tag tag, uint32_t* storage) const {
        (void)tag;
        (void)storage;
        return false;
    }
    // Checked once the creation list has been applied: an object that cannot work is refused.
    virtual bool usable() const { return true; }
    // The window methods; other classes answer 0.
    virtual uintptr_t doMethod(uint32_t methodId, void* argument) {
        (void)methodId;
        (void)argument;
        return 0;
    }
};

struct Class {
    const char* name;
    Object* (*make)();  // null when no object can be had
};
