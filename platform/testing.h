// What only tests use: injected input, gadget inspection, pixels, failing creations, idle steps.
#pragma once

#include "platform/canvas.h"
#include "platform/intuition.h"

#include <functional>
#include <string>
#include <vector>

// Input, delivered as the display would deliver it, to an open window object's window.
void testPress(Object* windowObject, int x, int y, int button = 1);
void testMove(Object* windowObject, int x, int y);
void testRelease(Object* windowObject, int x, int y, int button = 1);
void testClickAt(Object* windowObject, int x, int y);
// Press and release at the centre of the gadget, in the window that holds it.
void testClickGadget(Object* gadget);
void testKey(Object* windowObject, uint32_t code);
void testCloseRequest(Object* windowObject);
// A break, as SIGINT raises it.
void testBreak();

// The gadget's box in window coordinates; empty for null or a gadget never laid out.
Rect testGadgetBox(Object* gadget);
std::string testGadgetText(Object* gadget);
Object* testGadgetImage(Object* gadget);
bool testGadgetPressed(Object* gadget);
// The window object that holds a gadget (null for none).
Object* testWindowOf(Object* gadget);
std::vector<Object*> testChildren(Object* group);

bool testWindowOpen(Object* windowObject);
std::string testWindowTitle(Object* windowObject);
// What the window shows, read back from the display; empty when it is not open.
Canvas testWindowPixels(Object* windowObject);
// Saves pixels as a 24-bit BMP file.
bool testSavePixels(const Canvas& pixels, const std::string& path);
// The pictures' pixels, for comparing a window's pixels with them.
const Canvas* testPicture(Object* bitmap);

// Makes the n-th creation (1 = the next) of the named class fail.
void testFailCreation(const char* className, int n);
// While set, Wait runs the step instead of sleeping; the step injects input or checks state.
void testSetIdleStep(std::function<void()> step);
