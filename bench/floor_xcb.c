/* The least a program of Pellmark's kind needs: one xcb window showing text drawn by FreeType, then waiting.
 */
/*
 * Usage: floor_xcb [WIDTHxHEIGHT]      (624x456, the size of Pellmark's main window, by default)
 *
 * It does what Pellmark's start does, and nothing else: fontconfig's match for "sans-serif"
 * (scalable), the face opened by FreeType at 13 pixels per em, the side column's labels rendered
 * anti-aliased into one pixel buffer the size of the window, and that buffer put on one window
 * with the properties window managers read. Where the server offers MIT-SHM the buffer is the
 * shared segment itself, drawn once and never copied; otherwise it is put by PutImage in strips.
 * The face stays open, as Pellmark keeps its font for the labels that change. Then it sleeps in
 * xcb_wait_for_event, with no timer, until the frame's close button, a key or the end of the connection.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

enum { kPixelsPerEm = 13 };
static const uint32_t kBackground = 0xaaaaaa;
static const uint32_t kInk = 0x000000;
static const char* const kLabels[] = {"New Game", "Player O: 0", "Player X: 0", "Reset Stats",
                                      "Turn:",    "About",       "Quit Program"};

/* The file and face index fontconfig picks for scalable sans-serif, with a private configuration
 * loaded and destroyed around the look-up, as Pellmark's font code does it. */
static char* matchSansSerif(int* index) {
    char* path = NULL;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return NULL;
    FcPattern* pattern = FcNameParse((const FcChar8*)"sans-serif");
    if (pattern) {
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (FcConfigSubstitute(config, pattern, FcMatchPattern)) {
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            FcChar8* file = NULL;
            if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                path = strdup((const char*)file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
            }
            if (match) FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

/* Blends the glyph's coverage onto the buffer with its origin at (x, baseline). */
static void blit(uint32_t* pixels, int width, int height, const FT_GlyphSlot slot, int x, int baseline) {
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap->buffer) return;
    const int x0 = x + slot->bitmap_left, y0 = baseline - slot->bitmap_top;
    for (int row = 0; row < (int)bitmap->rows; ++row) {
        const int y = y0 + row;
        if (y < 0 || y >= height) continue;
        const unsigned char* source = bitmap->buffer + row * bitmap->pitch;
        for (int column = 0; column < (int)bitmap->width; ++column) {
            const int px = x0 + column;
            if (px < 0 || px >= width || !source[column]) continue;
            uint32_t* target = &pixels[(size_t)y * (size_t)width + (size_t)px];
            const uint32_t a = source[column], back = *target;
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t b = (back >> shift) & 0xff, f = (kInk >> shift) & 0xff;
                out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
            }
            *target = out;
        }
    }
}

/* One line of text at (x, baseline): hinted glyphs, kerned where the face says so. */
static void drawText(uint32_t* pixels, int width, int height, FT_Face face, const char* text, int x,
                     int baseline) {
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        const FT_UInt glyph = FT_Get_Char_Index(face, *p);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL)) continue;
        if (FT_HAS_KERNING(face) && previous) {
            FT_Vector delta;
            if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta)) pen += delta.x;
        }
        if (!FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            blit(pixels, width, height, face->glyph, x + (int)((pen + 32) >> 6), baseline);
        pen += face->glyph->advance.x;
        previous = glyph;
    }
}

/* The face fontconfig picks for scalable sans-serif, at 13 pixels per em; null when there is none. */
static FT_Face openFace(FT_Library library) {
    int index = 0;
    char* path = matchSansSerif(&index);
    FT_Face face = NULL;
    if (path && FT_New_Face(library, path, index, &face)) face = NULL;
    free(path);
    if (face && FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm)) {
        FT_Done_Face(face);
        face = NULL;
    }
    return face;
}

/* The background and the labels down a side column at the right, as Pellmark's main window has them. */
static void drawWindow(uint32_t* pixels, int width, int height, FT_Face face) {
    for (size_t i = 0; i < (size_t)width * (size_t)height; ++i) pixels[i] = kBackground;
    int baseline = 20;
    for (size_t i = 0; i < sizeof kLabels / sizeof kLabels[0]; ++i, baseline += 23)
        drawText(pixels, width, height, face, kLabels[i], width - 96, baseline);
}

static xcb_atom_t intern(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

/* A segment the server reads the pixels from; -1 when the server cannot attach it. */
static int shareBuffer(xcb_connection_t* c, size_t bytes, xcb_shm_seg_t* segment, uint32_t** pixels) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return -1;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return -1;
    void* memory = shmat(id, NULL, 0);
    *segment = xcb_generate_id(c);
    xcb_generic_error_t* error = NULL;
    if (memory != (void*)-1)
        error = xcb_request_check(c, xcb_shm_attach_checked(c, *segment, (uint32_t)id, 1));
    shmctl(id, IPC_RMID, NULL);
    if (memory == (void*)-1) return -1;
    if (error) {
        free(error);
        shmdt(memory);
        return -1;
    }
    *pixels = memory;
    return 0;
}

/* The whole buffer on the window: one shared put, or PutImage in strips within the longest request. */
static void show(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, uint8_t depth,
                 const uint32_t* pixels, int width, int height, int shared, xcb_shm_seg_t segment) {
    if (shared) {
        xcb_shm_put_image(c, window, gc, (uint16_t)width, (uint16_t)height, 0, 0, (uint16_t)width,
                          (uint16_t)height, 0, 0, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        return;
    }
    const size_t rowBytes = (size_t)width * 4;
    const size_t longest = (size_t)xcb_get_maximum_request_length(c) * 4 - 32;
    const int rows = longest / rowBytes > 0 ? (int)(longest / rowBytes) : 1;
    for (int top = 0; top < height; top += rows) {
        const int n = top + rows <= height ? rows : height - top;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, (uint16_t)width, (uint16_t)n, 0, (int16_t)top,
                      0, depth, (uint32_t)((size_t)n * rowBytes),
                      (const uint8_t*)(pixels + (size_t)top * width));
    }
}

int main(int argc, char** argv) {
    int width = 624, height = 456;
    if (argc > 1 && (sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
                     width > 4096 || height > 4096)) {
        fprintf(stderr, "usage: floor_xcb [WIDTHxHEIGHT]\n");
        return 2;
    }

    /* The font first, before the display, in the order Pellmark opens them. */
    FT_Library library;
    FT_Face face = NULL;
    if (FT_Init_FreeType(&library) || !(face = openFace(library))) {
        fprintf(stderr, "floor_xcb: no scalable sans-serif font\n");
        return 1;
    }

    int number = 0;
    xcb_connection_t* c = xcb_connect(NULL, &number);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "floor_xcb: cannot open the display\n");
        return 1;
    }
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; screens.rem && number > 0; --number) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    if (!screen) {
        fprintf(stderr, "floor_xcb: the display has no such screen\n");
        return 1;
    }
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PID"};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i) cookies[i] = xcb_intern_atom(c, 0, (uint16_t)strlen(names[i]), names[i]);
    const xcb_atom_t protocols = intern(c, cookies[0]), deleteWindow = intern(c, cookies[1]),
                     netWmPid = intern(c, cookies[2]);

    /* One buffer of pixels, drawn once: the shared segment itself, or memory of our own to put from. */
    const size_t bytes = (size_t)width * (size_t)height * 4;
    xcb_shm_seg_t segment = 0;
    uint32_t* pixels = NULL;
    const int shared = shareBuffer(c, bytes, &segment, &pixels) == 0;
    if (!shared && !(pixels = malloc(bytes))) return 1;
    drawWindow(pixels, width, height, face);

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {
        kBackground, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(
        c, XCB_COPY_FROM_PARENT, window, screen->root, (int16_t)((screen->width_in_pixels - width) / 2),
        (int16_t)((screen->height_in_pixels - height) / 2), (uint16_t)width, (uint16_t)height, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 9,
                        "floor-xcb");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    const uint32_t pid = (uint32_t)getpid();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_map_window(c, window);
    show(c, window, gc, screen->root_depth, pixels, width, height, shared, segment);
    xcb_flush(c);

    /* Only events wake it: an exposure puts the pixels again, the close button or a key ends it. */
    xcb_generic_event_t* event;
    int done = 0;
    while (!done && (event = xcb_wait_for_event(c))) {
        switch (event->response_type & 0x7f) {
        case XCB_EXPOSE:
            if (((xcb_expose_event_t*)event)->count == 0) {
                show(c, window, gc, screen->root_depth, pixels, width, height, shared, segment);
                xcb_flush(c);
            }
            break;
        case XCB_CLIENT_MESSAGE: {
            const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
            done = message->type == protocols && message->data.data32[0] == deleteWindow;
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_DESTROY_NOTIFY: done = 1; break;
        default: break;
        }
        free(event);
    }
    xcb_disconnect(c);
    if (shared)
        shmdt(pixels);
    else
        free(pixels);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
