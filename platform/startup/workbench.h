// The start-up message that a Workbench start hands to the program, and its argument entries.
#pragma once

#include <cstddef>
#include <cstdint>

// A lock on a folder, carried as a 4-byte value; the program never looks inside it.
using BPTR = int32_t;

struct MsgPort;

// The message header keeps the original 2-byte packing so that, on a 32-bit
// target, it is 20 bytes long and the fields that follow it sit where the
// original program expects them.
#pragma pack(push, 2)
struct Node {
    Node* ln_Succ;
    Node* ln_Pred;
    uint8_t ln_Type;
    int8_t ln_Pri;
    char* ln_Name;
};

struct Message {
    Node mn_Node;
    MsgPort* mn_ReplyPort;
    uint16_t mn_Length;
};
#pragma pack(pop)

// One argument: the folder that holds it (not used) and its name.
struct WBArg {
    BPTR wa_Lock;
    char* wa_Name;
};

struct WBStartup {
    Message sm_Message;
    MsgPort* sm_Process;
    BPTR sm_Segment;
    int32_t sm_NumArgs;  // the program itself is the first argument
    char* sm_ToolWindow;
    WBArg* sm_ArgList;  // sm_NumArgs entries
};

// The layout the original program reads, checked wherever pointers are 4 bytes.
static_assert(sizeof(void*) != 4 || sizeof(Message) == 20);
static_assert(sizeof(void*) != 4 || offsetof(WBStartup, sm_NumArgs) == 28);
static_assert(sizeof(void*) != 4 || offsetof(WBStartup, sm_ArgList) == 36);
static_assert(sizeof(void*) != 4 || sizeof(WBArg) == 8);
static_assert(sizeof(void*) != 4 || offsetof(WBArg, wa_Name) == 4);
