// Attribute (tag) lists and the numeric tag, method and event values of the toolkit.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

using Tag = uint32_t;

// One attribute: a tag and its value, which is a number or a pointer.
struct TagItem {
    Tag ti_Tag;
    uintptr_t ti_Data;

    constexpr TagItem(Tag tag, std::integral auto value)
        : ti_Tag(tag), ti_Data(static_cast<uintptr_t>(value)) {}
    TagItem(Tag tag, const void* pointer) : ti_Tag(tag), ti_Data(reinterpret_cast<uintptr_t>(pointer)) {}
    constexpr TagItem(Tag tag, std::nullptr_t) : ti_Tag(tag), ti_Data(0) {}
};

using TagList = std::span<const TagItem>;

// Gadget attributes.
constexpr Tag GA_Text = 0x80030009;
constexpr Tag GA_Image = 0x8003000a;
constexpr Tag GA_Disabled = 0x8003000e;
constexpr Tag GA_ID = 0x80030010;
constexpr Tag GA_RelVerify = 0x80030016;
constexpr Tag GA_ReadOnly = 0x80030029;
// What a button says to a screen reader in place of a text it does not show (a board cell's
// place); its picture's spoken name follows, as a picture follows a text on the screen.
constexpr Tag GA_SpokenText = 0x8003f001;

// Button attributes and values.
constexpr Tag BUTTON_PushButton = 0x84000001;
constexpr Tag BUTTON_BevelStyle = 0x8400000d;
constexpr Tag BUTTON_Transparent = 0x8400000f;
constexpr Tag BUTTON_Justification = 0x84000010;
constexpr uint32_t BVS_BUTTON = 0;
constexpr uint32_t BVS_NONE = 4;
constexpr uint32_t BCJ_LEFT = 0;
constexpr uint32_t BCJ_CENTER = 1;

// Layout group attributes and values; CHILD_ tags stand in a child's own list.
constexpr Tag LAYOUT_Orientation = 0x85007001;
constexpr Tag LAYOUT_HorizAlignment = 0x85007004;
constexpr Tag LAYOUT_RemoveChild = 0x85007013;
constexpr Tag LAYOUT_AddChild = 0x85007014;
constexpr Tag LAYOUT_SpaceOuter = 0x85007026;
constexpr Tag CHILD_WeightedWidth = 0x85007105;
constexpr Tag CHILD_WeightedHeight = 0x85007106;
constexpr uint32_t LAYOUT_ORIENT_HORIZ = 0;
constexpr uint32_t LAYOUT_ORIENT_VERT = 1;
constexpr uint32_t LALIGN_LEFT = 0;
constexpr uint32_t LALIGN_RIGHT = 1;
constexpr uint32_t LALIGN_CENTER = 2;

// Bitmap image attributes.
constexpr Tag BITMAP_SourceFile = 0x85019001;
constexpr Tag BITMAP_Screen = 0x85019002;
// What the picture shows, in words ("X"): part of the name of every button that shows it.
constexpr Tag BITMAP_SpokenName = 0x8501f001;

// Window attributes and values.
constexpr Tag WA_Width = 0x80000066;
constexpr Tag WA_Height = 0x80000067;
constexpr Tag WA_IDCMP = 0x8000006a;
constexpr Tag WA_Title = 0x8000006e;
constexpr Tag WA_DragBar = 0x80000081;
constexpr Tag WA_DepthGadget = 0x80000082;
constexpr Tag WA_CloseGadget = 0x80000083;
constexpr Tag WA_Backdrop = 0x80000084;
constexpr Tag WA_RMBTrap = 0x80000089;
constexpr Tag WINDOW_SigMask = 0x85025002;
constexpr Tag WINDOW_Layout = 0x85025005;
constexpr Tag WINDOW_AppPort = 0x8502500d;
constexpr Tag WINDOW_Position = 0x8502500e;
constexpr Tag WINDOW_IconTitle = 0x85025012;
constexpr Tag WINDOW_AppWindow = 0x85025015;
constexpr uint32_t WPOS_CENTERSCREEN = 1;
constexpr uint32_t IDCMP_RAWKEY = 0x400;

// Window methods.
constexpr uint32_t WM_HANDLEINPUT = 0x570001;
constexpr uint32_t WM_OPEN = 0x570002;
constexpr uint32_t WM_CLOSE = 0x570003;

// Results of WM_HANDLEINPUT: the class in the upper 16 bits, a gadget id or key code below.
constexpr uint32_t WMHI_LASTMSG = 0;
constexpr uint32_t WMHI_CLASSMASK = 0xffff0000;
constexpr uint32_t WMHI_GADGETMASK = 0x0000ffff;
constexpr uint32_t WMHI_CLOSEWINDOW = 0x10000;
constexpr uint32_t WMHI_GADGETUP = 0x20000;
constexpr uint32_t WMHI_RAWKEY = 0x50000;
