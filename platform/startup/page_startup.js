// The page's query for the page build's start-up code.
mergeInto(LibraryManager.library, {
  // `icons` may be repeated, or name several icons joined by commas.
  pageQueryIcons__deps: ['malloc'],
  pageQueryIcons: function() {
    var names = [];
    new URLSearchParams(location.search).getAll('icons').forEach(function(value) {
      value.split(',').forEach(function(name) { if (name) names.push(name); });
    });
    var text = names.join('\n');
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
  },
});
