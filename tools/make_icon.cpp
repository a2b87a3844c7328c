// Draws the application icon at every size, as PNG files for the desktop or as C++ for the program.
//
//   make_icon --png FOLDER     writes FOLDER/<N>x<N>/pellmark.png for each size (hicolor layout)
//   make_icon --source FILE    writes FILE, defining programIcons() with every size's pixels
//   make_icon --web FOLDER     writes the web page's icons: FOLDER/pellmark-<N>.png for each of
//                              its sizes and FOLDER/pellmark-maskable.png (the largest, on grey)
//
// Both outputs are the same byte for byte on every run.
#include "icon_art.h"
#include "png_write.h"
#include "tool_common.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

bool writePngs(const std::string& folder) {
    for (int size : icon_art::kSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::error_code error;
        std::filesystem::create_directories(folder + "/" + name, error);
        if (error) {
            std::fprintf(stderr, "make_icon: cannot make %s/%s: %s\n", folder.c_str(), name.c_str(),
                         error.message().c_str());
            return false;
        }
        if (!png_write::writeFile(folder + "/" + name + "/pellmark.png", size, size,
                                  icon_art::drawIcon(size)))
            return false;
    }
    return true;
}

bool writeWebIcons(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_icon: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    for (int size : icon_art::kWebSizes)
        if (!png_write::writeFile(folder + "/pellmark-" + std::to_string(size) + ".png", size, size,
                                  icon_art::drawIcon(size)))
            return false;
    const int largest = icon_art::kWebSizes.back();
    return png_write::writeFile(folder + "/pellmark-maskable.png", largest, largest,
                                icon_art::drawMaskableIcon(largest));
}

std::string arrayName(int size) { return "kIcon" + std::to_string(size); }

// One size's pixels as a constant array, eight to a line.
void putArray(std::ostream& out, int size) {
    out << "const uint32_t " << arrayName(size) << "[] = {";
    const std::vector<uint32_t> pixels = icon_art::drawIcon(size);
    char word[16];
    for (size_t i = 0; i < pixels.size(); ++i) {
        std::snprintf(word, sizeof word, "0x%08xu,", static_cast<unsigned>(pixels[i]));
        out << (i % 8 == 0 ? "\n    " : " ") << word;
    }
    out << "\n};\n\n";
}

std::string sourceText() {
    std::ostringstream out;
    out << "// The program's icon at every size, drawn by tools/make_icon from data/pellmark.svg's design.\n"
           "// Generated at build time; do not edit.\n"
           "#include \"platform/startup/program_icon.h\"\n\n"
           "#include <cstdint>\n\n"
           "namespace {\n\n";
    for (int size : icon_art::kSizes) putArray(out, size);
    out << "const IconImage kIcons[] = {\n";
    for (int size : icon_art::kSizes) out << "    IconImage{" << size << ", " << arrayName(size) << "},\n";
    out << "};\n\n"
           "}  // namespace\n\n"
           "// Every size, smallest first, as 0xAARRGGBB pixels.\n"
           "std::span<const IconImage> programIcons() { return kIcons; }\n";
    return out.str();
}

bool writeSource(const std::string& path) { return tools::writeFile("make_icon", path, sourceText()); }

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "--png") return writePngs(argv[2]) ? 0 : 1;
    if (mode == "--source") return writeSource(argv[2]) ? 0 : 1;
    if (mode == "--web") return writeWebIcons(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: make_icon --png FOLDER | --source FILE | --web FOLDER\n");
    return 2;
}
