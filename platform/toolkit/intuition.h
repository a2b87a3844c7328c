// The object and window operations that programs call: creation, attributes, methods, screens.
#pragma once

#include "platform/toolkit/tags.h"

struct Object;     // any toolkit object: window, layout group, button, bitmap image
struct Class;      // a class that objects are made from
struct Window;     // an open window on the display
struct Screen;     // the locked default public screen
struct Requester;  // never used; present so calls read as they always have

// The class handles; buttons are reached by their public name "button.gadget".
Class* BITMAP_GetClass();
Class* LAYOUT_GetClass();
Class* WINDOW_GetClass();

// Makes an object of the class, or of the public class named when cl is null; null on failure.
Object* NewObject(Class* cl, const char* publicName, TagList tags);
Object* NewObject(Class* cl, const char* publicName, std::initializer_list<TagItem> tags);

// Disposes an object and everything it owns; null does nothing.
void DisposeObject(Object* object);

// Applies attributes in list order; a tag the class does not know is ignored.
uint32_t SetAttrs(Object* object, TagList tags);
uint32_t SetAttrs(Object* object, std::initializer_list<TagItem> tags);

// As SetAttrs; with an open window the gadget redraws itself at once.
uint32_t SetGadgetAttrs(Object* gadget, Window* window, Requester* requester, TagList tags);
uint32_t SetGadgetAttrs(Object* gadget, Window* window, Requester* requester,
                        std::initializer_list<TagItem> tags);

// Reads one attribute into *storage; returns 1 when the class knows the attribute.
uint32_t GetAttr(Tag attribute, Object* object, uint32_t* storage);

// WM_OPEN returns the open Window* (or 0), WM_CLOSE 0, WM_HANDLEINPUT one event or WMHI_LASTMSG.
uintptr_t IDoMethod(Object* object, uint32_t methodId, void* argument = nullptr);

// The default public screen: opens the display; null where there is none.
Screen* LockPubScreen(const char* name);
void UnlockPubScreen(const char* name, Screen* screen);

// Redraws the window's frame and title.
void RefreshWindowFrame(Window* window);
