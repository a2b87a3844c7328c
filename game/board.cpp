// The board, cell numbering, the win length and the line test.
