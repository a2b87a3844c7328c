// The font's part of the start, side by side in fresh processes: fontconfig's one best match
// (the look-up the font was chosen by before) against its sorted list with the Latin letters'
// character set, alone and with the font opened and the main window's labels measured.
//
// Usage: font_bench [ROUNDS]   (15 unless told; the machine's own fonts, or FONTCONFIG_FILE's)
// Each round runs every way once, in turn, each in a process of its own started from this
// program, so each starts as the game does: with no fontconfig state in memory.
#include "platform/draw/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kLabels[] = {"New Game", "Reset Stats", "Player X: 0", "Player O: 0",
                               "Turn:",    "About",       "Quit Program"};

// Fontconfig's configuration and a sans-serif pattern as the font builds it.
FcPattern* sansSerif(FcConfig* config, bool withLatin) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (withLatin) {
        FcCharSet* latin = FcCharSetCreate();
        for (FcChar32 c = 0x20; c <= 0x7E; ++c) FcCharSetAddChar(latin, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, latin);
        FcCharSetDestroy(latin);
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// FcFontMatch: the configuration read, one match.
void bestMatch() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = sansSerif(config, false);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

// FcFontSort with the Latin letters' character set: the configuration read, the list sorted.
void sortedList() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = sansSerif(config, true);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    if (sorted != nullptr) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

// The same list trimmed to the fonts that add characters: every font's set merged at start.
void trimmedList() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = sansSerif(config, true);
    FcResult result = FcResultNoMatch;
    FcCharSet* covered = nullptr;
    FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, &covered, &result);
    if (sorted != nullptr) FcFontSetDestroy(sorted);
    if (covered != nullptr) FcCharSetDestroy(covered);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

// The font as it was opened before: the best match's face at 13 pixels, the labels measured
// with its glyphs alone.
void matchedFaceAndLabels() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = sansSerif(config, false);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, 13);
        for (const char* label : kLabels) {
            for (const char* c = label; *c != '\0'; ++c)
                FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_DEFAULT);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

// The font as it opens now: the sorted list, the first font, its line and the labels measured.
void openedFontAndLabels() {
    std::string error;
    if (!openFont(&error)) {
        std::fprintf(stderr, "font_bench: %s\n", error.c_str());
        std::exit(1);
    }
    int width = fontLineHeight();
    for (const char* label : kLabels) width += textWidth(label);
    if (width <= 0) std::exit(1);
    closeFont();
}

struct Way {
    const char* name;
    void (*run)();
};
const Way kWays[] = {
    {"FcFontMatch", bestMatch},
    {"FcFontSort + charset", sortedList},
    {"FcFontSort trimmed", trimmedList},
    {"before: match, face, labels", matchedFaceAndLabels},
    {"now: openFont, line, labels", openedFontAndLabels},
};
constexpr size_t kWayCount = sizeof kWays / sizeof kWays[0];

// Runs one way in this process and prints its time in microseconds.
int runOnce(size_t way) {
    const auto start = std::chrono::steady_clock::now();
    kWays[way].run();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", std::chrono::duration<double, std::micro>(took).count());
    return 0;
}

// One way's time in a fresh process.
double timeInChild(size_t way) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        const std::string index = std::to_string(way);
        execl("/proc/self/exe", "font_bench", "--once", index.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char text[64] = "";
    const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "font_bench: %s failed\n", kWays[way].name);
        std::exit(1);
    }
    return std::atof(text);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return runOnce(static_cast<size_t>(std::atoi(argv[2])));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<std::vector<double>> times(kWayCount);
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with another way, so no way always runs right after another.
        for (size_t k = 0; k < kWayCount; ++k) {
            const size_t way = (k + static_cast<size_t>(round)) % kWayCount;
            times[way].push_back(timeInChild(way));
        }
    }
    std::printf("%d rounds, medians (min-max), fresh process each:\n", rounds);
    for (size_t way = 0; way < kWayCount; ++way) {
        const auto [low, high] = std::minmax_element(times[way].begin(), times[way].end());
        std::printf("  %-30s %8.0f us  (%.0f-%.0f)\n", kWays[way].name, median(times[way]), *low, *high);
    }
    std::printf("  sort / match: %.2f; trimmed / match: %.2f; now / before: %.2f\n",
                median(times[1]) / median(times[0]), median(times[2]) / median(times[0]),
                median(times[4]) / median(times[3]));
    return 0;
}
