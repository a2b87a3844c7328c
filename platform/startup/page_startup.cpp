// The start-up code of the page build: main() makes a desktop start from the page's query and
// tells the page how the run ended.
#include "platform/a11y/page_dom_sink.h"
#include "platform/a11y/page_mirror.h"
#include "platform/backend/display.h"
#include "platform/backend/page_display.h"
#include "platform/startup/locks.h"
#include "platform/startup/startup.h"
#include "platform/startup/workbench.h"
#include "platform/toolkit/toolkit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The names given as `icons` in the page's query, one per line (page_startup.js); the caller
// frees the text.
extern "C" char* pageQueryIcons(void);

namespace {

constexpr int kFailure = 20;

// Only icons packed beside the program can be named: a plain file name, no folder, no path
// that climbs out.
bool packedIconName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

std::vector<std::string> queryIcons() {
    char* text = pageQueryIcons();
    std::vector<std::string> names;
    std::string all = text ? text : "";
    std::free(text);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string name = all.substr(start, end - start);
        if (name.size() > 5 && name.ends_with(".info")) name.resize(name.size() - 5);
        if (packedIconName(name)) names.push_back(name);
        start = end + 1;
    }
    return names;
}

// The program's own icon first, then the query's, all in the folder the site is packed into.
int runFromPage() {
    std::vector<std::string> names{"pellmark"};
    for (std::string& name : queryIcons()) names.push_back(std::move(name));
    const BPTR folder = lockFolder("/");
    std::vector<WBArg> list;
    for (std::string& name : names) list.push_back(WBArg{folder, name.data()});
    WBStartup message{};
    message.sm_NumArgs = static_cast<int32_t>(list.size());
    message.sm_ArgList = list.data();
    return programEntry(0, reinterpret_cast<char**>(&message));
}

}  // namespace

int main() {
    setDisplayOpener(openPageDisplay);
    std::string error;
    int status = kFailure;
    if (openToolkit(&error)) {
        // The windows as a screen reader reads them, mirrored into the page for the whole run.
        a11y::PageDomSink sink;
        a11y::PageMirror mirror(sink);
        status = runFromPage();
    } else
        std::fprintf(stderr, "pellmark: %s\n", error.c_str());
    std::fflush(stdout);
    closeToolkit();
    showPageEnded(status);
    return status;
}
