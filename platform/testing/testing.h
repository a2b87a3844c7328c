// What only tests use: input injected through the display in memory, gadget inspection, the
// pixels the display was given, failing creations and idle steps.
#pragma once

#include "platform/backend/display.h"
#include "platform/draw/canvas.h"
#include "platform/toolkit/intuition.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Makes the toolkit's display the one in memory; call before the display is first used.
void testUseMemoryDisplay();

// Input, queued on the display in memory for an open window object's window, then taken by the
// toolkit as Wait takes it before sleeping (routed to the window, changes presented).
void testPress(Object* windowObject, int x, int y, int button = 1);
void testMove(Object* windowObject, int x, int y);
void testRelease(Object* windowObject, int x, int y, int button = 1);
void testClickAt(Object* windowObject, int x, int y);
// Coordinates are the display's: pixels, which are points at scale 1.
// Press and release at the centre of the gadget, in the window that holds it.
void testClickGadget(Object* gadget);
// Only queues a press and release at the gadget's centre; the next pass of the program's loop
// takes both, as it would take a quick click from the display.
void testQueueClick(Object* gadget);
void testKey(Object* windowObject, uint32_t code);
// Any event of the display (a key with its keysym, a change of focus), sent to the window.
void testDisplayEvent(Object* windowObject, const DisplayEvent& event);
void testCloseRequest(Object* windowObject);
// The display asks for an area of the window to be shown again.
void testExpose(Object* windowObject, Rect area);
// The pointer was taken away mid-press (a grab, a focus change).
void testPointerLost(Object* windowObject);
// Another client destroys the window; the toolkit hears it as Wait would.
void testDestroyWindow(Object* windowObject);
// The display's connection breaks.
void testLoseDisplay();
// The display's handle of the window object's open window (0 when it is not open); with it,
// another thread can queue events on memoryDisplay() directly.
uint32_t testWindowHandle(Object* windowObject);
// A break, as SIGINT raises it.
void testBreak();
// What Wait does before it sleeps: events routed, every window's changes presented.
void testSettle();

// Scales are in 120ths of a pixel per point, as at the display (kScaleUnit is one).
// The scale the display in memory asks new windows to take, and the screen they must fit on.
void testSetScale(int scale, int screenWidth = 3840, int screenHeight = 2160);
// The display says the window moved to a screen of this scale.
void testRescale(Object* windowObject, int scale);
// The window's scale (kScaleUnit for a window that is not open).
int testWindowScale(Object* windowObject);

// The gadget's box in the window's points; empty for null or a gadget never laid out.
Rect testGadgetBox(Object* gadget);
std::string testGadgetText(Object* gadget);
Object* testGadgetImage(Object* gadget);
bool testGadgetPressed(Object* gadget);
// The window object that holds a gadget (null for none).
Object* testWindowOf(Object* gadget);
std::vector<Object*> testChildren(Object* group);

bool testWindowOpen(Object* windowObject);
// The title the display shows for the window; empty when it is not open.
std::string testWindowTitle(Object* windowObject);
// The window object the display was told this window belongs to (null for none).
Object* testWindowParent(Object* windowObject);
// What the display was last given for the window, without presenting anything; empty when
// the window is not open.
Canvas testWindowPixels(Object* windowObject);
// Presents handed to the display so far, for all windows or for one window's current opening.
uint64_t testPresentCount();
uint64_t testWindowPresentCount(Object* windowObject);
// The pictures' pixels, for comparing a window's pixels with them.
const Canvas* testPicture(Object* bitmap);

// Makes the n-th creation (1 = the next) of the named class fail.
void testFailCreation(const char* className, int n);
// Makes the next n window openings fail on the display.
void testRefuseWindows(int n);
// While set, Wait runs the step instead of sleeping; the step injects input or checks state.
void testSetIdleStep(std::function<void()> step);
