// Object creation, disposal, attribute setting and method calls, shared by every class.
#include "platform/toolkit/object.h"

#include "platform/toolkit/button.h"

#include <cstring>

namespace {

Class* classByPublicName(const char* name) {
    if (name && std::strcmp(name, "button.gadget") == 0) return BUTTON_GetClass();
    return nullptr;
}

}  // namespace

Object* NewObject(Class* cl, const char* publicName, TagList tags) {
    // A given class wins and the name is then ignored; with neither a class nor a known name,
    // creation fails.
    if (!cl) cl = classByPublicName(publicName);
    if (!cl) return nullptr;
    Object* object = cl->make();
    if (!object) return nullptr;
    object->objectClass = cl;
    // The null window means no gadget asks for a redraw while it is being set up.
    for (const TagItem& tag : tags) object->setAttribute(tag, nullptr);
    // Asked only after all the tags, because a bitmap gets its picture from one of them.
    if (!object->usable()) {
        delete object;
        return nullptr;
    }
    return object;
}

Object* NewObject(Class* cl, const char* publicName, std::initializer_list<TagItem> tags) {
    return NewObject(cl, publicName, TagList(tags.begin(), tags.size()));
}

// The destructors do the unlinking: a gadget leaves its window and its group, and a group deletes
// its children. A button's image is not owned and stays.
void DisposeObject(Object* object) { delete object; }

// With a null window the new values are stored, but Gadget::changed() asks for no redraw.
uint32_t SetAttrs(Object* object, TagList tags) { return SetGadgetAttrs(object, nullptr, nullptr, tags); }

uint32_t SetAttrs(Object* object, std::initializer_list<TagItem> tags) {
    return SetAttrs(object, TagList(tags.begin(), tags.size()));
}

uint32_t SetGadgetAttrs(Object* gadget, Window* window, Requester* requester, TagList tags) {
    (void)requester;
    if (!gadget) return 0;
    // Each tag is applied by itself, so a gadget in its open window may ask for a redraw several
    // times in one call.
    for (const TagItem& tag : tags) gadget->setAttribute(tag, window);
    return 0;
}

uint32_t SetGadgetAttrs(Object* gadget, Window* window, Requester* requester,
                        std::initializer_list<TagItem> tags) {
    return SetGadgetAttrs(gadget, window, requester, TagList(tags.begin(), tags.size()));
}

uint32_t GetAttr(Tag attribute, Object* object, uint32_t* storage) {
    // A null object or storage gives 0, the same answer as an attribute the class does not know.
    if (!object || !storage) return 0;
    return object->getAttribute(attribute, storage) ? 1 : 0;
}

uintptr_t IDoMethod(Object* object, uint32_t methodId, void* argument) {
    return object ? object->doMethod(methodId, argument) : 0;
}
