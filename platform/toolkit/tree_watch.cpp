// The one watcher of the object tree.
#include "platform/toolkit/tree_watch.h"

namespace {

TreeWatcher* current = nullptr;

}  // namespace

void setTreeWatcher(TreeWatcher* watcher) { current = watcher; }

TreeWatcher* treeWatcher() { return current; }
